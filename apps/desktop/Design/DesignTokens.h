/*
 * Compile-time constants come out of three row lists: colours as Rgba, lengths as double, text
 * styles as FontSpec plus a function returning a built QFont. The lists are plain macros, so their
 * rows are compiled only where a list is expanded, inside the namespaces further down, and that
 * expansion order decides which names a row may use. Colours turn into Qt values through
 * toQColor(), while fonts go through design::makeFont in DesignTokens.cpp, once per token on its
 * first call. Those font functions need a running QGuiApplication; the constants need nothing and
 * can be read at any time.
 */
#pragma once

// The design tokens: every colour, length and text style the screens draw
// with, in one table. Each list below is an X-macro so that the C++
// constants, the QML singletons and the tests all come from the same rows.

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>

namespace tx {

// A colour in sRGB with exact double components (a byte b reads as b/255).
struct Rgba {
    // Components run from 0 to 1 and are not multiplied by the opacity: warmAccent and
    // warmLivePillBackground both hold 0xF0 / 255 = 0.941 here, although one is opaque and the
    // other has opacity 0.18. Nothing in this type clamps or checks a component, so whoever fills
    // it in keeps the range.
    double red = 0;
    // The members are filled by position, in rgb() and in clearColor, so swapping two of them
    // would still compile and would silently exchange channels in the colours. For 0xF0536B this
    // one holds 0x53 / 255 = 83 / 255, about 0.325.
    double green = 0;
    // Taken from the lowest byte of a hex value: 0xF0536B gives 0x6B / 255 = 107 / 255, about
    // 0.420. It is kept as a double, not as a byte, so the quotient is not rounded back to a step
    // before the colour reaches Qt.
    double blue = 0;
    // 0 is invisible and 1 is opaque. The default of 0 makes a plain Rgba{} transparent black,
    // equal to clearColor, and it also means that a colour written with three components only,
    // such as Rgba{1, 1, 1}, draws nothing. rgb() takes the opacity as a required argument, so a
    // token row cannot leave it out by accident.
    double opacity = 0;

    // Compares the four doubles exactly, with no tolerance. Two tokens built from the same hex
    // value and opacity are equal, as warmLivePillBackground and warmFocusRing are (0xF0536B at
    // 0.18), so equality says nothing about which token a colour came from. Opacity and hidden
    // channels count as well: rgb(0xFFFFFF, 0) differs from clearColor although neither can be
    // seen.
    bool operator==(const Rgba&) const = default;
    // QColor::fromRgbF takes floats in Qt 6, and the casts make that narrowing explicit. QColor
    // then keeps each channel as a 16-bit integer, so a value read back can differ slightly from
    // the token: an opacity of 0.15 is 9830.25 of 65535 and is stored as 9830. Compare the Rgba
    // values when an exact match matters. Components have to lie in 0 to 1; an opacity outside
    // that range gives an invalid QColor.
    QColor toQColor() const { return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity)); }
};

// Builds a colour from a 0xRRGGBB number and a separate opacity. The opacity is passed through as
// given, without a range check. Being constexpr, it lets each token below be a compile-time
// constant, with no initialisation at start-up that another file's globals could run ahead of.
constexpr Rgba rgb(std::uint32_t hex, double opacity) {
    // Each channel is shifted down to the low byte, masked and divided by 255, so 0x00 gives
    // exactly 0 and 0xFF exactly 1. For 0x5B8DF8 the bytes are 91, 141 and 248, which give about
    // 0.357, 0.553 and 0.973. The mask on red drops anything above the 24 colour bits: an alpha
    // byte written in front, as in 0xFF5B8DF8, is ignored, and the opacity still comes from the
    // second argument.
    return {double((hex >> 16) & 0xFF) / 255.0, double((hex >> 8) & 0xFF) / 255.0, double(hex & 0xFF) / 255.0, opacity};
}

// Stands outside TalvoranexColors and ahead of it because the summaryPrimaryButtonTopHighlight row
// names it: when the rows are expanded in the nested namespace, the lookup moves outwards and
// finds this constant, as it finds rgb(). A token row called clearColor or rgb would hide the
// outer name from the rows after it.
inline constexpr Rgba clearColor{0, 0, 0, 0};

// Colours: X(name, value). Aliases name the warm colour they share a value
// with, so they follow it.
#define TX_COLOR_TOKENS(X)                           \
    X(secondaryMutedText, rgb(0xB4B4C2, 1))          \
    X(updatePillBackground, rgb(0x5B8DF8, 0.15))     \
    X(updatePillBorder, rgb(0x5B8DF8, 0.4))          \
    X(avatarBackground, rgb(0x1C1C24, 1))            \
    X(preFlightAvatarBackground, rgb(0x26262F, 1))   \
    X(warmCanvas, rgb(0xEFEDEA, 1))                  \
    X(warmSurface, rgb(0xFFFFFF, 1))                 \
    X(warmSurfaceMuted, rgb(0xF8F6F4, 1))            \
    X(warmSurfaceSunken, rgb(0xF4F2EF, 1))           \
    X(warmChipNeutral, rgb(0xF1EFEC, 1))             \
    X(warmHairline, rgb(0xF6F4F2, 1))                \
    X(warmBorder, rgb(0xE2DEDA, 1))                  \
    X(warmInk, rgb(0x171A21, 1))                     \
    X(warmInkSecondary, rgb(0x4B5159, 1))            \
    X(warmLabel, rgb(0x626975, 1))                   \
    X(warmLabelOnDark, rgb(0x9BA1AC, 1))             \
    X(warmCrumbDone, rgb(0x3F454D, 1))               \
    X(warmCrumbUpcoming, rgb(0x585F69, 1))           \
    X(warmChrome, rgb(0x1B1D24, 1))                  \
    X(warmChromeRaised, rgb(0x2C2F39, 1))            \
    X(warmChromeGhostBorder, rgb(0xFFFFFF, 0.22))    \
    X(warmAccent, rgb(0xF0536B, 1))                  \
    X(warmAccentDeep, rgb(0xC82A55, 1))              \
    X(warmAccentInk, rgb(0xC22B48, 1))               \
    X(warmAccentTint, rgb(0xFDE3E7, 1))              \
    X(warmLivePillBackground, rgb(0xF0536B, 0.18))   \
    X(warmLivePillBorder, rgb(0xF0536B, 0.45))       \
    X(warmFocusRing, rgb(0xF0536B, 0.18))            \
    X(warmPositiveText, rgb(0x0F6E5A, 1))            \
    X(warmPositiveFill, rgb(0x12876F, 1))            \
    X(warmPositiveTint, rgb(0xDFF7F1, 1))            \
    X(warmPositiveCardBackground, rgb(0xF7FDFB, 1))  \
    X(warmPositiveBorder, rgb(0x12876F, 0.28))       \
    X(warmCautionText, rgb(0x8A5D00, 1))             \
    X(warmCautionTint, rgb(0xFFF3D6, 1))             \
    X(warmCautionBorder, rgb(0x8A5D00, 0.22))        \
    X(warmAvatar, rgb(0xFFC93C, 1))                  \
    X(warmHeroGradientStart, rgb(0xD8365E, 1))       \
    X(warmHeroGradientMid, rgb(0xC82A55, 1))         \
    X(warmHeroGradientEnd, rgb(0xB0224A, 1))         \
    X(warmHeroShadow, rgb(0xB0224A, 0.25))           \
    X(warmBorderHover, rgb(0xC2C6CC, 1))             \
    X(warmOutcomeOpenTint, rgb(0xE7EEFB, 1))         \
    X(warmOutcomeOpenText, rgb(0x2B4E9B, 1))         \
    X(warmSummaryOverlay, rgb(0x171A21, 0.38))       \
    X(warmSummaryCardShadow, rgb(0x171A21, 0.3))     \
    X(warmCardShadow, rgb(0x171A21, 0.05))           \
    X(warmCardShadowRaised, rgb(0x171A21, 0.06))     \
    X(warmIconChipShadow, rgb(0x000000, 0.3))        \
    X(summaryOverlayBackground, warmSummaryOverlay)  \
    X(warmDialogBackdrop, warmSummaryOverlay)        \
    X(summaryCardBackground, warmSurface)            \
    X(summaryCardShadow, warmSummaryCardShadow)      \
    X(summaryCheckBadgeBackground, warmPositiveTint) \
    X(summaryCheckBadgeBorder, warmPositiveBorder)   \
    X(summarySecondaryButtonText, warmInk)           \
    X(summaryPrimaryButtonBackground, warmChrome)    \
    X(summaryPrimaryButtonTopHighlight, clearColor)  \
    X(warmKeyFocusRing, warmAccentDeep)

// Lengths in device-independent pixels: X(name, value).
#define TX_METRIC_TOKENS(X)                                                       \
    X(trafficLightGutter, 80)                                                     \
    X(defaultWindowWidth, 1240)                                                   \
    X(defaultWindowHeight, 780)                                                   \
    X(minWindowWidth, 1000)                                                       \
    X(minWindowHeight, 640)                                                       \
    X(signInWindowWidth, 560)                                                     \
    X(signInWindowHeight, 640)                                                    \
    X(onboardingWindowMinWidth, 560)                                              \
    X(onboardingWindowMinHeight, 520)                                             \
    X(settingsWindowWidth, 880)                                                   \
    X(settingsWindowMinHeight, 560)                                               \
    X(chipsRowGap, 8)                                                             \
    X(transcriptTurnHeaderSlideOffset, 8)                                         \
    X(heroChromeSlotHeight, 36)                                                   \
    X(objectionTagPaddingVertical, 3)                                             \
    X(objectionTagPaddingHorizontal, 8)                                           \
    X(objectionTagCornerRadius, 4)                                                \
    X(strategyMaxWidth, 520)                                                      \
    X(connectionLostIconSize, 44)                                                 \
    X(connectionLostMaxWidth, 360)                                                \
    X(onboardingHeroIconSize, 48)                                                 \
    X(onboardingStepSpacing, 24)                                                  \
    X(onboardingContentSpacing, 16)                                               \
    X(onboardingHeaderSpacing, 8)                                                 \
    X(homeHeaderClusterGap, 16)                                                   \
    X(homeRowGap, 10)                                                             \
    X(homeAppDotSize, 6)                                                          \
    X(avatarSize, 22)                                                             \
    X(updatePillPaddingVertical, 5)                                               \
    X(updatePillPaddingHorizontal, 11)                                            \
    X(homeStatusPillChevronSize, 8)                                               \
    X(homeGearButtonSize, 24)                                                     \
    X(homeMenuAppIconSize, 16)                                                    \
    X(statusPopoverLineSpacing, 12)                                               \
    X(statusPopoverPadding, 16)                                                   \
    X(statusPopoverWidth, 320)                                                    \
    X(homeEmptyCardPaddingVertical, 34)                                           \
    X(homeEmptyCardGap, 8)                                                        \
    X(homeEmptyIconSize, 24)                                                      \
    X(homeEmptyBodyMaxWidth, 260)                                                 \
    X(homeEmptyBodyLineSpacing, 4)                                                \
    X(preFlightStepMinHeight, 460)                                                \
    X(preFlightSectionSpacing, 20)                                                \
    X(preFlightCardCornerRadius, 11)                                              \
    X(preFlightRowCornerRadius, 9)                                                \
    X(preFlightRowPaddingVertical, 11)                                            \
    X(preFlightRowPaddingHorizontal, 13)                                          \
    X(preFlightPermissionRowPaddingVertical, 15)                                  \
    X(preFlightPermissionRowPaddingHorizontal, 16)                                \
    X(preFlightRowGap, 12)                                                        \
    X(preFlightPermissionRowGap, 13)                                              \
    X(preFlightAvatarSize, 26)                                                    \
    X(preFlightAvatarCornerRadius, 7)                                             \
    X(preFlightPlayButtonSize, 42)                                                \
    X(preFlightWaveformBarWidth, 3)                                               \
    X(preFlightWaveformBarCornerRadius, 2)                                        \
    X(preFlightWaveformBarGap, 3)                                                 \
    X(preFlightWaveformHeight, 36)                                                \
    X(preFlightFooterGap, 12)                                                     \
    X(preFlightRecapRowHeight, 38)                                                \
    X(preFlightRecapPaddingVertical, 6)                                           \
    X(preFlightRecapPaddingHorizontal, 14)                                        \
    X(preFlightRecapMaxWidth, 320)                                                \
    X(preFlightTroubleCardMaxWidth, 400)                                          \
    X(preFlightCenterBodyMaxWidth, 340)                                           \
    X(settingsSidebarDotSize, 7)                                                  \
    X(settingsSectionTopSpacing, 16)                                              \
    X(settingsCardCornerRadius, 11)                                               \
    X(settingsRowHeight, 48)                                                      \
    X(settingsRowHeightTall, 52)                                                  \
    X(settingsRowGap, 12)                                                         \
    X(settingsSegmentedTrackPadding, 3)                                           \
    X(settingsSegmentedGap, 3)                                                    \
    X(settingsSegmentedTrackCornerRadius, 8)                                      \
    X(settingsSegmentedSegmentCornerRadius, 6)                                    \
    X(settingsSegmentedSegmentPaddingVertical, 5)                                 \
    X(settingsSegmentedSegmentPaddingHorizontal, 12)                              \
    X(settingsKbdChipPaddingVertical, 3)                                          \
    X(settingsKbdChipPaddingHorizontal, 9)                                        \
    X(settingsKbdChipCornerRadius, 6)                                             \
    X(settingsDropdownPaddingVertical, 7)                                         \
    X(settingsDropdownPaddingHorizontal, 11)                                      \
    X(settingsDropdownCornerRadius, 8)                                            \
    X(settingsDropdownGap, 8)                                                     \
    X(settingsProfilePaddingVertical, 18)                                         \
    X(settingsProfilePaddingHorizontal, 16)                                       \
    X(settingsProfileGap, 14)                                                     \
    X(settingsAvatarSize, 46)                                                     \
    X(settingsBalancePaddingVertical, 18)                                         \
    X(settingsBalancePaddingHorizontal, 20)                                       \
    X(settingsBalanceGap, 18)                                                     \
    X(settingsUpdateHeroPaddingVertical, 18)                                      \
    X(settingsUpdateHeroPaddingHorizontal, 20)                                    \
    X(settingsUpdateTileSize, 40)                                                 \
    X(settingsUpdateTileCornerRadius, 10)                                         \
    X(settingsFieldPaddingVertical, 9)                                            \
    X(settingsFieldPaddingHorizontal, 11)                                         \
    X(settingsFieldCornerRadius, 8)                                               \
    X(signInFieldCornerRadius, 9)                                                 \
    X(signInFieldPaddingVertical, 11)                                             \
    X(signInFieldPaddingHorizontal, 12)                                           \
    X(signInOTPBoxWidth, 44)                                                      \
    X(signInOTPBoxHeight, 52)                                                     \
    X(signInOTPBoxCornerRadius, 9)                                                \
    X(signInOTPGap, 8)                                                            \
    X(signInOTPRingWidth, 3)                                                      \
    X(signInOTPCaretWidth, 2)                                                     \
    X(signInOTPCaretHeight, 22)                                                   \
    X(signInMFAGlyphSize, 38)                                                     \
    X(signInFieldGap, 14)                                                         \
    X(signInSecondaryTopSpacing, 16)                                              \
    X(calendarCellSize, 30)                                                       \
    X(calendarGridGap, 4)                                                         \
    X(calendarPagerButtonSize, 22)                                                \
    X(summaryCardMaxWidth, 588)                                                   \
    X(summaryCardWideMaxWidth, 920)                                               \
    X(summaryStatsColumnWidth, 312)                                               \
    X(summaryWideColumnSpacing, 20)                                               \
    X(summaryCardCornerRadius, 14)                                                \
    X(summaryCardShadowRadius, 30)                                                \
    X(summaryCardShadowYOffset, 30)                                               \
    X(summaryCardWindowMargin, 28)                                                \
    X(summaryHeaderPaddingTop, 20)                                                \
    X(summaryHeaderGap, 13)                                                       \
    X(summaryCheckBadgeSize, 34)                                                  \
    X(summaryHorizontalPadding, 24)                                               \
    X(summarySectionTopSpacing, 18)                                               \
    X(summaryScoreRowGap, 10)                                                     \
    X(summaryQualityBarTopSpacing, 8)                                             \
    X(summaryCaptionTopSpacing, 7)                                                \
    X(summaryQualityBarHeight, 6)                                                 \
    X(summaryQualityBarCornerRadius, 3)                                           \
    X(summaryMetricStripTopSpacing, 16)                                           \
    X(summaryMetricCornerRadius, 10)                                              \
    X(summaryMetricPaddingVertical, 12)                                           \
    X(summaryMetricPaddingHorizontal, 14)                                         \
    X(summaryMetricValueTopSpacing, 4)                                            \
    X(summaryActionRowBottomPadding, 22)                                          \
    X(summaryActionRowGap, 12)                                                    \
    X(summaryButtonCornerRadius, 8)                                               \
    X(summaryButtonPaddingVertical, 9)                                            \
    X(summarySecondaryButtonPaddingHorizontal, 16)                                \
    X(summaryPrimaryButtonPaddingHorizontal, 18)                                  \
    X(warmTitlebarHeight, 44)                                                     \
    X(warmTitlebarTrailingPadding, 14)                                            \
    X(warmIconChipSize, 26)                                                       \
    X(warmIconChipCornerRadius, 9)                                                \
    X(warmIconSize, 21)                                                           \
    X(warmIconCornerRadius, 7)                                                    \
    X(warmIconChipShadowRadius, 4)                                                \
    X(warmIconChipShadowY, 2)                                                     \
    X(warmWordmarkLeadingGap, 9)                                                  \
    X(warmLivePillLeadingGap, 10)                                                 \
    X(warmTitlebarTrailingGap, 12)                                                \
    X(warmLiveDotSize, 6)                                                         \
    X(warmLivePillPaddingVertical, 4)                                             \
    X(warmLivePillPaddingHorizontal, 10)                                          \
    X(warmLivePillGap, 6)                                                         \
    X(warmIdentityMaxWidth, 320)                                                  \
    X(warmGearButtonSize, 28)                                                     \
    X(warmGearGlyphSize, 15)                                                      \
    X(warmGhostButtonPaddingVertical, 7)                                          \
    X(warmGhostButtonPaddingHorizontal, 15)                                       \
    X(warmColumnPaddingTop, 16)                                                   \
    X(warmColumnPaddingHorizontal, 18)                                            \
    X(warmColumnPaddingBottom, 20)                                                \
    X(warmCoachingSectionGap, 14)                                                 \
    X(warmMetricRowPaddingTop, 14)                                                \
    X(warmMetricRowPaddingBottom, 13)                                             \
    X(warmMetricRowColumnGap, 26)                                                 \
    X(warmMetricRowRowGap, 5)                                                     \
    X(warmMetricLabelValueGap, 6)                                                 \
    X(warmTurnGapRep, 14)                                                         \
    X(warmTurnGapCustomer, 20)                                                    \
    X(warmTurnHeaderGap, 9)                                                       \
    X(warmTurnHeaderToBody, 5)                                                    \
    X(warmCaretWidth, 2)                                                          \
    X(warmCaretHeight, 15)                                                        \
    X(warmCaretLeadingGap, 3)                                                     \
    X(warmEmptyTileSize, 56)                                                      \
    X(warmEmptyTileCornerRadius, 19)                                              \
    X(warmEmptyTileGlyphSize, 22)                                                 \
    X(warmEmptyStateGap, 12)                                                      \
    X(warmCardCornerRadius, 20)                                                   \
    X(warmCardPaddingVertical, 18)                                                \
    X(warmCardPaddingHorizontal, 20)                                              \
    X(warmCardInnerGap, 12)                                                       \
    X(warmCardShadowRadius, 12)                                                   \
    X(warmCardShadowY, 8)                                                         \
    X(warmFocusRingWidth, 3)                                                      \
    X(warmEyebrowToTitle, 6)                                                      \
    X(warmInsetCornerRadius, 14)                                                  \
    X(warmInsetPaddingVertical, 13)                                               \
    X(warmInsetPaddingHorizontal, 15)                                             \
    X(warmInsetGlyphSize, 14)                                                     \
    X(warmInsetGlyphGap, 10)                                                      \
    X(warmPhraseBlockCornerRadius, 14)                                            \
    X(warmPhraseBlockPaddingVertical, 15)                                         \
    X(warmPhraseBlockPaddingHorizontal, 17)                                       \
    X(warmPhraseRuleWidth, 4)                                                     \
    X(warmPhraseEyebrowGap, 6)                                                    \
    X(warmPhraseEyebrowToPhrase, 7)                                               \
    X(warmPhraseGlyphSize, 13)                                                    \
    X(warmStrategyEyebrowToBody, 5)                                               \
    X(warmPhraseLineSpacing, TalvoranexFonts::warmSuggestedPhraseSize*(1.33 - 1)) \
    X(warmPhraseLineHeight, 28)                                                   \
    X(warmPhraseReservedLines, 4)                                                 \
    X(warmBreadcrumbRowGap, 10)                                                   \
    X(warmBreadcrumbCrumbGap, 6)                                                  \
    X(warmCrumbActivePaddingVertical, 7)                                          \
    X(warmCrumbActivePaddingHorizontal, 14)                                       \
    X(warmCrumbPlainPaddingVertical, 7)                                           \
    X(warmCrumbPlainPaddingHorizontal, 6)                                         \
    X(warmCrumbCheckSize, 12)                                                     \
    X(warmCrumbCheckGap, 5)                                                       \
    X(warmStatusPaddingVertical, 5)                                               \
    X(warmStatusPaddingHorizontal, 11)                                            \
    X(warmListeningCornerRadius, 18)                                              \
    X(warmListeningPaddingVertical, 13)                                           \
    X(warmListeningPaddingHorizontal, 16)                                         \
    X(warmListeningDotSize, 4)                                                    \
    X(warmListeningDotGap, 4)                                                     \
    X(warmListeningContentGap, 10)                                                \
    X(warmDiscoveryPaddingTop, 16)                                                \
    X(warmDiscoveryPaddingHorizontal, 18)                                         \
    X(warmDiscoveryPaddingBottom, 10)                                             \
    X(warmDiscoveryHeaderToList, 4)                                               \
    X(warmDiscoveryRowPaddingVertical, 9)                                         \
    X(warmDiscoveryRowGap, 10)                                                    \
    X(warmDiscoveryTickSize, 19)                                                  \
    X(warmDiscoveryTickGlyphSize, 11)                                             \
    X(warmHomePadding, 22)                                                        \
    X(warmHomeBlockGap, 16)                                                       \
    X(warmHomeGreetingGap, 4)                                                     \
    X(warmHomeCardCornerRadius, 22)                                               \
    X(warmHomeCardPaddingVertical, 18)                                            \
    X(warmHomeCardPaddingHorizontal, 20)                                          \
    X(warmHomeRailPaddingVertical, 20)                                            \
    X(warmHomeRailPaddingHorizontal, 22)                                          \
    X(warmHomeRailSectionGap, 16)                                                 \
    X(warmHomeListPaddingBottom, 10)                                              \
    X(warmHomeListHeaderToRows, 4)                                                \
    X(warmHomeStatusPillPaddingVertical, 8)                                       \
    X(warmHomeStatusPillPaddingHorizontal, 14)                                    \
    X(warmHomeStatusDotSize, 8)                                                   \
    X(warmHomeStatusPillGap, 9)                                                   \
    X(warmHomeStripCornerRadius, 18)                                              \
    X(warmHomeStripPaddingVertical, 14)                                           \
    X(warmHomeStripPaddingHorizontal, 16)                                         \
    X(warmHomeStripGlyphSize, 16)                                                 \
    X(warmHomePickerCornerRadius, 14)                                             \
    X(warmHomePickerPaddingVertical, 13)                                          \
    X(warmHomePickerPaddingHorizontal, 15)                                        \
    X(warmHomePickerGap, 12)                                                      \
    X(warmHomePickerLabelGap, 10)                                                 \
    X(warmHomeBadgeSize, 34)                                                      \
    X(warmHomeBadgeCornerRadius, 11)                                              \
    X(warmHomeConsentGap, 11)                                                     \
    X(warmHomeCheckboxSize, 19)                                                   \
    X(warmHomeCheckboxCornerRadius, 6)                                            \
    X(warmHomeCheckboxGlyphSize, 12)                                              \
    X(warmHomeStartButtonHeight, 52)                                              \
    X(warmHomeStartButtonShadowRadius, 14)                                        \
    X(warmHomeStartButtonShadowY, 12)                                             \
    X(warmHomeTodayStatGap, 10)                                                   \
    X(warmHomeTodayEyebrowToStats, 12)                                            \
    X(warmHomeTodayShadowRadius, 15)                                              \
    X(warmHomeTodayShadowY, 14)                                                   \
    X(warmHomeRowPadding, 10)                                                     \
    X(warmHomeRowGap, 11)                                                         \
    X(warmHomeRowCornerRadius, 14)                                                \
    X(warmHomeStackBreakpoint, 900)                                               \
    X(warmHomePinnedStartMaxWidth, 560)                                           \
    X(warmHomePinnedStartPaddingVertical, 14)                                     \
    X(warmHomeRailWidth, 440)                                                     \
    X(warmHomeRailMaxWidth, 600)                                                  \
    X(warmPreFlightRailWidth, 250)                                                \
    X(warmPreFlightRailPaddingTop, 22)                                            \
    X(warmPreFlightRailPaddingHorizontal, 20)                                     \
    X(warmPreFlightRailPaddingBottom, 24)                                         \
    X(warmPreFlightRailTitleToSubtitle, 4)                                        \
    X(warmPreFlightRailSubtitleToSteps, 20)                                       \
    X(warmPreFlightStepRowGap, 3)                                                 \
    X(warmPreFlightStepRowPaddingVertical, 6)                                     \
    X(warmPreFlightStepGlyphGap, 11)                                              \
    X(warmPreFlightDotSize, 17)                                                   \
    X(warmPreFlightDotGlyphSize, 10)                                              \
    X(warmPreFlightRingWidth, 4)                                                  \
    X(warmPreFlightContentPaddingVertical, 26)                                    \
    X(warmPreFlightContentPaddingHorizontal, 30)                                  \
    X(warmPreFlightTitleToBody, 5)                                                \
    X(warmPreFlightCardPaddingVertical, 22)                                       \
    X(warmPreFlightCardPaddingHorizontal, 24)                                     \
    X(warmPreFlightLevelMeterHeight, 10)                                          \
    X(warmPreFlightProgressMeterHeight, 5)                                        \
    X(warmPreFlightMeterLabelToBar, 7)                                            \
    X(warmPreFlightMeterToFooter, 10)                                             \
    X(warmPreFlightButtonPaddingVertical, 11)                                     \
    X(warmPreFlightPrimaryPaddingHorizontal, 22)                                  \
    X(warmPreFlightSecondaryPaddingHorizontal, 18)                                \
    X(warmPreFlightBadgeSize, 56)                                                 \
    X(warmSignInCardWidth, 400)                                                   \
    X(warmSignInCardCornerRadius, 24)                                             \
    X(warmSignInCardPadding, 32)                                                  \
    X(warmSignInCardGap, 18)                                                      \
    X(warmSignInShadowRadius, 17)                                                 \
    X(warmSignInShadowY, 14)                                                      \
    X(warmSignInTileSize, 52)                                                     \
    X(warmSignInTileCornerRadius, 17)                                             \
    X(warmSignInIconSize, 40)                                                     \
    X(warmSignInIconCornerRadius, 13)                                             \
    X(warmSignInTileShadowRadius, 10)                                             \
    X(warmSignInTileShadowY, 8)                                                   \
    X(warmSignInBrandGap, 14)                                                     \
    X(warmSignInTitleToSubtitle, 5)                                               \
    X(warmSignInLabelToField, 6)                                                  \
    X(warmSignInFieldPaddingVertical, 12)                                         \
    X(warmSignInFieldPaddingHorizontal, 14)                                       \
    X(warmSignInFieldGlyphSize, 15)                                               \
    X(warmSignInFieldContentGap, 10)                                              \
    X(warmSignInButtonHeight, 46)                                                 \
    X(warmButtonPaddingVertical, 9)                                               \
    X(warmButtonPaddingHorizontal, 18)                                            \
    X(warmButtonGap, 10)                                                          \
    X(warmDialogContentWidth, 360)                                                \
    X(warmDialogTitleToMessage, 6)                                                \
    X(warmDialogMessageToButtons, 20)                                             \
    X(warmSettingsSidebarWidth, 220)                                              \
    X(warmSettingsSidebarPaddingVertical, 18)                                     \
    X(warmSettingsSidebarPaddingHorizontal, 14)                                   \
    X(warmSettingsSidebarGap, 3)                                                  \
    X(warmSettingsSidebarEyebrowPaddingHorizontal, 10)                            \
    X(warmSettingsSidebarEyebrowPaddingBottom, 8)                                 \
    X(warmSettingsPaneRowCornerRadius, 12)                                        \
    X(warmSettingsPaneRowPaddingVertical, 10)                                     \
    X(warmSettingsPaneRowPaddingHorizontal, 11)                                   \
    X(warmSettingsPaneRowGap, 10)                                                 \
    X(warmSettingsPaneIconSize, 15)                                               \
    X(warmSettingsAvatarSize, 26)                                                 \
    X(warmSettingsContentPaddingVertical, 22)                                     \
    X(warmSettingsContentPaddingHorizontal, 26)                                   \
    X(warmSettingsContentGap, 16)                                                 \
    X(warmSettingsCardPaddingVertical, 6)                                         \
    X(warmSettingsCardPaddingHorizontal, 20)                                      \
    X(warmSettingsGroupLabelPaddingTop, 15)                                       \
    X(warmSettingsGroupLabelPaddingBottom, 6)                                     \
    X(warmSettingsRowPaddingVertical, 14)                                         \
    X(warmSettingsRowGap, 14)                                                     \
    X(warmSettingsRowLabelToNote, 3)                                              \
    X(warmSettingsToggleWidth, 42)                                                \
    X(warmSettingsToggleHeight, 24)                                               \
    X(warmSettingsToggleKnobSize, 18)                                             \
    X(warmSettingsToggleKnobInset, 3)                                             \
    X(warmSettingsValueCornerRadius, 12)                                          \
    X(warmSettingsValuePaddingVertical, 8)                                        \
    X(warmSettingsValuePaddingHorizontal, 12)                                     \
    X(warmSettingsValueGap, 8)                                                    \
    X(warmSettingsActionPaddingVertical, 9)                                       \
    X(warmSettingsActionPaddingHorizontal, 16)

// Text styles: X(name, face, size in pixels, modifier).
#define TX_FONT_TOKENS(X)                                               \
    X(onboardingBody, System, 14, Plain)                                \
    X(onboardingCaption, System, 11.5, Plain)                           \
    X(avatarInitial, JakartaBold, 10.5, Plain)                          \
    X(updatePillLabel, JakartaMedium, 12, Plain)                        \
    X(updatePillLabelBold, JakartaBold, 12, Plain)                      \
    X(preFlightStepBody, JakartaRegular, 13, Plain)                     \
    X(preFlightCenterTitle, JakartaExtraBold, 17, Plain)                \
    X(preFlightVerdictTitle, JakartaExtraBold, 19, Plain)               \
    X(preFlightRowLabel, JakartaBold, 13.5, Plain)                      \
    X(preFlightRowSub, JakartaRegular, 12, Plain)                       \
    X(preFlightRowStatus, JakartaSemiBold, 12, Plain)                   \
    X(preFlightFootnote, JakartaRegular, 11.5, Plain)                   \
    X(preFlightProcessName, JakartaMedium, 13, Plain)                   \
    X(preFlightProcessPID, MonoMedium, 11, Plain)                       \
    X(preFlightAvatarLetter, JakartaBold, 12, Plain)                    \
    X(preFlightLink, JakartaBold, 12, Plain)                            \
    X(preFlightCountdown, JakartaExtraBold, 52, MonospacedDigits)       \
    X(preFlightCountdownCaption, JakartaRegular, 12.5, Plain)           \
    X(preFlightDuration, MonoMedium, 12, Plain)                         \
    X(preFlightPrompt, JakartaSemiBold, 13.5, Plain)                    \
    X(preFlightCreditsMicroLabel, MonoBold, 9, Plain)                   \
    X(preFlightCreditsBalance, JakartaExtraBold, 52, MonospacedDigits)  \
    X(preFlightCreditsCaption, JakartaRegular, 13, Plain)               \
    X(preFlightCreditsPill, MonoMedium, 11.5, Plain)                    \
    X(preFlightRecapRow, JakartaRegular, 13, Plain)                     \
    X(preFlightTroubleLead, JakartaBold, 12.5, Plain)                   \
    X(preFlightTroubleBody, JakartaRegular, 12.5, Plain)                \
    X(summaryHeading, JakartaExtraBold, 17, Plain)                      \
    X(summarySubtitle, JakartaRegular, 12, Plain)                       \
    X(summaryEyebrow, MonoBold, 9, Plain)                               \
    X(summaryScore, JakartaExtraBold, 46, MonospacedDigits)             \
    X(summaryScoreDenominator, JakartaRegular, 13, Plain)               \
    X(summaryCaption, JakartaRegular, 11, Plain)                        \
    X(summaryMetricLabel, MonoBold, 9, Plain)                           \
    X(summaryMetricValue, JakartaBold, 17, MonospacedDigits)            \
    X(summarySecondaryButtonLabel, JakartaSemiBold, 12.5, Plain)        \
    X(summaryPrimaryButtonLabel, JakartaBold, 13, Plain)                \
    X(calendarTitle, JakartaBold, 13, Plain)                            \
    X(calendarWeekday, MonoMedium, 9.5, Plain)                          \
    X(calendarDay, JakartaMedium, 12, Plain)                            \
    X(calendarDaySelected, JakartaBold, 12, MonospacedDigits)           \
    X(warmHomeTodayFigure, JakartaExtraBold, 31, MonospacedDigits)      \
    X(warmHomeStatusPill, JakartaSemiBold, 13, Plain)                   \
    X(warmHomeStripText, JakartaSemiBold, 13.5, Plain)                  \
    X(warmHomeCardTitle, JakartaBold, 15, Plain)                        \
    X(warmHomeCardMeta, JakartaRegular, 12, Plain)                      \
    X(warmHomePickerTitle, JakartaBold, 14, Plain)                      \
    X(warmHomePickerSubtitle, JakartaRegular, 12, Plain)                \
    X(warmHomePickerMono, MonoMedium, 11, Plain)                        \
    X(warmHomeScoreBadge, JakartaExtraBold, 12, MonospacedDigits)       \
    X(warmHomeConsentText, JakartaRegular, 12.5, Plain)                 \
    X(warmHomeStartButton, JakartaBold, 16, Plain)                      \
    X(warmHomeStartCaption, JakartaRegular, 11.5, Plain)                \
    X(warmHomeRowTitle, JakartaBold, 13.5, Plain)                       \
    X(warmHomeRowMeta, JakartaRegular, 11.5, Plain)                     \
    X(warmHomeRowTime, MonoBold, 12, Plain)                             \
    X(warmHomeTag, JakartaBold, 11, Plain)                              \
    X(warmHomeTodayLabel, JakartaSemiBold, 12, Plain)                   \
    X(warmPreFlightCountdown, JakartaExtraBold, 52, MonospacedDigits)   \
    X(warmPreFlightRailTitle, JakartaBold, 14, Plain)                   \
    X(warmPreFlightRailSubtitle, JakartaRegular, 11.5, Plain)           \
    X(warmPreFlightRailStep, JakartaMedium, 12.5, Plain)                \
    X(warmPreFlightRailStepActive, JakartaBold, 12.5, Plain)            \
    X(warmPreFlightStepTitle, JakartaExtraBold, 18, Plain)              \
    X(warmPreFlightStepBody, JakartaRegular, 13, Plain)                 \
    X(warmPreFlightMeterValue, JakartaBold, 12, Plain)                  \
    X(warmPreFlightMeterCaption, JakartaRegular, 12, Plain)             \
    X(warmPreFlightButton, JakartaBold, 13, Plain)                      \
    X(warmSignInTitle, JakartaExtraBold, 21, Plain)                     \
    X(warmSignInSubtitle, JakartaRegular, 13, Plain)                    \
    X(warmSignInFieldValue, JakartaMedium, 14, Plain)                   \
    X(warmSignInButton, JakartaBold, 15, Plain)                         \
    X(warmSignInFooter, JakartaRegular, 12, Plain)                      \
    X(warmSignInFooterLink, JakartaBold, 12, Plain)                     \
    X(warmSignInOTPDigit, JakartaBold, 20, MonospacedDigits)            \
    X(warmSettingsTitle, JakartaExtraBold, 20, Plain)                   \
    X(warmSettingsPaneLabel, JakartaMedium, 13, Plain)                  \
    X(warmSettingsPaneLabelActive, JakartaBold, 13, Plain)              \
    X(warmSettingsRowLabel, JakartaBold, 13.5, Plain)                   \
    X(warmSettingsRowNote, JakartaRegular, 12, Plain)                   \
    X(warmSettingsValue, JakartaSemiBold, 12.5, Plain)                  \
    X(warmSettingsAction, JakartaBold, 12.5, Plain)                     \
    X(warmSettingsAvatarInitials, JakartaExtraBold, 10, Plain)          \
    X(warmSettingsAccountName, JakartaBold, 12, Plain)                  \
    X(warmSettingsAccountOrg, JakartaRegular, 11, Plain)                \
    X(warmDialogTitle, JakartaExtraBold, 17, Plain)                     \
    X(warmButtonLabel, JakartaBold, 13, Plain)                          \
    X(warmWordmark, JakartaBold, 13, Plain)                             \
    X(warmLiveLabel, MonoBold, 10, Plain)                               \
    X(warmIdentity, JakartaRegular, 12, Plain)                          \
    X(warmGhostButtonLabel, JakartaSemiBold, 12.5, Plain)               \
    X(warmMetricLabel, MonoBold, 9, Plain)                              \
    X(warmMetricValue, JakartaSemiBold, 12.5, MonospacedDigits)         \
    X(warmTranscriptSpeaker, MonoBold, 9, Plain)                        \
    X(warmTranscriptTime, MonoMedium, 9, MonospacedDigits)              \
    X(warmTranscriptCustomerLive, JakartaSemiBold, 16, Plain)           \
    X(warmTranscriptCustomerPast, JakartaMedium, 14.5, Plain)           \
    X(warmTranscriptRep, JakartaRegular, 13, Plain)                     \
    X(warmTranscriptEmptyCopy, JakartaRegular, 13.5, Plain)             \
    X(warmCrumbActive, JakartaBold, 12.5, Plain)                        \
    X(warmCrumbPlain, JakartaMedium, 12, Plain)                         \
    X(warmStatusLabel, JakartaBold, 11, Plain)                          \
    X(warmEyebrow, MonoBold, 9, Plain)                                  \
    X(warmCoachingEyebrow, MonoBold, 10.5, Plain)                       \
    X(warmCurrentMove, JakartaBold, 17.5, Plain)                        \
    X(warmAimBody, JakartaRegular, 15, Plain)                           \
    X(warmSuggestedPhrase, JakartaBold, warmSuggestedPhraseSize, Plain) \
    X(warmStrategyBody, JakartaRegular, 14.5, Plain)                    \
    X(warmListeningCopy, JakartaMedium, 13, Plain)                      \
    X(warmInterruptTag, MonoBold, 11, Plain)                            \
    X(warmInterruptQuote, JakartaRegular, 15, Italic)                   \
    X(warmInterruptResponse, JakartaSemiBold, 16.5, Plain)              \
    X(warmDiscoveryCount, JakartaBold, 11.5, MonospacedDigits)          \
    X(warmDiscoveryUncovered, JakartaBold, 15, Plain)                   \
    X(warmDiscoveryCovered, JakartaMedium, 14.5, Plain)                 \
    X(warmPrimaryButton, JakartaBold, 15, Plain)                        \
    X(warmSecondaryButton, JakartaSemiBold, 13, Plain)                  \
    X(warmBodyCopy, JakartaRegular, 13, Plain)                          \
    X(warmCaption, JakartaRegular, 11.5, Plain)                         \
    X(warmGreeting, JakartaExtraBold, 26, Plain)                        \
    X(warmGreetingDate, JakartaRegular, 13, Plain)

namespace TalvoranexFonts {

// The order is a contract with jakarta() in DesignTokens.cpp, which uses int(weight) as an index
// into a five-entry array of faces: SemiBold is 2 and picks the third entry,
// Face::JakartaSemiBold. Reordering the values changes which face is picked, and a sixth value
// without a matching array entry would index past the end. The numbers are not those of
// design::Face, where System takes 0 and each Jakarta face sits one higher, so never cast one enum
// to the other.
enum class JakartaWeight { Regular, Medium, SemiBold, Bold, ExtraBold };

// The one source for three values: the size of the warmSuggestedPhrase font, its tracking below
// and the warmPhraseLineSpacing metric. It has to be declared before the metric list is expanded,
// which is why this namespace is opened here and again at the end. At 22 the line spacing is 22 *
// 0.33 = 7.26 pixels; at 24 it would be 7.92. The warmPhraseLineHeight row is a literal 28 and
// does not follow a change made here.
inline constexpr double warmSuggestedPhraseSize = 22;

namespace Tracking {
// Works out as -0.02 * 22 = -0.44, a length in the same pixels as the size and not a ratio; the
// minus sign draws the letters closer together. makeFont sets no letter spacing, so the font that
// warmSuggestedPhrase() returns does not include this value, and code that wants it has to apply
// it to its own copy of the font.
inline constexpr double suggestedPhrase = -0.02 * warmSuggestedPhraseSize;
}

}  // namespace TalvoranexFonts

namespace TalvoranexColors {
// A row such as X(warmDialogBackdrop, warmSummaryOverlay) becomes a constant initialised from
// another constant, so an alias is a copy made at compile time and not a link at run time. The
// comma inside rgb(0xB4B4C2, 1) does not split the macro argument because it stands between
// parentheses. The inline keyword lets the header be included in many source files while each
// token stays a single object.
#define TX_DECLARE_COLOR(name, value) inline constexpr Rgba name = value;
// Rows are declared from top to bottom, so an alias has to stand below the colour it names: moving
// summaryCardBackground above warmSurface would not compile, and neither would two rows with the
// same name. The helper macro is undefined straight afterwards, but the list itself stays defined,
// and another expansion of it has to happen where rgb(), clearColor and the aliased names can be
// found.
TX_COLOR_TOKENS(TX_DECLARE_COLOR)
#undef TX_DECLARE_COLOR
}  // namespace TalvoranexColors

namespace TalvoranexMetrics {
// The type is double even for rows written as whole numbers, so arithmetic on a metric keeps its
// fraction: avatarSize / 4 is 22.0 / 4 = 5.5, where an int would give 5. Code that needs an int
// has to convert and choose its own rounding. The value forms the whole initialiser here, so a row
// may hold an expression as well as a literal.
#define TX_DECLARE_METRIC(name, value) inline constexpr double name = value;
// This has to come after the first TalvoranexFonts block, because the warmPhraseLineSpacing row
// reads warmSuggestedPhraseSize, and by its qualified name since the expansion happens in a
// different namespace. Apart from that row the lengths are independent literals, so related ones
// must be changed together by hand. For example, warmSettingsToggleHeight is 24, which equals the
// knob size of 18 plus twice the inset of 3, and nothing recalculates it when either of those
// changes.
TX_METRIC_TOKENS(TX_DECLARE_METRIC)
#undef TX_DECLARE_METRIC
}  // namespace TalvoranexMetrics

namespace design {

// The faces a font token is set in; System is the desktop's own UI font.
enum class Face {
    // makeFont answers this face with QGuiApplication::font() set back to normal weight, and does
    // not call BundledFontRegistrar::registered() for it. The result therefore depends on the
    // application's font at that moment, and the onboardingBody and onboardingCaption tokens keep
    // what their first call found. Call useAsApplicationFont() before either is used if they are
    // to show the bundled body face. This is also the default face of a FontSpec.
    System,
    // The five Jakarta faces share one family name, "Plus Jakarta Sans", and differ only in the
    // weight that faceInfo() in DesignTokens.cpp pairs with them, here QFont::Normal. A new face
    // needs its own case in that switch; without one it falls through to an empty family name at
    // normal weight, with no error at run time.
    JakartaRegular,
    // Selected as QFont::Medium within the shared family. makeFont asks Qt for a family and a
    // weight, never for the PostScript name, which only faceName() hands out. A wrong name in the
    // table would therefore not change what is drawn, while a wrong weight would.
    JakartaMedium,
    // Qt calls this weight QFont::DemiBold, while the PostScript name says SemiBold. Both stand
    // for weight 600, so the two spellings in the faceInfo() table belong together.
    JakartaSemiBold,
    // Selected as QFont::Bold. The token rows name this enumerator by its bare spelling, which the
    // font macro puts after design::Face::, so renaming it means changing the rows that use it,
    // the switch in faceInfo() and the array in jakarta().
    JakartaBold,
    // Selected as QFont::ExtraBold, a step above Bold. Several large figures combine it with
    // MonospacedDigits, such as preFlightCountdown at 52 pixels: makeFont first sets family,
    // weight and size, then changes the family alone to "Plus Jakarta Sans Tabular", so the
    // tabular family has to offer this weight too.
    JakartaExtraBold,
    // Belongs to the family "JetBrains Mono", which monospacedDigits() returns unchanged because
    // it only replaces the name "Plus Jakarta Sans". The MonospacedDigits in the
    // warmTranscriptTime row therefore has no effect on the font that comes out.
    MonoMedium,
    // The heavier of the two JetBrains Mono faces, selected as QFont::Bold. Neither of them can be
    // reached through jakarta(), whose array holds the Jakarta faces only; use a token or pass a
    // FontSpec to makeFont.
    MonoBold,
};

// A spec holds exactly one of these. They are not flags, so equal-width digits and italics cannot
// be asked for together. makeFont applies the modifier last, on a font that already has its weight
// and size: MonospacedDigits swaps the family and keeps the rest, Italic calls setItalic(true),
// and Plain changes nothing. On the System face, MonospacedDigits works only if the application's
// font is "Plus Jakarta Sans" at that time.
enum class FontModifier { Plain, MonospacedDigits, Italic };

// Describes a font without building one, so a spec can be a compile-time constant and can be read
// or compared before a QGuiApplication exists. It is filled by position as {face, size, modifier},
// both in the font macro below and in jakarta(), so the order of the members must stay as it is.
// makeFont turns it into a QFont and builds a new one on each call; only the token functions keep
// the result.
struct FontSpec {
    // Decides where the family and weight come from: System starts from the application's font,
    // while the others first make sure the bundled files are registered and then look up the
    // faceInfo() table. A spec left at its defaults is therefore a System one.
    Face face = Face::System;
    // In pixels. A whole number such as 13 goes to QFont as a pixel size, and a fraction is
    // converted to points: 12.5 at 96 DPI is 12.5 * 72 / 96 = 9.375 points, at 120 DPI it is 7.5.
    // A token with a fractional size keeps the DPI found at its first call. The default of 0 is no
    // usable size, since Qt refuses a pixel size of 0 or less with a warning and leaves the font's
    // size as it was.
    double size = 0;
    // Plain by default, so a spec written as {face, size} gets the face as it is. In the token
    // rows this column is always spelled out, because the macro that reads them takes four
    // arguments.
    FontModifier modifier = FontModifier::Plain;

    // Compares descriptions and not finished fonts. Tokens with different names can be equal, as
    // summaryEyebrowSpec and warmEyebrowSpec are (MonoBold, 9, Plain), so a spec cannot be traced
    // back to its token. Specs that differ can also give the same font: MonoMedium at 9 pixels
    // compares unequal with and without MonospacedDigits, although makeFont produces the same
    // result. The sizes are compared exactly, which is reliable here because whole and half pixels
    // have an exact double value.
    bool operator==(const FontSpec&) const = default;
};

// The registered PostScript name of a shipped face ("PlusJakartaSans-Bold");
// empty for the system font.
QString faceName(Face face);

// Sets a size in pixels, fractional sizes included.
void setPixelSize(QFont& font, double size);

// Builds the font of a spec; shipped faces register the bundled fonts first.
QFont makeFont(const FontSpec& spec);

}  // namespace design

namespace TalvoranexFonts {

// The Plus Jakarta Sans face of a weight at a size in pixels.
QFont jakarta(double size, JakartaWeight weight);
// The same face with equal-width digits: Qt 6.4 cannot switch on "tnum",
// so the Plus Jakarta Sans faces have a Tabular copy; JetBrains Mono needs none.
QFont monospacedDigits(const QFont& font);

// Each row yields two declarations: X(avatarInitial, JakartaBold, 10.5, Plain) gives the constant
// avatarInitialSpec and the function avatarInitial(). It is a function because a QFont cannot be a
// compile-time constant and needs the application and the registered font files first.
// DesignTokens.cpp expands the same list into bodies with a local static, so the first call builds
// the font, simultaneous first calls are serialised by the language, and the reference stays valid
// until the program's statics are destroyed. A new column means changing both macros.
#define TX_DECLARE_FONT(name, face, size, modifier)                                                         \
    inline constexpr design::FontSpec name##Spec{design::Face::face, size, design::FontModifier::modifier}; \
    const QFont& name();
// Expanded last because the specs need Face, FontModifier and FontSpec to be complete. The
// warmSuggestedPhrase row takes its size from the constant near the top of this namespace, so its
// spec holds 22. A new row gets its declaration here and its definition in DesignTokens.cpp with
// no further edit. Do not call the functions from the initialiser of a global, which runs before
// main() has created the QGuiApplication: the font built then would be kept for the whole run.
TX_FONT_TOKENS(TX_DECLARE_FONT)
#undef TX_DECLARE_FONT

}  // namespace TalvoranexFonts

}  // namespace tx
