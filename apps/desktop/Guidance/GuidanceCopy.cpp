/*
 * Turns machine keys into English or German display text. Four fixed tables map a key to its text
 * per language, and a lookup that finds nothing falls back to a readable form of the key itself.
 * The static GuidanceCopy functions hold the tables and the exact lookup; the GuidanceCopyTables
 * methods, callable from QML, pair one table with that fallback, so views get a string for unknown
 * keys too.
 */
#include "GuidanceCopy.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace tx {
namespace {

// Rows are key, English, German. The conversion is from UTF-8 because the texts contain umlauts
// and dashes, which a Latin-1 reading would garble. A key listed twice keeps its later row, since
// insert replaces.
GuidanceCopy::Table makeTable(std::initializer_list<std::tuple<const char*, const char*, const char*>> rows) {
    GuidanceCopy::Table table;
    for (const auto& [key, en, de] : rows)
        table.insert(QString::fromUtf8(key),
                     {{GuidanceLanguage::En, QString::fromUtf8(en)}, {GuidanceLanguage::De, QString::fromUtf8(de)}});
    return table;
}

}  // namespace

// Built on the first call and shared afterwards; initialising a function-local static is
// thread-safe, and the returned reference stays valid until the program shuts down.
const GuidanceCopy::Table& GuidanceCopy::directionLabels() {
    static const Table table = makeTable({
        {"explore_pain", "Explore the pain", "Schmerzpunkt vertiefen"},
        {"quantify_impact", "Quantify the impact", "Auswirkung beziffern"},
        {"understand_situation", "Understand their situation", "Situation verstehen"},
        {"clarify_before_advancing", "Clarify before moving on", "Erst klären, dann weiter"},
        {"build_value", "Build the value", "Nutzen aufbauen"},
        {"let_them_speak", "Let them speak", "Ausreden lassen"},
        {"address_concern", "Address the concern", "Bedenken aufgreifen"},
        {"capitalise_on_signal", "Buying signal — act on it", "Kaufsignal — jetzt nutzen"},
        {"move_to_close", "Move toward the close", "Zum Abschluss führen"},
        {"confirm_next_step", "Confirm the next step", "Nächsten Schritt festhalten"},
        {"re_engage", "You may be losing them — re-engage", "Aufmerksamkeit zurückholen"},
        {"wrap_up", "Wrap up", "Gespräch abschließen"},
        {"open_the_call", "Open the call", "Gespräch eröffnen"},
    });
    return table;
}

const GuidanceCopy::Table& GuidanceCopy::statusLabels() {
    static const Table table = makeTable({
        {"on_track", "On track", "Auf Kurs"},
        {"signal", "Signal", "Kaufsignal"},
        {"losing", "Losing them", "Interesse sinkt"},
        {"critical", "Critical", "Kritisch"},
        {"won", "Won", "Gewonnen"},
    });
    return table;
}

const GuidanceCopy::Table& GuidanceCopy::goalStatusLabels() {
    static const Table table = makeTable({
        {"answered", "Answered", "Beantwortet"},
        {"open", "Open", "Offen"},
        {"unavailable", "Not available", "Nicht verfügbar"},
    });
    return table;
}

const GuidanceCopy::Table& GuidanceCopy::interventionKindLabels() {
    static const Table table = makeTable({
        {"concern", "Concern", "Einwand"},
        {"question", "Question", "Frage"},
        {"commit", "Commitment", "Abschluss"},
    });
    return table;
}

// Two lookups, first the key and then the language. Either miss gives nullopt, which leaves the
// fallback to the caller.
std::optional<QString> GuidanceCopy::text(const Table& table, const QString& key, GuidanceLanguage language) {
    const auto entry = table.constFind(key);
    if (entry == table.cend()) return std::nullopt;
    const auto text = entry->constFind(language);
    if (text == entry->cend()) return std::nullopt;
    return *text;
}

// Empty pieces are dropped, so "_re__engage" becomes "Re engage". A key such as "--" leaves no
// pieces and comes back as it is. Letters after the first character keep their case.
QString GuidanceCopy::humanised(const QString& key) {
    static const QRegularExpression separators(QStringLiteral("[_-]"));
    const QStringList pieces = key.split(separators, Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return key;
    QStringList words = pieces;
    words.first() = capitalisedFirstCharacter(words.first());
    return words.join(QLatin1Char(' '));
}

QString capitalisedFirstCharacter(const QString& text) {
    if (text.isEmpty()) return text;
    // A visible character may span several QChars, for instance "e" plus a combining accent or a
    // surrogate pair, so cutting after one QChar could split it.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = graphemes.toNextBoundary();
    const qsizetype firstLength = end > 0 ? end : text.size();
    // Upper-casing can lengthen the text: "ß" becomes "SS". The rest is therefore cut from the
    // original by the original length.
    return text.first(firstLength).toUpper() + text.sliced(firstLength);
}

}  // namespace tx

namespace tx {
namespace {
// The fallback ignores the language: an unlisted "ask_budget" reads "Ask budget" in German as
// well.
QString textOrHumanised(const GuidanceCopy::Table& table, const QString& key, GuidanceLanguage language) {
    return GuidanceCopy::text(table, key, language).value_or(GuidanceCopy::humanised(key));
}
}  // namespace

QString GuidanceCopyTables::directionLabel(const QString& kind, GuidanceLanguage language) const {
    return textOrHumanised(GuidanceCopy::directionLabels(), kind, language);
}
QString GuidanceCopyTables::statusLabel(const QString& status, GuidanceLanguage language) const {
    return textOrHumanised(GuidanceCopy::statusLabels(), status, language);
}
QString GuidanceCopyTables::goalStatusLabel(const QString& status, GuidanceLanguage language) const {
    return textOrHumanised(GuidanceCopy::goalStatusLabels(), status, language);
}
QString GuidanceCopyTables::interventionKindLabel(const QString& kind, GuidanceLanguage language) const {
    return textOrHumanised(GuidanceCopy::interventionKindLabels(), kind, language);
}

}  // namespace tx
