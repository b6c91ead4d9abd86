#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickItem>

namespace tx {

// The wide home arrangement: its first child, the rail, at `railWidth` and at
// least `offeredHeight` (unset or not finite: no minimum); its second, the
// activity column, in the remaining width and at least as tall as the rail.
// Its implicit height is the taller of the two; with any other number of
// children it places nothing and is 0 high.
class HomeWideGrid : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double railWidth READ railWidth WRITE setRailWidth NOTIFY railWidthChanged)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(double offeredHeight READ offeredHeight WRITE setOfferedHeight NOTIFY offeredHeightChanged)
public:
    explicit HomeWideGrid(QQuickItem* parent = nullptr);
    double railWidth() const { return m_railWidth; }
    void setRailWidth(double width);
    double spacing() const { return m_spacing; }
    void setSpacing(double spacing);
    double offeredHeight() const { return m_offeredHeight; }
    void setOfferedHeight(double height);

signals:
    void railWidthChanged();
    void spacingChanged();
    void offeredHeightChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;

private:
    double m_railWidth = 0;
    double m_spacing = 0;
    double m_offeredHeight = qQNaN();
};

}  // namespace tx
