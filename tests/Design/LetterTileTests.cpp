/*
 * Checks the letter tile drawn for an app name and the opacity curve of the listening dots. The
 * tile is tested in steps: the letter picked from the name, the pixels of the drawn image, and the
 * image provider that must return the same picture for an encoded name. No window is needed, as
 * the functions are called directly.
 */
#include "Design/AppMenuIcon.h"
#include "Design/DesignTokens.h"
#include "Design/ListeningPulse.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

using namespace tx;

const QColor tileColour = TalvoranexColors::preFlightAvatarBackground.toQColor();
const QColor inkColour = TalvoranexColors::summarySecondaryButtonText.toQColor();

// Looks for a fully opaque pixel whose red is more than 6 below the tile's. Half-transparent
// pixels on the rounded corners are skipped, and the margin absorbs small rounding differences.
bool hasInkPixel(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 255 && c.red() < tileColour.red() - 6) return true;
        }
    }
    return false;
}

TEST(LetterTile, LetterIsTheFirstCharacterUpperCased) {
    // A character here is what a reader sees as one: the last emoji is four code points (woman,
    // skin tone, joiner, laptop) and must stay whole.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("zoom"), QStringLiteral("Z")},
        {QStringLiteral("Slack"), QStringLiteral("S")},
        {QString::fromUtf8("éclair"), QString::fromUtf8("É")},
        {QString::fromUtf8("🎧 Headset"), QString::fromUtf8("🎧")},
        {QString::fromUtf8("👩🏽‍💻 Dev"), QString::fromUtf8("👩🏽‍💻")},
        {QStringLiteral("1Password"), QStringLiteral("1")},
        {QString(), QString()},
    };
    for (const auto& [name, letter] : cases) EXPECT_EQ(AppMenuIcon::tileLetter(name), letter) << name.toStdString();
}

TEST(LetterTile, RoundedSquareInTheAvatarColourWithTheInkLetter) {
    const QImage tile = AppMenuIcon::letterTile(QStringLiteral("zoom"), 16);
    ASSERT_EQ(tile.size(), QSize(16, 16));
    // Corner radius 16 × 7 / 26 ≈ 4.31: the corner pixel lies outside, the
    // middle of each edge inside.
    EXPECT_LT(tile.pixelColor(0, 0).alpha(), 40);
    EXPECT_LT(tile.pixelColor(15, 15).alpha(), 40);
    EXPECT_EQ(tile.pixelColor(0, 8), tileColour);
    EXPECT_EQ(tile.pixelColor(8, 0), tileColour);
    EXPECT_TRUE(hasInkPixel(tile));

    // At the avatar's own size the radius is exactly 7.
    const QImage avatar = AppMenuIcon::letterTile(QString(), 26);
    // The pixel's centre (0.5, 2.5) lies about 7.9 from the arc's centre (7, 7), so it is outside
    // the radius.
    EXPECT_LT(avatar.pixelColor(0, 2).alpha(), 40);
    EXPECT_EQ(avatar.pixelColor(0, 8), tileColour);
}

TEST(LetterTile, EmptyNameGivesThePlainTile) {
    const QImage tile = AppMenuIcon::letterTile(QString(), 16);
    EXPECT_FALSE(hasInkPixel(tile));
    EXPECT_EQ(tile.pixelColor(8, 8), tileColour);
    EXPECT_EQ(AppMenuIcon::letterTile(QStringLiteral("zoom"), 16), AppMenuIcon::letterTile(QStringLiteral("Zoom"), 16));
}

TEST(LetterTile, ProviderDecodesTheNameAndTakesTheRequestedSide) {
    AppMenuIcon::LetterTileImageProvider provider;
    QSize size;
    const QImage image =
        provider.requestImage(QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("my app"))), &size, QSize(32, 32));
    EXPECT_EQ(size, QSize(32, 32));
    EXPECT_EQ(image, AppMenuIcon::letterTile(QStringLiteral("my app"), 32));
    // A default QSize is invalid (-1 by -1), and the provider then falls back to a side of 16.
    EXPECT_EQ(provider.requestImage(QStringLiteral("x"), &size, QSize()).size(), QSize(16, 16));
}

TEST(ListeningPulse, DotsPulseFromTheLeadingDot) {
    using design::listeningDotOpacity;
    // This is 800,000,000 seconds, where neighbouring doubles are about 1.2e-7 apart, within the
    // 1e-6 tolerance.
    const double t = 1.6 * 5e8;  // a whole multiple of the period
    EXPECT_NEAR(listeningDotOpacity(t, 0), 0.55, 1e-6);
    // The values fit 0.55 + 0.45 × sin(π × d / 1.6), with d the seconds from the dot's low point:
    // 0.2 gives 0.7222 and 0.4 gives 0.8682.
    EXPECT_NEAR(listeningDotOpacity(t, 1), 0.7222, 1e-3);
    EXPECT_NEAR(listeningDotOpacity(t, 2), 0.8682, 1e-3);
    EXPECT_LT(listeningDotOpacity(t, 1), listeningDotOpacity(t - 0.05, 1));  // still falling
    EXPECT_NEAR(listeningDotOpacity(t + 0.8, 0), 1.0, 1e-6);
    EXPECT_NEAR(listeningDotOpacity(t + 1.0, 1), 1.0, 1e-6);
    EXPECT_NEAR(listeningDotOpacity(t + 1.2, 2), 1.0, 1e-6);
    EXPECT_DOUBLE_EQ(design::secondsSinceReferenceDate(QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1), Qt::UTC)), 1.0);
}

}  // namespace
