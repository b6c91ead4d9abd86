/*
 * Checks the chip layout as plain arithmetic: chipFlowSize gives the space the chips need, and
 * chipFlowPositions gives each chip's top-left corner within bounds.
 */
#include "LiveWindow/ChipFlowLayout.h"

#include <gtest/gtest.h>

using namespace tx::livewindow;

namespace {

QList<QSizeF> chips(std::initializer_list<double> widths, double height = 20) {
    QList<QSizeF> sizes;
    for (double width : widths) sizes.append({width, height});
    return sizes;
}

}  // namespace

TEST(ChipFlow, WrapsInOrderWithTheSpacingBetweenChipsAndRowsAndNeverShrinks) {
    // The spacing is 6 in every case. The exact fit is 40 + 6 + 34 = 80; no spacing is counted
    // after the last chip.
    const struct {
        const char* name;
        QList<QSizeF> chips;
        std::optional<double> proposed;
        QSizeF size;
        QList<QPointF> positions;
    } cases[] = {
        {"no chips", {}, 100, {0, 0}, {}},
        {"one row", chips({40, 30}), 100, {76, 20}, {{0, 0}, {46, 0}}},
        {"an exact fit stays on the row", chips({40, 34}), 80, {80, 20}, {{0, 0}, {46, 0}}},
        {"the tallest chip sets the row's height", {{40, 20}, {30, 24}, {50, 20}}, 80, {76, 50}, {{0, 0}, {46, 0}, {0, 30}}},
        {"a chip wider than the bounds sits alone and overflows", chips({30, 120, 30}), 80, {80, 72}, {{0, 0}, {0, 26}, {0, 52}}},
        {"unbounded: one row", chips({40, 30, 50}), std::nullopt, {132, 20}, {{0, 0}, {46, 0}, {82, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QSizeF size = chipFlowSize(c.chips, 6, c.proposed);
        EXPECT_EQ(size, c.size);
        // Without a proposed width, the computed one serves as the bounds, and everything must
        // still fit on one row.
        const QRectF bounds(0, 0, c.proposed.value_or(size.width()), size.height());
        EXPECT_EQ(chipFlowPositions(c.chips, 6, bounds), c.positions);
    }
}

TEST(ChipFlow, PlacesFromTheBoundsOrigin) {
    // The second chip starts at 10 + 40 + 4 = 54. The third would span 88 to 138, past the right
    // edge at 90, so it wraps to y = 5 + 20 + 4 = 29.
    EXPECT_EQ(chipFlowPositions(chips({40, 30, 50}), 4, QRectF(10, 5, 80, 100)), (QList<QPointF>{{10, 5}, {54, 5}, {10, 29}}));
}
