/*
 * Defines one plain struct per kind of live message, each with a fields() table that ties a wire
 * key to a member. The code that decodes, cuts and weighs events is generic and works from these
 * tables, so a record needs no handling code of its own. Most records begin with the same three
 * envelope members, and the two parts nested in the guidance message have none. Members wrapped in
 * std::optional keep "no value" apart from an empty text, a zero or false. The structs check no
 * ranges and no allowed words.
 */
#pragma once

#include "Core/RecordCodec.h"

// Records the backend sends during a call. Strings are kept exactly as sent;
// only consumers give meaning to tags, states, levels and reasons.

namespace tx {

// Pastes the members into each struct, so they belong to the record itself and not to a base
// class. The semicolon after the last one is part of the macro, which is why its uses have none.
#define TX_LIVE_ENVELOPE \
    QString type;        \
    qint64 version = 0;  \
    QDateTime timestamp;

// "transcript.delta"
struct TranscriptDelta {
    TX_LIVE_ENVELOPE
    QString speaker;
    // Has a larger limit than other texts: cutRecord() looks for the key "text" in this record and
    // allows 16384 units.
    QString text;
    bool isFinal = false;

    // Compares every member, the envelope included, so two turns with the same words but different
    // timestamps are unequal.
    bool operator==(const TranscriptDelta&) const = default;
    // Ties each wire key to its member. A new member must be added here as well, or cutting and
    // weighing pass over it.
    static constexpr auto fields() {
        using R = TranscriptDelta;
        return std::tuple_cat(envelopeFields<R>(),
                              std::tuple(field("speaker", &R::speaker), field("text", &R::text), field("is_final", &R::isFinal)));
    }
};

// "card.update": a complete move card.
struct CardUpdate {
    TX_LIVE_ENVELOPE
    QString intent;
    QString phrase;
    QString strategy;
    QString status;
    // A list keeps at most 256 entries when decoded, and each entry at most 4096 units.
    QStringList objections;
    QStringList signalList;  // "signals" is a Qt keyword macro
    std::optional<QString> nextObjective;
    // May be absent, which is not the same as a list without entries; when present, it is cut like
    // the lists above.
    std::optional<QStringList> keyFacts;
    std::optional<QString> mode;

    bool operator==(const CardUpdate&) const = default;
    static constexpr auto fields() {
        using R = CardUpdate;
        // The keys are the wire's names in snake case, so "next_objective" fills nextObjective and
        // "signals" fills signalList.
        return std::tuple_cat(
            envelopeFields<R>(),
            std::tuple(field("intent", &R::intent), field("phrase", &R::phrase), field("strategy", &R::strategy),
                       field("status", &R::status), field("objections", &R::objections), field("signals", &R::signalList),
                       field("next_objective", &R::nextObjective), field("key_facts", &R::keyFacts), field("mode", &R::mode)));
    }
};

// "card.field": one field of the card being built.
struct CardField {
    TX_LIVE_ENVELOPE
    QString field;
    // Sent as text whatever the field is; the log prints the pair as field=value.
    QString value;

    bool operator==(const CardField&) const = default;
    static constexpr auto fields() {
        using R = CardField;
        // The member named field hides the function of that name inside this struct, so the calls
        // must be qualified with tx::.
        return std::tuple_cat(envelopeFields<R>(), std::tuple(tx::field("field", &R::field), tx::field("value", &R::value)));
    }
};

// "card.phrase_preview"
struct CardPhrasePreview {
    TX_LIVE_ENVELOPE
    QString phrase;

    bool operator==(const CardPhrasePreview&) const = default;
    static constexpr auto fields() {
        using R = CardPhrasePreview;
        // A single field is still wrapped in a tuple, because std::tuple_cat joins tuples and not
        // bare elements.
        return std::tuple_cat(envelopeFields<R>(), std::tuple(field("phrase", &R::phrase)));
    }
};

// "chip.update": a new reading of one metric chip.
struct ChipUpdate {
    TX_LIVE_ENVELOPE
    QString chip;
    // No range is enforced here. The log rounds it to two decimals, so 0.666 appears as 0.67.
    double value = 0;
    QString label;

    // The value is compared exactly, with no tolerance for rounding.
    bool operator==(const ChipUpdate&) const = default;
    static constexpr auto fields() {
        using R = ChipUpdate;
        return std::tuple_cat(envelopeFields<R>(),
                              std::tuple(field("chip", &R::chip), field("value", &R::value), field("label", &R::label)));
    }
};

// "phase.transition"
struct PhaseTransition {
    TX_LIVE_ENVELOPE
    std::optional<QString> fromPhase;
    // Not optional, unlike the phase being left, which can be absent.
    QString toPhase;
    // Shown in the log as "[#2]" for an index of 2.
    qint64 phaseIndex = 0;
    // Optional, so that a missing order index is not mistaken for position 0.
    std::optional<qint64> orderIndex;

    bool operator==(const PhaseTransition&) const = default;
    static constexpr auto fields() {
        using R = PhaseTransition;
        return std::tuple_cat(envelopeFields<R>(),
                              std::tuple(field("from_phase", &R::fromPhase), field("to_phase", &R::toPhase),
                                         field("phase_index", &R::phaseIndex), field("order_index", &R::orderIndex)));
    }
};

// "call.metrics": the backend's running measurements; nothing renders them.
struct CallMetrics {
    TX_LIVE_ENVELOPE
    double latencyP50Ms = 0;
    // Kept with its fraction; the log rounds it to whole milliseconds, so 412.6 reads 413ms.
    double latencyP95Ms = 0;
    // The log line shows just the two latencies; this count and the two members after it do not
    // appear there.
    qint64 tokensUsed = 0;
    double creditsCharged = 0;
    qint64 activeConnections = 0;

    bool operator==(const CallMetrics&) const = default;
    static constexpr auto fields() {
        using R = CallMetrics;
        return std::tuple_cat(envelopeFields<R>(),
                              std::tuple(field("latency_p50_ms", &R::latencyP50Ms), field("latency_p95_ms", &R::latencyP95Ms),
                                         field("tokens_used", &R::tokensUsed), field("credits_charged", &R::creditsCharged),
                                         field("active_connections", &R::activeConnections)));
    }
};

// "audio.queue_pressure": level "high" pauses a channel, "ok" resumes it.
struct AudioQueuePressure {
    TX_LIVE_ENVELOPE
    QString channel;
    // Plain text, so a level other than the two named above also arrives here and a consumer has
    // to cope with it.
    QString level;

    bool operator==(const AudioQueuePressure&) const = default;
    static constexpr auto fields() {
        using R = AudioQueuePressure;
        return std::tuple_cat(envelopeFields<R>(), std::tuple(field("channel", &R::channel), field("level", &R::level)));
    }
};

// "objection.fire": two optional fields stand ahead of the envelope.
struct ObjectionFire {
    // As the first member, this is also what positional initialisation fills first, ahead of the
    // envelope's type.
    std::optional<QString> source;
    // Has three states: absent, false and true. Testing the optional itself asks whether it is
    // present, so a value of false passes such a test; read the content to learn the answer.
    std::optional<bool> confirmed;
    TX_LIVE_ENVELOPE
    QString objectionId;
    // The log prints the tag with the category in brackets; the quote and the response strategy
    // stay out of it.
    QString tag;
    QString category;
    QString quote;
    QString responseStrategy;

    bool operator==(const ObjectionFire&) const = default;
    static constexpr auto fields() {
        using R = ObjectionFire;
        // Joins three tuples so that the table follows the order in which the members are
        // declared.
        return std::tuple_cat(
            std::tuple(field("source", &R::source), field("confirmed", &R::confirmed)), envelopeFields<R>(),
            std::tuple(field("objection_id", &R::objectionId), field("tag", &R::tag), field("category", &R::category),
                       field("quote", &R::quote), field("response_strategy", &R::responseStrategy)));
    }
};

// "signal.fire"
struct SignalFire {
    // Stands ahead of the envelope, as in ObjectionFire, so positional initialisation starts here
    // and not with the type.
    std::optional<QString> source;
    // Absent, false and true are three different answers, so check for presence before reading the
    // value.
    std::optional<bool> confirmed;
    TX_LIVE_ENVELOPE
    QString signalId;
    QString tag;
    QString quote;
    std::optional<QString> guidance;
    // Starts at 0 and is not limited to a range here; the log prints 0.876 as "conf=0.88".
    double confidence = 0;
    std::optional<QString> evidence;
    // Optional text, kept as sent; a consumer must handle both its absence and words it does not
    // know.
    std::optional<QString> state;

    bool operator==(const SignalFire&) const = default;
    static constexpr auto fields() {
        using R = SignalFire;
        // The two optional fields come first, then the envelope, then the signal's own fields,
        // matching the declarations above.
        return std::tuple_cat(std::tuple(field("source", &R::source), field("confirmed", &R::confirmed)), envelopeFields<R>(),
                              std::tuple(field("signal_id", &R::signalId), field("tag", &R::tag), field("quote", &R::quote),
                                         field("guidance", &R::guidance), field("confidence", &R::confidence),
                                         field("evidence", &R::evidence), field("state", &R::state)));
    }
};

// Shared key table of "objection.candidate" and "signal.candidate".
template <typename R>
constexpr auto candidateFields() {
    // A template because a pointer to a member belongs to one struct, so the two records cannot
    // share a single table object. Both must declare tag, matchedPhrase and quote under exactly
    // these names; renaming one in either record breaks the build.
    return std::tuple_cat(envelopeFields<R>(), std::tuple(field("tag", &R::tag), field("matched_phrase", &R::matchedPhrase),
                                                          field("quote", &R::quote)));
}

// "objection.candidate": a phrase matched an objection that has not fired.
struct ObjectionCandidate {
    TX_LIVE_ENVELOPE
    QString tag;
    // The log shows this phrase in quotes behind the tag, and leaves the longer quote out.
    QString matchedPhrase;
    QString quote;

    bool operator==(const ObjectionCandidate&) const = default;
    // The struct is complete inside the body of its own member function, so its members can be
    // named by the template called here.
    static constexpr auto fields() { return candidateFields<ObjectionCandidate>(); }
};

// "signal.candidate": a phrase matched a signal that has not fired.
struct SignalCandidate {
    // The same members as ObjectionCandidate but a type of its own, which lets the event variant
    // and its visitors tell the two apart.
    TX_LIVE_ENVELOPE
    QString tag;
    QString matchedPhrase;
    QString quote;

    bool operator==(const SignalCandidate&) const = default;
    static constexpr auto fields() { return candidateFields<SignalCandidate>(); }
};

// "discovery.tick": a rubric item the conversation has covered.
struct DiscoveryTick {
    TX_LIVE_ENVELOPE
    QString itemId;
    // This name is what the log prints for the event; the id, the quote and the evidence do not
    // appear there.
    QString itemName;
    QString quote;
    // May be absent, which differs from evidence that is an empty text.
    std::optional<QString> evidence;

    bool operator==(const DiscoveryTick&) const = default;
    static constexpr auto fields() {
        using R = DiscoveryTick;
        return std::tuple_cat(envelopeFields<R>(), std::tuple(field("item_id", &R::itemId), field("item_name", &R::itemName),
                                                              field("quote", &R::quote), field("evidence", &R::evidence)));
    }
};

// The object under "direction" of "guidance.update".
struct GuidanceDirection {
    // The log uses this as the first part of the guidance line, as in "ask — active (2 open)".
    QString kind;
    // Absent when the direction names no target, so look before dereferencing.
    std::optional<QString> target;
    QString detail;

    bool operator==(const GuidanceDirection&) const = default;
    static constexpr auto fields() {
        using R = GuidanceDirection;
        // Has no envelope fields, because it arrives inside the update that carries them. Its
        // texts are still cut, as cutMember() descends into nested records.
        return std::tuple(field("kind", &R::kind), field("target", &R::target), field("detail", &R::detail));
    }
};

// One element of "goals" of "guidance.update".
struct GuidanceGoal {
    QString key;
    // The log counts a goal as open for any status but "answered" and "unavailable", so a new
    // closing word would need a change there too.
    QString status;
    QString value;
    // Optional, so that 0 remains a value of its own and does not stand for "not given".
    std::optional<qint64> utt;

    bool operator==(const GuidanceGoal&) const = default;
    static constexpr auto fields() {
        using R = GuidanceGoal;
        // Each goal in the list is cut and weighed through this table.
        return std::tuple(field("key", &R::key), field("status", &R::status), field("value", &R::value), field("utt", &R::utt));
    }
};

// "guidance.update": the whole guidance state; one bad goal fails it all.
struct GuidanceUpdate {
    TX_LIVE_ENVELOPE
    GuidanceDirection direction;
    // Belongs to the guidance as a whole; each goal carries a separate status.
    QString status;
    // Cut to 256 entries before consumers see it, so a message with 300 open goals is logged as
    // "256 open".
    QList<GuidanceGoal> goals;
    QString stage;

    bool operator==(const GuidanceUpdate&) const = default;
    static constexpr auto fields() {
        using R = GuidanceUpdate;
        // The direction and the goals are records in their own right, and the generic code follows
        // their tables from here.
        return std::tuple_cat(envelopeFields<R>(), std::tuple(field("direction", &R::direction), field("status", &R::status),
                                                              field("goals", &R::goals), field("stage", &R::stage)));
    }
};

// "intervention.update": a line the representative should say now.
struct InterventionUpdate {
    TX_LIVE_ENVELOPE
    QString phrase;
    // May be absent, in which case the log shows "help" in its place; the record itself stays
    // empty.
    std::optional<QString> kind;
    std::optional<QString> tag;
    std::optional<QString> label;
    // Signed 64-bit and 0 until filled. The debug log copies it to the entry's sequence, as it
    // does with that of a release.
    qint64 sequence = 0;
    // Separate from the envelope's timestamp; a default-made record holds an invalid time here.
    QDateTime shownAt;

    bool operator==(const InterventionUpdate&) const = default;
    static constexpr auto fields() {
        using R = InterventionUpdate;
        return std::tuple_cat(envelopeFields<R>(), std::tuple(field("phrase", &R::phrase), field("kind", &R::kind),
                                                              field("tag", &R::tag), field("label", &R::label),
                                                              field("sequence", &R::sequence), field("shown_at", &R::shownAt)));
    }
};

// "intervention.release"
struct InterventionRelease {
    // Carries no phrase, so a consumer that needs the text has to keep it from an earlier update.
    TX_LIVE_ENVELOPE
    qint64 sequence = 0;
    // The log prints it after the number, for instance "#7 expired" for sequence 7.
    QString reason;

    bool operator==(const InterventionRelease&) const = default;
    static constexpr auto fields() {
        using R = InterventionRelease;
        return std::tuple_cat(envelopeFields<R>(), std::tuple(field("sequence", &R::sequence), field("reason", &R::reason)));
    }
};

// "customer.audio_starved"
struct CustomerAudioStarved {
    TX_LIVE_ENVELOPE
    bool starved = false;

    bool operator==(const CustomerAudioStarved&) const = default;
    static constexpr auto fields() {
        using R = CustomerAudioStarved;
        // The flag is the whole payload, and the one event type reports both states, so a consumer
        // must read it and not react to the arrival alone.
        return std::tuple_cat(envelopeFields<R>(), std::tuple(field("starved", &R::starved)));
    }
};

// "call.auto_end_warning"
struct CallAutoEndWarning {
    TX_LIVE_ENVELOPE
    QString reason;
    // Whole seconds, with no check for zero or negative numbers here; a value of 30 is logged as
    // the reason followed by " in 30s".
    qint64 secondsRemaining = 0;

    bool operator==(const CallAutoEndWarning&) const = default;
    static constexpr auto fields() {
        using R = CallAutoEndWarning;
        return std::tuple_cat(envelopeFields<R>(),
                              std::tuple(field("reason", &R::reason), field("seconds_remaining", &R::secondsRemaining)));
    }
};

// "call.auto_end_cleared"
struct CallAutoEndCleared {
    // Shaped like CallEnded but a separate type, so a visitor handles the two apart without
    // looking at the type text.
    TX_LIVE_ENVELOPE
    QString reason;

    bool operator==(const CallAutoEndCleared&) const = default;
    static constexpr auto fields() {
        using R = CallAutoEndCleared;
        return std::tuple_cat(envelopeFields<R>(), std::tuple(field("reason", &R::reason)));
    }
};

// "call.ended"
struct CallEnded {
    TX_LIVE_ENVELOPE
    QString reason;

    // Equality takes in the envelope, so two end messages with the same reason but different
    // versions are unequal.
    bool operator==(const CallEnded&) const = default;
    static constexpr auto fields() {
        using R = CallEnded;
        return std::tuple_cat(envelopeFields<R>(), std::tuple(field("reason", &R::reason)));
    }
};

// "error": an error report of the backend.
struct WSError {
    // The record is called WSError while its event type is WSEventType::Error; the decoder table
    // and the log join the two names.
    TX_LIVE_ENVELOPE
    QString code;
    QString message;
    // Kept as text and not mapped to levels; the log puts it first, in square brackets, before the
    // code and the message.
    QString severity;
    // Optional and absent from the log line, so a consumer that wants it must read it from the
    // record.
    std::optional<QString> degradationHint;

    bool operator==(const WSError&) const = default;
    static constexpr auto fields() {
        using R = WSError;
        return std::tuple_cat(envelopeFields<R>(),
                              std::tuple(field("code", &R::code), field("message", &R::message), field("severity", &R::severity),
                                         field("degradation_hint", &R::degradationHint)));
    }
};

#undef TX_LIVE_ENVELOPE

}  // namespace tx
