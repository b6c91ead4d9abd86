#pragma once

#include "Core/RecordCodec.h"

#include <QHashFunctions>
#include <QMap>

#include <cstddef>
#include <variant>

namespace tx {

// Wire names of every live message, both directions, in alphabetical order.
enum class WSEventType {
    AudioChunk,
    AudioQueuePressure,
    CallAutoEndCleared,
    CallAutoEndWarning,
    CallEnded,
    CallMetrics,
    CardField,
    CardPhrasePreview,
    CardUpdate,
    ChipUpdate,
    ClientEvent,
    ClientHeartbeat,
    CustomerAudioStarved,
    DiscoveryTick,
    Error,
    GuidanceUpdate,
    InterventionRelease,
    InterventionUpdate,
    ObjectionCandidate,
    ObjectionFire,
    PhaseTransition,
    SignalCandidate,
    SignalFire,
    TranscriptDelta,
};
inline constexpr int kWSEventTypeCount = 24;

QLatin1StringView rawValue(WSEventType type);
// Exact, case-sensitive match of a wire name; no trimming.
std::optional<WSEventType> wsEventTypeFromRawValue(QStringView raw);

inline size_t qHash(WSEventType type, size_t seed = 0) noexcept { return ::qHash(static_cast<int>(type), seed); }

// One JSON scalar: the value type of client-event payloads.
struct JSONValue {
    std::variant<QString, qint64, double, bool, std::nullptr_t> value;

    bool operator==(const JSONValue&) const = default;

    // Boolean, then exact integer, then other number, then string, then null.
    static json::Result<JSONValue> decode(const QJsonValue& v);
    // None for a double that is not finite.
    std::optional<QJsonValue> encode() const;
};

using JSONPayload = QMap<QString, JSONValue>;

template <>
struct ValueCodec<JSONPayload> {
    static constexpr QLatin1StringView name{"object of scalars"};
    static json::Result<JSONPayload> read(const QJsonValue& v);
    static std::optional<QJsonValue> write(const JSONPayload& payload);
};

// "audio.chunk": one chunk of one channel's PCM, Base64 in "payload".
struct AudioChunk {
    QString type;
    qint64 version = 0;
    QDateTime timestamp;
    QString channel;
    QString payload;
    qint64 sequence = 0;
    std::optional<QString> traceparent;

    bool operator==(const AudioChunk&) const = default;
    static constexpr auto fields() {
        using R = AudioChunk;
        return std::tuple_cat(envelopeFields<R>(),
                              std::tuple(field("channel", &R::channel), field("payload", &R::payload),
                                         field("sequence", &R::sequence), field("traceparent", &R::traceparent)));
    }
};

// "client.heartbeat": the envelope alone.
struct ClientHeartbeat {
    QString type;
    qint64 version = 0;
    QDateTime timestamp;

    bool operator==(const ClientHeartbeat&) const = default;
    static constexpr auto fields() { return envelopeFields<ClientHeartbeat>(); }
};

// "client.event": an action of the representative; "payload" is always written, {} when empty.
struct ClientEvent {
    QString type;
    qint64 version = 0;
    QDateTime timestamp;
    QString action;
    JSONPayload payload;

    bool operator==(const ClientEvent&) const = default;
    static constexpr auto fields() {
        using R = ClientEvent;
        return std::tuple_cat(envelopeFields<R>(), std::tuple(field("action", &R::action), field("payload", &R::payload)));
    }
};

}  // namespace tx
