/*
 * Pins a sample of the design tokens to literal values, so an accidental change to a colour or
 * length fails here. Colours are compared as stored, then channel by channel, then as the QColor
 * they convert to; aliases are compared with the token they follow. Plain metrics must match
 * exactly, while computed ones are allowed a rounding error.
 */
#include "Design/DesignTokens.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace tx;

// The expected colour is split into a 0xRRGGBB number and a separate opacity from 0 to 1; the name
// only labels failures.
struct ColorCase {
    std::string name;
    Rgba value;
    std::uint32_t hex;
    double opacity;
};

TEST(DesignTokens, ColorSpotValues) {
    const ColorCase cases[] = {
        {"warmAccent", TalvoranexColors::warmAccent, 0xF0536B, 1},
        {"warmCanvas", TalvoranexColors::warmCanvas, 0xEFEDEA, 1},
        {"warmInk", TalvoranexColors::warmInk, 0x171A21, 1},
        {"updatePillBackground", TalvoranexColors::updatePillBackground, 0x5B8DF8, 0.15},
        {"warmChromeGhostBorder", TalvoranexColors::warmChromeGhostBorder, 0xFFFFFF, 0.22},
        {"warmIconChipShadow", TalvoranexColors::warmIconChipShadow, 0x000000, 0.3},
        {"preFlightAvatarBackground", TalvoranexColors::preFlightAvatarBackground, 0x26262F, 1},
        {"summarySecondaryButtonText", TalvoranexColors::summarySecondaryButtonText, 0x171A21, 1},
        {"summaryCardBackground", TalvoranexColors::summaryCardBackground, 0xFFFFFF, 1},
        {"summaryOverlayBackground", TalvoranexColors::summaryOverlayBackground, 0x171A21, 0.38},
        {"warmAccentDeep", TalvoranexColors::warmAccentDeep, 0xC82A55, 1},
        {"warmHeroGradientMid", TalvoranexColors::warmHeroGradientMid, 0xC82A55, 1},
        {"warmLivePillBackground", TalvoranexColors::warmLivePillBackground, 0xF0536B, 0.18},
        {"warmFocusRing", TalvoranexColors::warmFocusRing, 0xF0536B, 0.18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, rgb(c.hex, c.opacity));
        // Works the channels out from the hex number without rgb(), so a mistake inside rgb()
        // cannot hide by being on both sides. For 0xF0536B, red is 0xF0, 240 / 255, and blue is
        // 0x6B, 107 / 255.
        EXPECT_DOUBLE_EQ(c.value.red, ((c.hex >> 16) & 0xFF) / 255.0);
        EXPECT_DOUBLE_EQ(c.value.blue, (c.hex & 0xFF) / 255.0);
        // rgba() packs each channel into 8 bits, so this compares what is left after rounding;
        // alpha comes from the table, where an opacity of 0.15 becomes 38 of 255.
        EXPECT_EQ(c.value.toQColor().rgba(),
                  QColor::fromRgbF(float(c.value.red), float(c.value.green), float(c.value.blue), float(c.opacity)).rgba());
    }
}

// No hex values here: a warm colour may change freely as long as its alias changes with it.
TEST(DesignTokens, AliasesFollowTheirWarmColourAndClearIsTransparent) {
    EXPECT_EQ(TalvoranexColors::summaryCardShadow, TalvoranexColors::warmSummaryCardShadow);
    EXPECT_EQ(TalvoranexColors::summaryCheckBadgeBackground, TalvoranexColors::warmPositiveTint);
    EXPECT_EQ(TalvoranexColors::summaryCheckBadgeBorder, TalvoranexColors::warmPositiveBorder);
    EXPECT_EQ(TalvoranexColors::summaryPrimaryButtonBackground, TalvoranexColors::warmChrome);
    EXPECT_EQ(TalvoranexColors::summaryPrimaryButtonTopHighlight.opacity, 0.0);
    EXPECT_EQ(TalvoranexColors::summaryPrimaryButtonTopHighlight.toQColor().alpha(), 0);
}

TEST(DesignTokens, MetricSpotValues) {
    const std::pair<double, double> cases[] = {
        {TalvoranexMetrics::defaultWindowWidth, 1240},
        {TalvoranexMetrics::defaultWindowHeight, 780},
        {TalvoranexMetrics::minWindowWidth, 1000},
        {TalvoranexMetrics::minWindowHeight, 640},
        {TalvoranexMetrics::signInWindowHeight, 640},
        {TalvoranexMetrics::settingsWindowMinHeight, 560},
        {TalvoranexMetrics::trafficLightGutter, 80},
        {TalvoranexMetrics::warmCardCornerRadius, 20},
        {TalvoranexMetrics::warmHomeCardCornerRadius, 22},
        {TalvoranexMetrics::warmHomeStackBreakpoint, 900},
        {TalvoranexMetrics::preFlightAvatarCornerRadius, 7},
        {TalvoranexMetrics::homeMenuAppIconSize, 16},
        {TalvoranexMetrics::summaryCardShadowYOffset, 30},
        {TalvoranexMetrics::signInOTPBoxWidth, 44},
        {TalvoranexMetrics::warmSettingsActionPaddingHorizontal, 16},
        {TalvoranexMetrics::warmDiscoveryTickGlyphSize, 11},
    };
    // Exact comparison works because the expected values are whole numbers, which a double holds
    // without rounding.
    for (const auto& [value, expected] : cases) EXPECT_EQ(value, expected);
}

TEST(DesignTokens, DerivedLengths) {
    EXPECT_NEAR(TalvoranexMetrics::warmPhraseLineSpacing, 7.26, 1e-12);
    // Spacing falls only between lines, hence one gap fewer than lines: four lines, for example,
    // would have three gaps, 3 * 7.26 = 21.78.
    const double reserved = TalvoranexMetrics::warmPhraseReservedLines * TalvoranexMetrics::warmPhraseLineHeight +
                            (TalvoranexMetrics::warmPhraseReservedLines - 1) * TalvoranexMetrics::warmPhraseLineSpacing;
    EXPECT_NEAR(reserved, 133.78, 1e-9);
    EXPECT_DOUBLE_EQ(TalvoranexFonts::Tracking::suggestedPhrase, -0.44);
}

}  // namespace
