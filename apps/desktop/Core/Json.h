#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <tl/expected.hpp>

#include <optional>

namespace tx::json {

// Strict field readers for wire types. A failure carries a short reason that
// names the key and the expected type, never the value (values may hold what
// a customer said or a secret).
using Reason = QString;
template <typename T>
using Result = tl::expected<T, Reason>;

Reason missing(QLatin1StringView key, QLatin1StringView expected);

// Parses a whole document that must be a JSON object.
Result<QJsonObject> parseObject(const QByteArray& data);
Result<QJsonArray> parseArray(const QByteArray& data);

// Required: absent, null or mistyped fail. Optional: absent or null give
// nullopt, a mistyped present value fails.
Result<QString> string(const QJsonObject& o, QLatin1StringView key);
Result<std::optional<QString>> optionalString(const QJsonObject& o, QLatin1StringView key);
Result<bool> boolean(const QJsonObject& o, QLatin1StringView key);
// Integers must be whole, finite and inside the 64-bit range.
Result<qint64> integer(const QJsonObject& o, QLatin1StringView key);
Result<std::optional<qint64>> optionalInteger(const QJsonObject& o, QLatin1StringView key);
Result<double> number(const QJsonObject& o, QLatin1StringView key);
Result<std::optional<double>> optionalNumber(const QJsonObject& o, QLatin1StringView key);
Result<QJsonObject> object(const QJsonObject& o, QLatin1StringView key);
Result<std::optional<QJsonObject>> optionalObject(const QJsonObject& o, QLatin1StringView key);
Result<QJsonArray> array(const QJsonObject& o, QLatin1StringView key);
Result<std::optional<QJsonArray>> optionalArray(const QJsonObject& o, QLatin1StringView key);
Result<QUuid> uuid(const QJsonObject& o, QLatin1StringView key);
Result<std::optional<QUuid>> optionalUuid(const QJsonObject& o, QLatin1StringView key);

// Exact signed 64-bit integer of a JSON number (3 and 3.0 alike); nullopt when
// fractional, non-finite or out of range.
std::optional<qint64> toInteger(const QJsonValue& value);

// Reads every element of an array with `read`, failing on the first bad one.
template <typename T, typename F>
Result<QList<T>> list(const QJsonArray& array, QLatin1StringView key, F&& read) {
    QList<T> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        Result<T> element = read(array.at(i));
        if (!element) return tl::unexpected(QStringLiteral("%1[%2]: %3").arg(key).arg(i).arg(element.error()));
        out.append(std::move(*element));
    }
    return out;
}

// Element reader for arrays of objects decoded with `decode(const QJsonObject&)`.
template <typename T, typename F>
Result<QList<T>> objectList(const QJsonArray& array, QLatin1StringView key, F&& decode) {
    return list<T>(array, key, [&](const QJsonValue& v) -> Result<T> {
        if (!v.isObject()) return tl::unexpected(QStringLiteral("expected object"));
        return decode(v.toObject());
    });
}

QByteArray compact(const QJsonObject& object);

}  // namespace tx::json
