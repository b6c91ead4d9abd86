/*
 * Writes UUIDs as text without braces and parses them back under a strict check of their shape.
 */
#include "Uuid.h"

namespace tx {

QString uuidUpper(const QUuid& uuid) { return uuid.toString(QUuid::WithoutBraces).toUpper(); }

QString uuidLower(const QUuid& uuid) { return uuid.toString(QUuid::WithoutBraces).toLower(); }

std::optional<QUuid> parseUuid(QStringView text) {
    if (text.size() != 36) return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != u'-' : !(c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return std::nullopt;
    }
    const QUuid uuid = QUuid::fromString(text);
    // A failed parse also gives the null UUID, so null counts as a result only when the text
    // spells it out.
    if (uuid.isNull() && text != u"00000000-0000-0000-0000-000000000000") return std::nullopt;
    return uuid;
}

}  // namespace tx
