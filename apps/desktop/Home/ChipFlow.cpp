/*
 * Places the visible children in wrapping lines during Qt Quick's polish step, leaving the line
 * arithmetic to hometext. A change of spacing, width, child list or a child's implicit size or
 * visibility only calls polish(), so several changes in one frame cost one layout. updatePolish
 * then measures, positions and sizes the children and publishes the measured size as the implicit
 * size.
 */
#include "ChipFlow.h"

#include "Home/HomeText.h"

namespace tx {

ChipFlow::ChipFlow(QQuickItem* parent) : QQuickItem(parent) {}

void ChipFlow::setSpacing(double spacing) {
    if (m_spacing == spacing) return;
    m_spacing = spacing;
    emit spacingChanged();
    polish();
}

void ChipFlow::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemChildAddedChange && data.item) {
        connect(data.item, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
        connect(data.item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
        connect(data.item, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
    }
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange) polish();
    QQuickItem::itemChange(change, data);
}

void ChipFlow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Line breaks depend on the width alone, so a change of height needs no new layout.
    if (newGeometry.width() != oldGeometry.width()) polish();
}

void ChipFlow::updatePolish() {
    QList<QQuickItem*> chips;
    QList<QSizeF> sizes;
    for (QQuickItem* child : childItems()) {
        if (!child->isVisible() || child->implicitWidth() <= 0) continue;
        chips.append(child);
        sizes.append({child->implicitWidth(), child->implicitHeight()});
    }
    // Without a width yet, the chips run in one unwrapped line whose measured width then serves as
    // the bounds.
    const std::optional<double> available = width() > 0 ? std::optional(width()) : std::nullopt;
    const QSizeF size = hometext::chipFlowSize(sizes, m_spacing, available);
    const QList<QPointF> positions =
        hometext::chipFlowPositions(sizes, m_spacing, QRectF(0, 0, available.value_or(size.width()), size.height()));
    for (qsizetype i = 0; i < chips.size(); ++i) {
        chips[i]->setPosition(positions[i]);
        chips[i]->setSize(sizes[i]);
    }
    setImplicitSize(size.width(), size.height());
}

}  // namespace tx
