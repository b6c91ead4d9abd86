/*
 * Wraps chips of differing sizes into rows and slides them when the arrangement changes. Two pure
 * functions compute the total size and the positions, and both must break rows at the same chips
 * or the reported size would not fit what is drawn. Changes to chips, spacing or width only
 * request a polish, so several of them settle in one pass that measures, positions and then
 * reports the implicit size. The last target kept for each chip decides whether it jumps or
 * animates.
 */
#include "LiveWindow/ChipFlowLayout.h"

#include <QEasingCurve>
#include <QQmlEngine>

#include <algorithm>

namespace tx::livewindow {

// With spacing 10, a proposed width of 100 and chips 40, 50 and 30 wide, all 20 high, the first
// two fill exactly 100 and stay together; the third would reach 140 and wraps, giving 100 by 50.
QSizeF chipFlowSize(const QList<QSizeF>& chips, double spacing, std::optional<double> proposedWidth) {
    double rowWidth = 0, rowHeight = 0, totalHeight = 0, widestRow = 0;
    for (const QSizeF& chip : chips) {
        // The test for a non-empty row keeps a chip wider than the proposal from wrapping away
        // from an empty row, which would add a blank one.
        if (rowWidth > 0 && proposedWidth && rowWidth + spacing + chip.width() > *proposedWidth) {
            totalHeight += rowHeight + spacing;
            widestRow = std::max(widestRow, rowWidth);
            rowWidth = chip.width();
            rowHeight = chip.height();
        } else {
            rowWidth += chip.width() + (rowWidth > 0 ? spacing : 0);
            rowHeight = std::max(rowHeight, chip.height());
        }
    }
    // The last row is never closed inside the loop, so its height is added here, without spacing
    // below it. An empty list yields zero by zero.
    totalHeight += rowHeight;
    const double width = std::max(widestRow, rowWidth);
    return {proposedWidth ? std::min(*proposedWidth, width) : width, totalHeight};
}

QList<QPointF> chipFlowPositions(const QList<QSizeF>& chips, double spacing, const QRectF& bounds) {
    QList<QPointF> positions;
    positions.reserve(chips.size());
    double x = bounds.left(), y = bounds.top(), rowHeight = 0;
    for (const QSizeF& chip : chips) {
        // Here x already includes the gap after the previous chip, so this matches the break test
        // used for the size. For widths 40, 50 and 30 with spacing 10 in 100, x runs 0, 50, 110,
        // and the third chip goes to x 0 on the next row.
        if (x > bounds.left() && x + chip.width() > bounds.right()) {
            x = bounds.left();
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        positions.append({x, y});
        x += chip.width() + spacing;
        rowHeight = std::max(rowHeight, chip.height());
    }
    return positions;
}

}  // namespace tx::livewindow

namespace tx {

void ChipFlowLayoutAttached::setLeaving(bool leaving) {
    if (m_leaving == leaving) return;
    m_leaving = leaving;
    emit leavingChanged();
}

ChipFlowLayout::ChipFlowLayout(QQuickItem* parent) : QQuickItem(parent) {}

void ChipFlowLayout::setSpacing(double spacing) {
    if (m_spacing == spacing) return;
    m_spacing = spacing;
    emit spacingChanged();
    polish();
}

// Needs no new layout: the duration is read when a move starts, so one already running keeps its
// old duration.
void ChipFlowLayout::setMoveDuration(int milliseconds) {
    if (m_moveDuration == milliseconds) return;
    m_moveDuration = milliseconds;
    emit moveDurationChanged();
}

ChipFlowLayoutAttached* ChipFlowLayout::qmlAttachedProperties(QObject* object) { return new ChipFlowLayoutAttached(object); }

bool ChipFlowLayout::isLeaving(const QQuickItem* chip) {
    // Passing false avoids creating an attached object just to ask; a chip without one counts as
    // not leaving.
    const auto* attached = qobject_cast<ChipFlowLayoutAttached*>(qmlAttachedPropertiesObject<ChipFlowLayout>(chip, false));
    return attached && attached->leaving();
}

void ChipFlowLayout::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemChildAddedChange && data.item) {
        QQuickItem* chip = data.item;
        connect(chip, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
        connect(chip, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
        connect(chip, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
        // The attached object exists once the chip's QML sets it.
        if (auto* attached = qobject_cast<ChipFlowLayoutAttached*>(qmlAttachedPropertiesObject<ChipFlowLayout>(chip, true)))
            connect(attached, &ChipFlowLayoutAttached::leavingChanged, this, &QQuickItem::polish);
    }
    if (change == ItemChildRemovedChange && data.item) {
        disconnect(data.item, nullptr, this, nullptr);
        // Forgetting the target makes a chip that is added again appear in place instead of
        // sliding from its former spot.
        m_placed.remove(data.item);
        if (QVariantAnimation* move = m_moves.take(data.item)) move->deleteLater();
    }
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange) polish();
    QQuickItem::itemChange(change, data);
}

void ChipFlowLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Row breaks depend on width alone, so a height change that follows from this layout's own
    // result does not start another pass.
    if (newGeometry.width() != oldGeometry.width()) polish();
}

void ChipFlowLayout::updatePolish() {
    QList<QQuickItem*> chips;
    QList<QSizeF> sizes;
    for (QQuickItem* child : childItems()) {
        // A leaving chip keeps its place; a child with no size (the repeater
        // that makes the chips) takes none.
        if (!child->isVisible() || isLeaving(child) || child->implicitWidth() <= 0) continue;
        chips.append(child);
        sizes.append({child->implicitWidth(), child->implicitHeight()});
    }
    // A width of zero counts as no limit, so all chips share one row and the implicit width
    // becomes that row's full length.
    const std::optional<double> proposed = width() > 0 ? std::optional(width()) : std::nullopt;
    const QSizeF size = livewindow::chipFlowSize(sizes, m_spacing, proposed);
    const QList<QPointF> positions =
        livewindow::chipFlowPositions(sizes, m_spacing, QRectF(0, 0, proposed.value_or(size.width()), size.height()));
    for (qsizetype i = 0; i < chips.size(); ++i) {
        chips[i]->setSize(sizes[i]);
        place(chips[i], positions[i]);
    }
    setImplicitSize(size.width(), size.height());
}

void ChipFlowLayout::place(QQuickItem* chip, QPointF target) {
    const auto placed = m_placed.constFind(chip);
    const bool moves = placed != m_placed.cend() && *placed != target && m_moveDuration > 0;
    // Overwrites the old target, so the comparison with it has to be done before this line.
    m_placed.insert(chip, target);
    QPointer<QVariantAnimation>& move = m_moves[chip];
    // A move still running would overwrite the position set below on its next step.
    if (move) move->stop();
    if (!moves) {
        chip->setPosition(target);
        return;
    }
    if (!move) {
        // The chip owns its animation, and the guarded pointer in the map turns null when the
        // animation is destroyed.
        move = new QVariantAnimation(chip);
        connect(move, &QVariantAnimation::valueChanged, chip, [chip](const QVariant& at) { chip->setPosition(at.toPointF()); });
    }
    // The standard ease-out: control points (0, 0) and (0.58, 1).
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment({0, 0}, {0.58, 1}, {1, 1});
    move->setEasingCurve(easeOut);
    move->setDuration(m_moveDuration);
    // Starting from where the chip is now keeps a redirected move continuous: caught at x 70 on
    // its way to 100 and sent to 0, it runs from 70 to 0.
    move->setStartValue(chip->position());
    move->setEndValue(target);
    move->start();
}

}  // namespace tx
