/*
 * Reads date values out of JSON objects and writes dates as text. date() and optionalDate() settle
 * a missing or null value themselves, the first as a failure and the second as an empty optional.
 * A value that is present goes to read(), which applies the caller's strategy and names the key in
 * its errors.
 */
#include "Backend/WireDates.h"

#include "Core/IsoDate.h"

namespace tx::wire {
namespace {

json::Result<QDateTime> read(const QJsonValue& v, QLatin1StringView key, DateStrategy strategy) {
    if (!v.isString()) return tl::unexpected(QStringLiteral("key '%1': expected date string").arg(key));
    const QString text = v.toString();
    if (strategy == DateStrategy::PlainISO8601) {
        if (auto d = parseInternetDate(text, Fraction::Without)) return *d;
        return tl::unexpected(QStringLiteral("key '%1': expected ISO-8601 date without fractional seconds").arg(key));
    }
    if (auto d = parseInternetDate(text, Fraction::Either)) return *d;
    return tl::unexpected(QStringLiteral("key '%1': Unparseable ISO-8601 date: %2").arg(key, text));
}

}  // namespace

json::Result<QDateTime> date(const QJsonObject& o, QLatin1StringView key, DateStrategy strategy) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return tl::unexpected(json::missing(key, QLatin1StringView("date")));
    return read(v, key, strategy);
}

json::Result<std::optional<QDateTime>> optionalDate(const QJsonObject& o, QLatin1StringView key, DateStrategy strategy) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return std::optional<QDateTime>{};
    // map() wraps only a success; a failure passes through, so a malformed optional date is an
    // error and not an absent one.
    return read(v, key, strategy).map([](QDateTime d) { return std::optional(std::move(d)); });
}

QString encodeDate(const QDateTime& date) { return formatInternetDate(date, Fraction::Without); }

}  // namespace tx::wire
