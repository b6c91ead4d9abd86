/*
 * Places two children side by side during Qt Quick's polish step. Setters, child changes and width
 * changes only request a polish, so several of them before a frame end in one updatePolish(),
 * which fixes the widths, reads the heights they produce and then sets heights and positions.
 */
#include "HomeWideGrid.h"

#include "Home/HomeText.h"

namespace tx {

HomeWideGrid::HomeWideGrid(QQuickItem* parent) : QQuickItem(parent) {}

void HomeWideGrid::setRailWidth(double width) {
    if (m_railWidth == width) return;
    m_railWidth = width;
    emit railWidthChanged();
    polish();
}

void HomeWideGrid::setSpacing(double spacing) {
    if (m_spacing == spacing) return;
    m_spacing = spacing;
    emit spacingChanged();
    polish();
}

void HomeWideGrid::setOfferedHeight(double height) {
    // NaN never equals itself, so without the second test setting an unset height again would
    // signal and polish each time.
    if (m_offeredHeight == height || (qIsNaN(m_offeredHeight) && qIsNaN(height))) return;
    m_offeredHeight = height;
    emit offeredHeightChanged();
    polish();
}

void HomeWideGrid::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemChildAddedChange && data.item)
        connect(data.item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange) polish();
    QQuickItem::itemChange(change, data);
}

void HomeWideGrid::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height changes are ignored because updatePolish() reads only the width, and its own implicit
    // size can change the height.
    if (newGeometry.width() != oldGeometry.width()) polish();
}

void HomeWideGrid::updatePolish() {
    const QList<QQuickItem*> children = childItems();
    if (children.size() != 2) {
        setImplicitSize(m_railWidth, 0);
        return;
    }
    QQuickItem* rail = children[0];
    QQuickItem* activity = children[1];
    // Each column is measured at its width, with the height left open.
    const double activityWidth = hometext::activityWidth(width(), m_railWidth, m_spacing);
    // Widths go first: wrapping content may change its implicitHeight with its width, and both
    // heights are read next.
    rail->setWidth(m_railWidth);
    activity->setWidth(activityWidth);
    const auto heights = hometext::wideGridHeights(rail->implicitHeight(), activity->implicitHeight(), m_offeredHeight);
    setImplicitSize(m_railWidth, heights.total);
    rail->setPosition({0, 0});
    rail->setHeight(heights.rail);
    activity->setPosition({m_railWidth + m_spacing, 0});
    activity->setHeight(heights.total);
}

}  // namespace tx
