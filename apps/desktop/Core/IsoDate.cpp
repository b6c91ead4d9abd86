/*
 * Converts between internet date-time text and QDateTime. A regular expression fixes the shape, Qt
 * then checks the calendar and clock ranges, and parsed dates are brought to UTC before they are
 * returned. The writer converts to UTC first, so the "Z" it appends as literal text is true.
 */
#include "IsoDate.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace tx {

std::optional<QDateTime> parseInternetDate(QStringView text, Fraction fraction) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(?:([Zz])|([+-])(\d{2}):(\d{2}))\z)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const bool hasFraction = m.hasCaptured(7);
    if ((fraction == Fraction::Without && hasFraction) || (fraction == Fraction::With && !hasFraction)) return std::nullopt;

    const QDate date(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt());
    int msec = 0;
    // Cuts or pads the fraction to milliseconds: "5" becomes 500 and "123456" becomes 123,
    // truncated rather than rounded.
    if (hasFraction) msec = m.capturedView(7).left(3).toString().leftJustified(3, u'0').toInt();
    const QTime time(m.capturedView(4).toInt(), m.capturedView(5).toInt(), m.capturedView(6).toInt(), msec);
    // The pattern only counts digits, so month 13 or second 60 is refused here.
    if (!date.isValid() || !time.isValid()) return std::nullopt;

    int offsetSeconds = 0;
    // Without a Z in group 8 the pattern guarantees a sign, hours and minutes; "-01:30" gives
    // -5400 seconds.
    if (!m.hasCaptured(8)) {
        const int hours = m.capturedView(10).toInt();
        const int minutes = m.capturedView(11).toInt();
        if (hours > 23 || minutes > 59) return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (m.capturedView(9) == u"-" ? -1 : 1);
    }
    QDateTime result(date, time, QTimeZone(offsetSeconds));
    if (!result.isValid()) return std::nullopt;
    return result.toUTC();
}

QString formatInternetDate(const QDateTime& date, Fraction fraction) {
    const QDateTime utc = date.toUTC();
    return fraction == Fraction::With ? utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))
                                      : utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

}  // namespace tx
