/*
 * Maps symbol names to glyphs of the icon font through a constant table sorted by name. A lookup
 * is a binary search for an exact match, so the order of the table is part of its correctness and
 * is checked at compile time. The free functions serve C++ code, and SymbolGlyphs wraps them for
 * QML, where an optional without a value becomes an empty string. A name from here draws properly
 * only in the family that symbolFontFamily() returns.
 */
#include "Design/SymbolTable.h"

#include "Design/BundledFontRegistrar.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tx::design {

namespace {

// One row of the table. Names must be unique, but glyphs need not be: "waveform" and
// "waveform.circle.fill" share one, so a glyph can't be turned back into a name.
struct SymbolEntry {
    // Kept to Latin-1, because symbolGlyph() compares its bytes with a Latin-1 key and
    // symbolNames() decodes it as Latin-1.
    const char* name;
    // A single UTF-16 unit, which lets glyph() build its text from one QChar. A code point above
    // 0xffff would not compile in the braces of a table row.
    char16_t glyph;  // Material Icons code point (its ligature name in the comment)
};

// Sorted by name for the binary search.
constexpr std::array symbols{
    SymbolEntry{"arrow.down", 0xe5db},                                // arrow_downward
    SymbolEntry{"arrow.down.circle", 0xf181},                         // arrow_circle_down
    SymbolEntry{"arrow.down.to.line", 0xf090},                        // download
    SymbolEntry{"arrow.triangle.2.circlepath", 0xe627},               // sync
    SymbolEntry{"arrow.uturn.left.circle", 0xe166},                   // undo
    SymbolEntry{"calendar", 0xe935},                                  // calendar_today
    SymbolEntry{"calendar.badge.checkmark", 0xe614},                  // event_available
    SymbolEntry{"calendar.badge.exclamationmark", 0xe615},            // event_busy
    SymbolEntry{"calendar.badge.plus", 0xe742},                       // edit_calendar
    SymbolEntry{"checkmark", 0xe5ca},                                 // check
    SymbolEntry{"checkmark.circle", 0xe92d},                          // check_circle_outline
    SymbolEntry{"checkmark.circle.fill", 0xe86c},                     // check_circle
    SymbolEntry{"checkmark.seal.fill", 0xef76},                       // verified
    SymbolEntry{"checkmark.shield.fill", 0xe8e8},                     // verified_user
    SymbolEntry{"chevron.down", 0xe5cf},                              // expand_more
    SymbolEntry{"chevron.left", 0xe5cb},                              // chevron_left
    SymbolEntry{"chevron.right", 0xe5cc},                             // chevron_right
    SymbolEntry{"chevron.up.chevron.down", 0xe5d7},                   // unfold_more
    SymbolEntry{"clock.arrow.circlepath", 0xe889},                    // history
    SymbolEntry{"creditcard", 0xe870},                                // credit_card
    SymbolEntry{"doc.text", 0xe873},                                  // description
    SymbolEntry{"ellipsis", 0xe5d3},                                  // more_horiz
    SymbolEntry{"envelope", 0xe0e1},                                  // mail_outline
    SymbolEntry{"exclamationmark.circle", 0xe001},                    // error_outline
    SymbolEntry{"exclamationmark.triangle", 0xf083},                  // warning_amber
    SymbolEntry{"exclamationmark.triangle.fill", 0xe002},             // warning
    SymbolEntry{"gearshape", 0xe8b8},                                 // settings
    SymbolEntry{"hourglass", 0xe88b},                                 // hourglass_empty
    SymbolEntry{"lock", 0xe897},                                      // lock
    SymbolEntry{"lock.shield.fill", 0xe32a},                          // security
    SymbolEntry{"macwindow", 0xe069},                                 // web_asset
    SymbolEntry{"mic", 0xe029},                                       // mic
    SymbolEntry{"mic.slash", 0xe02b},                                 // mic_off
    SymbolEntry{"minus", 0xe15b},                                     // remove
    SymbolEntry{"pause.fill", 0xe034},                                // pause
    SymbolEntry{"person.2.slash", 0xe747},                            // group_off
    SymbolEntry{"person.crop.circle", 0xe853},                        // account_circle
    SymbolEntry{"person.crop.circle.badge.exclamationmark", 0xe510},  // person_off
    SymbolEntry{"person.crop.circle.badge.xmark", 0xef66},            // person_remove
    SymbolEntry{"phone.fill", 0xe0b0},                                // call
    SymbolEntry{"play.fill", 0xe037},                                 // play_arrow
    SymbolEntry{"questionmark", 0xeb8b},                              // question_mark
    SymbolEntry{"quote.bubble.fill", 0xe244},                         // format_quote
    SymbolEntry{"rectangle.inset.filled.and.person.filled", 0xeaf0},  // co_present
    SymbolEntry{"rectangle.portrait.and.arrow.right", 0xe9ba},        // logout
    SymbolEntry{"scope", 0xe1b3},                                     // gps_fixed
    SymbolEntry{"sparkles", 0xe65f},                                  // auto_awesome
    SymbolEntry{"speaker.wave.2", 0xe050},                            // volume_up
    SymbolEntry{"timer", 0xe425},                                     // timer
    SymbolEntry{"waveform", 0xe1b8},                                  // graphic_eq
    SymbolEntry{"waveform.circle.fill", 0xe1b8},                      // graphic_eq
    SymbolEntry{"wifi.slash", 0xe648},                                // wifi_off
    SymbolEntry{"wrench.and.screwdriver", 0xf10b},                    // handyman
    SymbolEntry{"xmark", 0xe5cd},                                     // close
    SymbolEntry{"xmark.circle", 0xe888},                              // highlight_off
};

// Compares each name with the one before it, byte by byte as symbolGlyph() does. A name sorts
// before its own extensions: "checkmark.circle" comes before "checkmark.circle.fill".
constexpr bool sortedByName() {
    for (std::size_t i = 1; i < symbols.size(); ++i) {
        // Strictly less, so a duplicate name fails as well as one out of order.
        if (!(std::string_view(symbols[i - 1].name) < std::string_view(symbols[i].name))) return false;
    }
    return true;
}
// A new row in the wrong place stops the build here; at run time it could make the binary search
// miss names that are in the table.
static_assert(sortedByName());

}  // namespace

// Matches the whole name, case included; an empty or unknown name gives nullopt.
std::optional<char16_t> symbolGlyph(QStringView name) {
    // Held in a local because the string views below point into its bytes.
    const QByteArray key = name.toLatin1();
    // Finds the first entry whose name is not less than the wanted one, which is not yet a match:
    // "lock.fill" is not in the table and lands on "lock.shield.fill".
    const auto it = std::lower_bound(symbols.begin(), symbols.end(), std::string_view(key.constData(), key.size()),
                                     [](const SymbolEntry& entry, std::string_view wanted) { return entry.name < wanted; });
    // The end test must come first, since a name sorting after "xmark.circle" leaves no entry to
    // read. The comparison then rejects a mere neighbour, such as the one found for "lock.fill".
    if (it == symbols.end() || std::string_view(it->name) != std::string_view(key.constData(), key.size())) return std::nullopt;
    return it->glyph;
}

// Builds a new list on each call, in the table's sorted order.
QStringList symbolNames() {
    QStringList names;
    for (const auto& entry : symbols) names.append(QString::fromLatin1(entry.name));
    return names;
}

QString symbolFontFamily() {
    // Called before the family name is handed out, so that whoever builds a font from that name
    // does so after the registrar has run. The name returned doesn't depend on the outcome.
    BundledFontRegistrar::registered();
    return QStringLiteral("Material Icons");
}

QString SymbolGlyphs::fontFamily() const { return symbolFontFamily(); }

QString SymbolGlyphs::glyph(const QString& name) const {
    const auto glyph = symbolGlyph(name);
    // Tests whether there is a value, not what the glyph is, and gives a null QString for an
    // unknown name.
    return glyph ? QString(QChar(*glyph)) : QString();
}

}  // namespace tx::design
