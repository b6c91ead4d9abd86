#pragma once

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QVariantAnimation>

#include <optional>

namespace tx::livewindow {

// The flow of chips at their ideal sizes: the size it takes within a proposed
// width (none is unbounded), and where each chip goes inside `bounds`.
// `spacing` is both the gap between chips of a row and between rows; a chip
// wider than the bounds gets a row of its own and overflows to the right.
QSizeF chipFlowSize(const QList<QSizeF>& chips, double spacing, std::optional<double> proposedWidth);
QList<QPointF> chipFlowPositions(const QList<QSizeF>& chips, double spacing, const QRectF& bounds);

}  // namespace tx::livewindow

namespace tx {

// What a chip tells the flow it sits in.
class ChipFlowLayoutAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // A leaving chip keeps its place while it fades and takes no room.
    Q_PROPERTY(bool leaving READ leaving WRITE setLeaving NOTIFY leavingChanged)
public:
    using QObject::QObject;
    bool leaving() const { return m_leaving; }
    void setLeaving(bool leaving);

signals:
    void leavingChanged();

private:
    bool m_leaving = false;
};

// Wraps its visible children with a width into rows at their implicit
// sizes, never shrinking one. Its implicit size is the flow within its current width.
// A chip already placed moves to its new place over `moveDuration` ms on
// the ease-out curve; a new chip appears in place.
class ChipFlowLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(tx::ChipFlowLayoutAttached)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(int moveDuration READ moveDuration WRITE setMoveDuration NOTIFY moveDurationChanged)
public:
    explicit ChipFlowLayout(QQuickItem* parent = nullptr);

    double spacing() const { return m_spacing; }
    void setSpacing(double spacing);
    int moveDuration() const { return m_moveDuration; }
    void setMoveDuration(int milliseconds);

    static ChipFlowLayoutAttached* qmlAttachedProperties(QObject* object);

signals:
    void spacingChanged();
    void moveDurationChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;

private:
    static bool isLeaving(const QQuickItem* chip);
    void place(QQuickItem* chip, QPointF target);

    double m_spacing = 0;
    int m_moveDuration = 0;
    // Where each chip was last sent, so only real moves animate.
    QHash<const QQuickItem*, QPointF> m_placed;
    QHash<const QQuickItem*, QPointer<QVariantAnimation>> m_moves;
};

}  // namespace tx
