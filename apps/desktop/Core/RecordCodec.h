/*
 * Turns record structs into JSON objects and back, driven by the tuple that a record's static
 * fields() returns. decodeRecord and encodeRecord unpack that tuple and run one field function per
 * entry, which picks a ValueCodec by the member's type with std::optional stripped off. Codecs for
 * nested records and record lists call back into the same two functions. A codec reports a plain
 * type mismatch as an empty reason, and decodeField, which knows the key, puts it into words; a
 * non-empty reason comes from deeper down and gets the key put in front.
 */
#pragma once

#include "Core/IsoDate.h"
#include "Core/Json.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cmath>
#include <optional>
#include <tuple>
#include <type_traits>

namespace tx {

// Records describe their wire form as a tuple of (key, member) pairs in
// declared order; one generic reader and writer serve every record, so the
// strictness rules live in one place. A date member says whether its text
// carries fractional seconds (whole seconds unless told otherwise).
template <typename R, typename M>
struct RecordField {
    QLatin1StringView key;
    M R::*member;
    Fraction dates = Fraction::Without;
};

// The record and member types are deduced from the member pointer. `key` is kept as a view without
// a copy, so it must outlive the field, as a string literal does.
template <typename R, typename M>
constexpr RecordField<R, M> field(const char* key, M R::*member) {
    return {QLatin1StringView(key), member};
}

// The three envelope fields every live record carries.
template <typename R>
constexpr auto envelopeFields() {
    // `timestamp` goes through field(), so as a date it follows the whole-second default and a
    // text with a fraction fails. The result is a tuple, which std::tuple_cat can join with a
    // record's own fields.
    return std::tuple(field("type", &R::type), field("version", &R::version), field("timestamp", &R::timestamp));
}

// A type qualifies by having a static fields() callable without arguments. That alone gives it a
// codec, both for itself and for a QList of it.
template <typename T>
concept LiveRecord = requires {
    T::fields();
};

// Left undefined, so a member type without a specialization stops the build. A specialization
// supplies `name` for failure texts, `read`, and a `write` that returns nullopt when the value has
// no JSON form.
template <typename T>
struct ValueCodec;

namespace detail {

template <typename T>
struct IsOptional : std::false_type {
    using Inner = T;  // the value type a field holds, optional or not
};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {
    using Inner = T;
};

inline QString keyReason(QLatin1StringView key, const QString& what) { return QStringLiteral("key '%1': %2").arg(key, what); }

}  // namespace detail

template <>
struct ValueCodec<QString> {
    static constexpr QLatin1StringView name{"string"};
    static json::Result<QString> read(const QJsonValue& v) {
        if (!v.isString()) return tl::unexpected(QString());
        return v.toString();
    }
    static std::optional<QJsonValue> write(const QString& s) { return QJsonValue(s); }
};

template <>
struct ValueCodec<qint64> {
    static constexpr QLatin1StringView name{"integer"};
    static json::Result<qint64> read(const QJsonValue& v) {
        if (auto i = json::toInteger(v)) return *i;
        return tl::unexpected(QString());
    }
    static std::optional<QJsonValue> write(qint64 i) { return QJsonValue(i); }
};

template <>
struct ValueCodec<double> {
    static constexpr QLatin1StringView name{"number"};
    static json::Result<double> read(const QJsonValue& v) {
        if (!v.isDouble() || !std::isfinite(v.toDouble())) return tl::unexpected(QString());
        return v.toDouble();
    }
    static std::optional<QJsonValue> write(double d) {
        // JSON has no NaN or infinity, and Qt would write them as null, which the reader treats as
        // an absent value.
        if (!std::isfinite(d)) return std::nullopt;
        return QJsonValue(d);
    }
};

template <>
struct ValueCodec<bool> {
    static constexpr QLatin1StringView name{"bool"};
    static json::Result<bool> read(const QJsonValue& v) {
        if (!v.isBool()) return tl::unexpected(QString());
        return v.toBool();
    }
    static std::optional<QJsonValue> write(bool b) { return QJsonValue(b); }
};

// Dates are internet date-times read with the field's fraction rule; written
// ones are UTC with Z, with milliseconds only where the field requires them.
template <>
struct ValueCodec<QDateTime> {
    static constexpr QLatin1StringView name{"internet date-time"};
    static json::Result<QDateTime> read(const QJsonValue& v, Fraction fraction = Fraction::Without) {
        if (!v.isString()) return tl::unexpected(QString());
        if (auto date = parseInternetDate(v.toString(), fraction)) return *date;
        return tl::unexpected(QString());
    }
    static std::optional<QJsonValue> write(const QDateTime& d, Fraction fraction = Fraction::Without) {
        // Either has no single written form and falls to whole seconds, so a date read under
        // Either with ".250" loses it when written back.
        return QJsonValue(formatInternetDate(d, fraction == Fraction::With ? Fraction::With : Fraction::Without));
    }
};

// A date field with its own fraction rule.
template <typename R, typename M>
requires std::is_same_v<M, QDateTime> || std::is_same_v<M, std::optional<QDateTime>>
constexpr RecordField<R, M> dateField(const char* key, M R::*member, Fraction dates) {
    // The requires clause keeps a fraction rule off members that are not dates, where decodeField
    // would ignore it.
    return {QLatin1StringView(key), member, dates};
}

template <>
struct ValueCodec<QStringList> {
    static constexpr QLatin1StringView name{"array of strings"};
    static json::Result<QStringList> read(const QJsonValue& v) {
        if (!v.isArray()) return tl::unexpected(QString());
        const QJsonArray array = v.toArray();
        QStringList out;
        out.reserve(array.size());
        for (const QJsonValue& element : array) {
            // One element of another type, null included, fails the whole list. The empty reason
            // means the failure names the key but not the index.
            if (!element.isString()) return tl::unexpected(QString());
            out.append(element.toString());
        }
        return out;
    }
    static std::optional<QJsonValue> write(const QStringList& list) { return QJsonValue(QJsonArray::fromStringList(list)); }
};

// Declared ahead because the record codecs below call them, while their definitions need those
// codecs in turn.
template <LiveRecord R>
json::Result<R> decodeRecord(const QJsonObject& object);
template <LiveRecord R>
json::Result<QJsonObject> encodeRecord(const R& record);

template <LiveRecord R>
struct ValueCodec<R> {
    static constexpr QLatin1StringView name{"object"};
    static json::Result<R> read(const QJsonValue& v) {
        if (!v.isObject()) return tl::unexpected(QString());
        return decodeRecord<R>(v.toObject());
    }
    static std::optional<QJsonValue> write(const R& r) {
        auto object = encodeRecord(r);
        // Only an optional can be returned, so the inner reason stops here and the outer failure
        // names the field that holds the record, not the one inside it.
        if (!object) return std::nullopt;
        return QJsonValue(*object);
    }
};

template <LiveRecord R>
struct ValueCodec<QList<R>> {
    static constexpr QLatin1StringView name{"array of objects"};
    static json::Result<QList<R>> read(const QJsonValue& v) {
        if (!v.isArray()) return tl::unexpected(QString());
        const QJsonArray array = v.toArray();
        QList<R> out;
        out.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            auto element = ValueCodec<R>::read(array.at(i));
            if (!element) {
                // An element that is no object arrives with an empty reason. It must be worded
                // here, since the index makes the text non-empty and readFailure then adds no type
                // name.
                const QString inner = element.error().isEmpty() ? QStringLiteral("expected object") : element.error();
                // Reasons grow outward into a path: "key 'id': missing string" becomes "[2]: key
                // 'id': missing string" here, and readFailure makes it "key 'items': [2]: key
                // 'id': missing string".
                return tl::unexpected(QStringLiteral("[%1]: %2").arg(i).arg(inner));
            }
            out.append(std::move(*element));
        }
        return out;
    }
    static std::optional<QJsonValue> write(const QList<R>& list) {
        QJsonArray array;
        for (const R& r : list) {
            auto v = ValueCodec<R>::write(r);
            if (!v) return std::nullopt;
            array.append(*v);
        }
        return QJsonValue(array);
    }
};

namespace detail {

template <typename Codec>
QString readFailure(QLatin1StringView key, const QString& inner) {
    return keyReason(key, inner.isEmpty() ? QStringLiteral("expected %1").arg(Codec::name) : inner);
}

template <typename R, typename M>
bool decodeField(const QJsonObject& object, const RecordField<R, M>& f, R& record, QString& reason) {
    using Codec = ValueCodec<typename IsOptional<M>::Inner>;
    const QJsonValue v = object.value(f.key);
    if (v.isUndefined() || v.isNull()) {
        // The branch is chosen at compile time because assigning nullopt would not compile for a
        // plain member.
        if constexpr (IsOptional<M>::value) {
            record.*(f.member) = std::nullopt;
            return true;
        } else {
            reason = keyReason(f.key, QStringLiteral("missing %1").arg(Codec::name));
            return false;
        }
    }
    // Only the date codec's `read` takes a fraction rule, so the two calls must be separated at
    // compile time; the lambda lets either result initialize `value`.
    auto value = [&] {
        if constexpr (std::is_same_v<typename IsOptional<M>::Inner, QDateTime>)
            return Codec::read(v, f.dates);
        else
            return Codec::read(v);
    }();
    if (!value) {
        reason = readFailure<Codec>(f.key, value.error());
        return false;
    }
    record.*(f.member) = std::move(*value);
    return true;
}

template <typename R, typename M>
bool encodeField(QJsonObject& object, const RecordField<R, M>& f, const R& record, QString& reason) {
    using Inner = typename IsOptional<M>::Inner;
    const M& member = record.*(f.member);
    const auto write = [&f](const Inner& value) {
        if constexpr (std::is_same_v<Inner, QDateTime>)
            return ValueCodec<Inner>::write(value, f.dates);
        else
            return ValueCodec<Inner>::write(value);
    };
    std::optional<QJsonValue> v;
    if constexpr (IsOptional<M>::value) {
        if (!member) return true;  // absent optionals are left out, never written as null
        v = write(*member);
    } else {
        v = write(member);
    }
    // Reached through a non-finite number, held directly or somewhere inside a nested record or
    // list.
    if (!v) {
        reason = keyReason(f.key, QStringLiteral("value cannot be written as JSON"));
        return false;
    }
    // insert() replaces an existing entry, so if fields() names a key twice the later member wins.
    object.insert(f.key, *v);
    return true;
}

}  // namespace detail

// Reads the record's fields in declared order; the first failure ends decoding.
template <LiveRecord R>
json::Result<R> decodeRecord(const QJsonObject& object) {
    R record{};
    QString reason;
    // The && fold runs left to right and stops at the first false, so `reason` belongs to the
    // first failing field. Keys in `object` that no field names are not looked at and cause no
    // failure.
    const bool ok = std::apply(
        [&](const auto&... fields) { return (detail::decodeField(object, fields, record, reason) && ...); }, R::fields());
    if (!ok) return tl::unexpected(reason);
    return record;
}

// Writes every required field and each optional field that holds a value.
template <LiveRecord R>
json::Result<QJsonObject> encodeRecord(const R& record) {
    QJsonObject object;
    QString reason;
    const bool ok = std::apply(
        [&](const auto&... fields) { return (detail::encodeField(object, fields, record, reason) && ...); }, R::fields());
    // A failure part-way leaves `object` half filled, but then only the reason is returned.
    if (!ok) return tl::unexpected(reason);
    return object;
}

}  // namespace tx
