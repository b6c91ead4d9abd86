/*
 * Checks that symbol names lead to characters the icon font can draw. The first test sends a
 * hand-kept list of names through symbolGlyph(), asks the loaded font about each result, then
 * compares the list's length with that of symbolNames(). The second gives the lookup names it must
 * refuse.
 */
#include "Design/SymbolTable.h"

#include <QFont>
#include <QRawFont>

#include <gtest/gtest.h>

namespace {

using namespace tx::design;

// Every system symbol the screens name must map to a glyph the bundled icon
// font really has.
TEST(SymbolIcon, EveryNameUsedResolvesToAGlyphOfTheIconFont) {
    const char* used[] = {
        "arrow.down",
        "arrow.down.circle",
        "arrow.down.to.line",
        "arrow.triangle.2.circlepath",
        "arrow.uturn.left.circle",
        "calendar",
        "calendar.badge.checkmark",
        "calendar.badge.exclamationmark",
        "calendar.badge.plus",
        "checkmark",
        "checkmark.circle",
        "checkmark.circle.fill",
        "checkmark.seal.fill",
        "checkmark.shield.fill",
        "chevron.down",
        "chevron.left",
        "chevron.right",
        "chevron.up.chevron.down",
        "clock.arrow.circlepath",
        "creditcard",
        "doc.text",
        "ellipsis",
        "envelope",
        "exclamationmark.circle",
        "exclamationmark.triangle",
        "exclamationmark.triangle.fill",
        "gearshape",
        "hourglass",
        "lock",
        "lock.shield.fill",
        "macwindow",
        "mic",
        "mic.slash",
        "minus",
        "pause.fill",
        "person.2.slash",
        "person.crop.circle",
        "person.crop.circle.badge.exclamationmark",
        "person.crop.circle.badge.xmark",
        "phone.fill",
        "play.fill",
        "questionmark",
        "quote.bubble.fill",
        "rectangle.inset.filled.and.person.filled",
        "rectangle.portrait.and.arrow.right",
        "scope",
        "sparkles",
        "speaker.wave.2",
        "timer",
        "waveform",
        "waveform.circle.fill",
        "wifi.slash",
        "wrench.and.screwdriver",
        "xmark",
        "xmark.circle",
    };
    QFont font(symbolFontFamily());
    font.setPixelSize(16);
    const QRawFont raw = QRawFont::fromFont(font);
    // Qt substitutes another font when a family is not found, so this stops the test before the
    // checks below can question the wrong font.
    ASSERT_EQ(raw.familyName(), QStringLiteral("Material Icons"));
    for (const char* name : used) {
        SCOPED_TRACE(name);
        const auto glyph = symbolGlyph(QString::fromLatin1(name));
        ASSERT_TRUE(glyph.has_value());
        EXPECT_TRUE(raw.supportsCharacter(QChar(*glyph)));
    }
    // A symbol added to symbolNames() needs a row in the list above too, and a row entered twice
    // upsets the count.
    EXPECT_EQ(symbolNames().size(), qsizetype(std::size(used)));
}

TEST(SymbolIcon, UnknownNamesHaveNoGlyph) {
    // One letter short of a listed name, yet longer than the listed checkmark.circle: the lookup
    // must match whole names, not prefixes.
    EXPECT_FALSE(symbolGlyph(u"checkmark.circle.fil"));
    EXPECT_FALSE(symbolGlyph(u""));
    EXPECT_EQ(SymbolGlyphs().glyph(QStringLiteral("no.such.symbol")), QString());
}

}  // namespace
