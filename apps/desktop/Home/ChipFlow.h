#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickItem>

namespace tx {

// Lays its children out in lines at their implicit sizes, starting a new line
// when the next child would pass the right edge (never before a line's first
// child). Its implicit size is the measured flow at its current width.
class ChipFlow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
public:
    explicit ChipFlow(QQuickItem* parent = nullptr);
    double spacing() const { return m_spacing; }
    void setSpacing(double spacing);

signals:
    void spacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;

private:
    double m_spacing = 0;
};

}  // namespace tx
