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

// Texts and lists of a live event are cut to lengths no real call comes near,
// so that a peer cannot grow the views or memory through a few large fields:
// a transcript turn's text, every other text, and the entries of a list.
inline constexpr qsizetype kMaxTranscriptTextChars = 16 * 1024;  // some 20 minutes of one speaker
inline constexpr qsizetype kMaxLiveTextChars = 4 * 1024;
inline constexpr qsizetype kMaxLiveListEntries = 256;

// Turns one received message (text as UTF-8, or binary) into an event, or
// nothing when it cannot be read; never fails towards the caller, logs why
// under "ws-inbound". Longer texts and lists are cut to the limits above.
std::optional<WSInboundEvent> decodeInboundEvent(const QByteArray& message);

// About how many bytes of memory the event holds: its texts, lists and fields.
std::size_t heldBytes(const WSInboundEvent& event);

}  // namespace tx
