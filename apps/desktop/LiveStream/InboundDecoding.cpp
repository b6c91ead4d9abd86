#include "InboundDecoding.h"

#include "Core/Logging.h"

#include <array>

namespace tx {
namespace {

using Decoder = json::Result<WSInboundEvent> (*)(const QJsonObject&);

template <typename R>
json::Result<WSInboundEvent> decodeAs(const QJsonObject& object) {
    auto record = decodeRecord<R>(object);
    if (!record) return tl::unexpected(record.error());
    return WSInboundEvent(std::in_place_type<R>, std::move(*record));
}

// Indexed by WSEventType; the two names the client only sends have no decoder.
const std::array<Decoder, kWSEventTypeCount>& inboundDecoders() {
    static const std::array<Decoder, kWSEventTypeCount> table = [] {
        std::array<Decoder, kWSEventTypeCount> t{};
        auto set = [&t](WSEventType type, Decoder d) { t[static_cast<std::size_t>(type)] = d; };
        set(WSEventType::TranscriptDelta, &decodeAs<TranscriptDelta>);
        set(WSEventType::CardUpdate, &decodeAs<CardUpdate>);
        set(WSEventType::CardField, &decodeAs<CardField>);
        set(WSEventType::CardPhrasePreview, &decodeAs<CardPhrasePreview>);
        set(WSEventType::ChipUpdate, &decodeAs<ChipUpdate>);
        set(WSEventType::PhaseTransition, &decodeAs<PhaseTransition>);
        set(WSEventType::ObjectionFire, &decodeAs<ObjectionFire>);
        set(WSEventType::SignalFire, &decodeAs<SignalFire>);
        set(WSEventType::ObjectionCandidate, &decodeAs<ObjectionCandidate>);
        set(WSEventType::SignalCandidate, &decodeAs<SignalCandidate>);
        set(WSEventType::DiscoveryTick, &decodeAs<DiscoveryTick>);
        set(WSEventType::GuidanceUpdate, &decodeAs<GuidanceUpdate>);
        set(WSEventType::InterventionUpdate, &decodeAs<InterventionUpdate>);
        set(WSEventType::InterventionRelease, &decodeAs<InterventionRelease>);
        set(WSEventType::CallMetrics, &decodeAs<CallMetrics>);
        set(WSEventType::Error, &decodeAs<WSError>);
        set(WSEventType::ClientHeartbeat, &decodeAs<ClientHeartbeat>);
        set(WSEventType::AudioQueuePressure, &decodeAs<AudioQueuePressure>);
        set(WSEventType::CustomerAudioStarved, &decodeAs<CustomerAudioStarved>);
        set(WSEventType::CallAutoEndWarning, &decodeAs<CallAutoEndWarning>);
        set(WSEventType::CallAutoEndCleared, &decodeAs<CallAutoEndCleared>);
        set(WSEventType::CallEnded, &decodeAs<CallEnded>);
        return t;
    }();
    return table;
}

const Logger& inboundLogger() {
    static const Logger logger("ws-inbound");
    return logger;
}

}  // namespace

std::optional<WSInboundEvent> decodeInboundEvent(const QByteArray& message) {
    // One parse serves both the envelope and the record: the record's keys are
    // the top-level keys of the same object.
    const json::Result<QJsonObject> object = json::parseObject(message);
    const QJsonValue typeValue = object ? object->value(QLatin1StringView("type")) : QJsonValue();
    if (!typeValue.isString()) {
        inboundLogger().error(QStringLiteral("Failed to decode event envelope from WS message"));
        return std::nullopt;
    }
    const QString type = typeValue.toString();
    const std::optional<WSEventType> known = wsEventTypeFromRawValue(type);
    if (!known) {
        inboundLogger().info(QStringLiteral("Unknown WS event type: %1").arg(Log::outside(type)));
        return UnknownEvent{type, message};
    }
    const Decoder decoder = inboundDecoders()[static_cast<std::size_t>(*known)];
    if (!decoder) return UnknownEvent{type, message};

    auto event = decoder(*object);
    if (!event) {
        inboundLogger().error(
            QStringLiteral("Failed to decode WS event type=%1: %2").arg(Log::outside(type), Log::outside(event.error())));
        return std::nullopt;
    }
    return std::move(*event);
}

}  // namespace tx
