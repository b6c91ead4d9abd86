#pragma once

#include "LiveStream/InboundRecords.h"
#include "LiveStream/LiveMessages.h"

#include <QByteArray>

#include <optional>
#include <variant>

namespace tx {

// A message whose type the client does not decode: its type text and the bytes as received.
struct UnknownEvent {
    QString type;
    QByteArray data;

    bool operator==(const UnknownEvent&) const = default;
};

// One decoded incoming live event; the alternatives follow the wire table's order.
using WSInboundEvent =
    std::variant<TranscriptDelta, CardUpdate, CardField, CardPhrasePreview, ChipUpdate, PhaseTransition, ObjectionFire,
                 SignalFire, ObjectionCandidate, SignalCandidate, DiscoveryTick, GuidanceUpdate, InterventionUpdate,
                 InterventionRelease, CallMetrics, WSError, ClientHeartbeat, AudioQueuePressure, CustomerAudioStarved,
                 CallAutoEndWarning, CallAutoEndCleared, CallEnded, UnknownEvent>;

// Turns one received message (text as UTF-8, or binary) into an event, or
// nothing when it cannot be read; never fails towards the caller, logs why
// under "ws-inbound".
std::optional<WSInboundEvent> decodeInboundEvent(const QByteArray& message);

}  // namespace tx
