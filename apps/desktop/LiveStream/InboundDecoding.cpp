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
        set(WSEventType::transcriptDelta, &decodeAs<TranscriptDelta>);
        set(WSEventType::cardUpdate, &decodeAs<CardUpdate>);
        set(WSEventType::cardField, &decodeAs<CardField>);
        set(WSEventType::cardPhrasePreview, &decodeAs<CardPhrasePreview>);
        set(WSEventType::chipUpdate, &decodeAs<ChipUpdate>);
        set(WSEventType::phaseTransition, &decodeAs<PhaseTransition>);
        set(WSEventType::objectionFire, &decodeAs<ObjectionFire>);
        set(WSEventType::signalFire, &decodeAs<SignalFire>);
        set(WSEventType::objectionCandidate, &decodeAs<ObjectionCandidate>);
        set(WSEventType::signalCandidate, &decodeAs<SignalCandidate>);
        set(WSEventType::discoveryTick, &decodeAs<DiscoveryTick>);
        set(WSEventType::guidanceUpdate, &decodeAs<GuidanceUpdate>);
        set(WSEventType::interventionUpdate, &decodeAs<InterventionUpdate>);
        set(WSEventType::interventionRelease, &decodeAs<InterventionRelease>);
        set(WSEventType::callMetrics, &decodeAs<CallMetrics>);
        set(WSEventType::error, &decodeAs<WSError>);
        set(WSEventType::clientHeartbeat, &decodeAs<ClientHeartbeat>);
        set(WSEventType::audioQueuePressure, &decodeAs<AudioQueuePressure>);
        set(WSEventType::customerAudioStarved, &decodeAs<CustomerAudioStarved>);
        set(WSEventType::callAutoEndWarning, &decodeAs<CallAutoEndWarning>);
        set(WSEventType::callAutoEndCleared, &decodeAs<CallAutoEndCleared>);
        set(WSEventType::callEnded, &decodeAs<CallEnded>);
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
        inboundLogger().info(QStringLiteral("Unknown WS event type: %1").arg(type));
        return UnknownEvent{type, message};
    }
    const Decoder decoder = inboundDecoders()[static_cast<std::size_t>(*known)];
    if (!decoder) return UnknownEvent{type, message};

    auto event = decoder(*object);
    if (!event) {
        inboundLogger().error(QStringLiteral("Failed to decode WS event type=%1: %2").arg(type, event.error()));
        return std::nullopt;
    }
    return std::move(*event);
}

}  // namespace tx
