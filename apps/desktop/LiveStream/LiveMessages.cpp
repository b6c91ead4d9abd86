/*
 * Maps live message types to their wire names and back, and turns JSON scalars and flat JSON
 * objects into typed values and back. Both name directions rest on one array indexed by the enum
 * value. Payload reading and writing go entry by entry through JSONValue, and one bad entry fails
 * the whole payload.
 */
#include "LiveMessages.h"

#include <QHash>

#include <array>

namespace tx {
namespace {

// Indexed by the enum value, so the order must match WSEventType exactly. A new type needs its
// name at the same position and a higher kWSEventTypeCount; a list that is too short still
// compiles and leaves null pointers at the end.
constexpr std::array<const char*, kWSEventTypeCount> kWireNames = {
    "audio.chunk",
    "audio.queue_pressure",
    "call.auto_end_cleared",
    "call.auto_end_warning",
    "call.ended",
    "call.metrics",
    "card.field",
    "card.phrase_preview",
    "card.update",
    "chip.update",
    "client.event",
    "client.heartbeat",
    "customer.audio_starved",
    "discovery.tick",
    "error",
    "guidance.update",
    "intervention.release",
    "intervention.update",
    "objection.candidate",
    "objection.fire",
    "phase.transition",
    "signal.candidate",
    "signal.fire",
    "transcript.delta",
};

// Built from kWireNames on first use, so the reverse lookup cannot drift from rawValue().
// Initialization of a function-local static is thread-safe.
const QHash<QString, WSEventType>& typesByName() {
    static const QHash<QString, WSEventType> table = [] {
        QHash<QString, WSEventType> t;
        for (int i = 0; i < kWSEventTypeCount; ++i) t.insert(QString::fromLatin1(kWireNames[i]), WSEventType(i));
        return t;
    }();
    return table;
}

}  // namespace

QLatin1StringView rawValue(WSEventType type) { return QLatin1StringView(kWireNames[static_cast<int>(type)]); }

std::optional<WSEventType> wsEventTypeFromRawValue(QStringView raw) {
    const auto& table = typesByName();
    auto it = table.constFind(raw.toString());
    if (it == table.constEnd()) return std::nullopt;
    return *it;
}

json::Result<JSONValue> JSONValue::decode(const QJsonValue& v) {
    if (v.isBool()) return JSONValue{v.toBool()};
    // Has to come before the isDouble() test, which is true for every JSON number: 3 becomes a
    // qint64, while 2.5 falls through to double.
    if (auto i = json::toInteger(v)) return JSONValue{*i};
    if (v.isDouble()) return JSONValue{v.toDouble()};
    if (v.isString()) return JSONValue{v.toString()};
    if (v.isNull()) return JSONValue{nullptr};
    // Arrays, objects and undefined values end here.
    return tl::unexpected(QStringLiteral("Unsupported JSON value"));
}

std::optional<QJsonValue> JSONValue::encode() const {
    return std::visit(
        [](const auto& payload) -> std::optional<QJsonValue> {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                return QJsonValue(QJsonValue::Null);
            } else if constexpr (std::is_same_v<T, double>) {
                return ValueCodec<double>::write(payload);
            } else {
                return QJsonValue(payload);
            }
        },
        value);
}

json::Result<JSONPayload> ValueCodec<JSONPayload>::read(const QJsonValue& v) {
    if (!v.isObject()) return tl::unexpected(QString());
    const QJsonObject object = v.toObject();
    JSONPayload out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        auto value = JSONValue::decode(it.value());
        // Nothing partial is returned: {"a": 1, "b": [2]} fails because of "b", although "a" was
        // already decoded.
        if (!value) return tl::unexpected(value.error());
        out.insert(it.key(), std::move(*value));
    }
    return out;
}

std::optional<QJsonValue> ValueCodec<JSONPayload>::write(const JSONPayload& payload) {
    QJsonObject object;
    for (auto it = payload.begin(); it != payload.end(); ++it) {
        auto value = it.value().encode();
        // A value without a JSON form, such as a NaN, voids the whole object instead of being left
        // out unnoticed.
        if (!value) return std::nullopt;
        object.insert(it.key(), *value);
    }
    return QJsonValue(object);
}

}  // namespace tx
