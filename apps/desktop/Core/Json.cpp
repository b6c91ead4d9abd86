/*
 * Reads typed fields out of JSON objects through two templates, one for fields that must be there
 * and one for fields that may be absent. A public reader hands its template the key, a type name
 * for the failure text and a small function that returns nullopt for a value of the wrong type.
 * The templates settle absent and null values before calling that function, so a nullopt from it
 * can only mean a mistyped value.
 */
#include "Json.h"

#include "Uuid.h"

#include <QJsonDocument>

#include <cmath>

namespace tx::json {
namespace {

Reason typeError(QLatin1StringView key, QLatin1StringView expected) {
    // Both values go in through one arg() call, so a key that itself contains "%2" is not
    // substituted a second time.
    return QStringLiteral("key '%1': expected %2").arg(key, expected);
}

template <typename T, typename Read>
Result<T> required(const QJsonObject& o, QLatin1StringView key, QLatin1StringView expected, Read read) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return tl::unexpected(missing(key, expected));
    std::optional<T> value = read(v);
    if (!value) return tl::unexpected(typeError(key, expected));
    return *value;
}

// Success has two forms here: an empty optional for absent or null, and a filled one for a value
// that was read. Passing on the nullopt from `read` as a success would make a mistyped field look
// absent.
template <typename T, typename Read>
Result<std::optional<T>> optional(const QJsonObject& o, QLatin1StringView key, QLatin1StringView expected, Read read) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return std::optional<T>{};
    std::optional<T> value = read(v);
    if (!value) return tl::unexpected(typeError(key, expected));
    return value;
}

std::optional<QString> readString(const QJsonValue& v) { return v.isString() ? std::optional(v.toString()) : std::nullopt; }
std::optional<bool> readBool(const QJsonValue& v) { return v.isBool() ? std::optional(v.toBool()) : std::nullopt; }
// isDouble() holds for whole JSON numbers too, so 3 is read as 3.0.
std::optional<double> readNumber(const QJsonValue& v) {
    return v.isDouble() && std::isfinite(v.toDouble()) ? std::optional(v.toDouble()) : std::nullopt;
}
std::optional<QJsonObject> readObject(const QJsonValue& v) { return v.isObject() ? std::optional(v.toObject()) : std::nullopt; }
std::optional<QJsonArray> readArray(const QJsonValue& v) { return v.isArray() ? std::optional(v.toArray()) : std::nullopt; }
// A string that parseUuid refuses ends with the same reason as a number would: "expected uuid".
std::optional<QUuid> readUuid(const QJsonValue& v) { return v.isString() ? parseUuid(v.toString()) : std::nullopt; }

constexpr QLatin1StringView kString("string");
constexpr QLatin1StringView kBool("bool");
constexpr QLatin1StringView kInteger("integer");
constexpr QLatin1StringView kNumber("number");
constexpr QLatin1StringView kObject("object");
constexpr QLatin1StringView kArray("array");
constexpr QLatin1StringView kUuid("uuid");

}  // namespace

Reason missing(QLatin1StringView key, QLatin1StringView expected) {
    return QStringLiteral("key '%1': missing %2").arg(key, expected);
}

std::optional<qint64> toInteger(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    // Integers are kept exactly (no trip through a double); a fractional or
    // out-of-range number yields the fallback, so two fallbacks that differ
    // tell a real value from a refusal.
    const qint64 a = value.toInteger(0);
    // 7 gives 7 and 7 and is kept; 2.5 gives 0 and 1 and is refused. A real 0 gives 0 twice, which
    // a single fallback of 0 could not tell from a refusal.
    const qint64 b = value.toInteger(1);
    if (a != b) return std::nullopt;
    return a;
}

Result<QJsonObject> parseObject(const QByteArray& data) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    // The parser's own message and offset are dropped, which keeps the reason a fixed text.
    // Well-formed JSON with another top level, such as [], passes this test and fails the next
    // one.
    if (error.error != QJsonParseError::NoError) return tl::unexpected(QStringLiteral("invalid JSON"));
    if (!doc.isObject()) return tl::unexpected(QStringLiteral("expected object"));
    return doc.object();
}

Result<QJsonArray> parseArray(const QByteArray& data) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) return tl::unexpected(QStringLiteral("invalid JSON"));
    if (!doc.isArray()) return tl::unexpected(QStringLiteral("expected array"));
    return doc.array();
}

// The value type appears only in the template's return type, so it cannot be deduced and each of
// these wrappers has to name it.
Result<QString> string(const QJsonObject& o, QLatin1StringView key) { return required<QString>(o, key, kString, readString); }
Result<std::optional<QString>> optionalString(const QJsonObject& o, QLatin1StringView key) {
    return optional<QString>(o, key, kString, readString);
}
Result<bool> boolean(const QJsonObject& o, QLatin1StringView key) { return required<bool>(o, key, kBool, readBool); }
Result<qint64> integer(const QJsonObject& o, QLatin1StringView key) { return required<qint64>(o, key, kInteger, toInteger); }
Result<std::optional<qint64>> optionalInteger(const QJsonObject& o, QLatin1StringView key) {
    return optional<qint64>(o, key, kInteger, toInteger);
}
Result<double> number(const QJsonObject& o, QLatin1StringView key) { return required<double>(o, key, kNumber, readNumber); }
Result<std::optional<double>> optionalNumber(const QJsonObject& o, QLatin1StringView key) {
    return optional<double>(o, key, kNumber, readNumber);
}
Result<QJsonObject> object(const QJsonObject& o, QLatin1StringView key) {
    return required<QJsonObject>(o, key, kObject, readObject);
}
Result<std::optional<QJsonObject>> optionalObject(const QJsonObject& o, QLatin1StringView key) {
    return optional<QJsonObject>(o, key, kObject, readObject);
}
Result<QJsonArray> array(const QJsonObject& o, QLatin1StringView key) { return required<QJsonArray>(o, key, kArray, readArray); }
Result<std::optional<QJsonArray>> optionalArray(const QJsonObject& o, QLatin1StringView key) {
    return optional<QJsonArray>(o, key, kArray, readArray);
}
Result<QUuid> uuid(const QJsonObject& o, QLatin1StringView key) { return required<QUuid>(o, key, kUuid, readUuid); }
Result<std::optional<QUuid>> optionalUuid(const QJsonObject& o, QLatin1StringView key) {
    return optional<QUuid>(o, key, kUuid, readUuid);
}

// QJsonObject keeps its keys sorted, so the order in which they were inserted does not show in the
// bytes.
QByteArray compact(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

}  // namespace tx::json
