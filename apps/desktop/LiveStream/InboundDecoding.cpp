/*
 * Turns one received message into a typed event and estimates the memory an event takes.
 * decodeInboundEvent() parses the JSON once, reads its type, finds the matching decoder in a table
 * indexed by that type, and shortens overlong contents before returning the event. Cutting and
 * weighing both walk the fields() table of a record and choose what to do from each member's type
 * at compile time, recursing into optionals, lists and nested records. A member missing from
 * fields() is therefore neither cut nor weighed.
 */
#include "InboundDecoding.h"

#include "Core/Logging.h"

#include <array>

namespace tx {
namespace {

using Decoder = json::Result<WSInboundEvent> (*)(const QJsonObject&);

// Gives every record type a function of the same signature, so that all of them fit in one table.
// A decoding error is passed on unchanged.
template <typename R>
json::Result<WSInboundEvent> decodeAs(const QJsonObject& object) {
    auto record = decodeRecord<R>(object);
    if (!record) return tl::unexpected(record.error());
    // Names the alternative outright, so the variant does not have to choose one by conversion.
    return WSInboundEvent(std::in_place_type<R>, std::move(*record));
}

// Indexed by WSEventType; the two names the client only sends have no decoder.
const std::array<Decoder, kWSEventTypeCount>& inboundDecoders() {
    // Built on the first call and shared afterwards; initialisation of a local static is
    // thread-safe.
    static const std::array<Decoder, kWSEventTypeCount> table = [] {
        // The braces set all entries to null, and a type not set below stays null, which
        // decodeInboundEvent() tests for before calling.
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

// Cuts one text to `limit` UTF-16 units, never between the two halves of a
// surrogate pair; counts the texts it cut.
void cutText(QString& text, qsizetype limit, int& cut) {
    // The limit must be at least 1, since the unit just before the cut is read below.
    if (text.size() <= limit) return;
    qsizetype end = limit;
    // With a limit of 4096, a high surrogate at index 4095 would lose its partner, so the text
    // ends at 4095 units instead.
    if (text.at(end - 1).isHighSurrogate()) --end;
    text.truncate(end);
    // Truncating alone keeps the old allocation, so without this a huge text would go on holding
    // its memory.
    text.squeeze();
    ++cut;
}

// True for a QList whose elements are records; those elements are cut and weighed field by field.
template <typename M>
struct IsRecordList : std::false_type {};
template <LiveRecord R>
struct IsRecordList<QList<R>> : std::true_type {};

// Declared ahead because cutRecord() and cutMember() call each other.
template <typename M>
void cutMember(M& member, qsizetype textLimit, int& cut);

template <LiveRecord R>
void cutRecord(R& record, int& cut) {
    std::apply(
        [&](const auto&... f) {
            const auto limitOf = [](QLatin1StringView key) {
                // In a transcript turn the key "text" gets 16384 units and the other texts, such
                // as the speaker, get 4096. The match is on the key, so renaming it in the
                // record's table would drop it to the smaller limit.
                if constexpr (std::is_same_v<R, TranscriptDelta>)
                    if (key == QLatin1StringView("text")) return kMaxTranscriptTextChars;
                return kMaxLiveTextChars;
            };
            (cutMember(record.*(f.member), limitOf(f.key), cut), ...);
        },
        R::fields());
}

// Numbers, booleans and times match no branch and stay as they are.
template <typename M>
void cutMember(M& member, qsizetype textLimit, int& cut) {
    if constexpr (std::is_same_v<M, QString>) {
        cutText(member, textLimit, cut);
    } else if constexpr (std::is_same_v<M, QStringList>) {
        // The surplus entries go first, so no work is spent on their texts. Dropping them counts
        // once: 300 entries of which 2 kept ones are too long add 3 to the count.
        if (member.size() > kMaxLiveListEntries) {
            member.resize(kMaxLiveListEntries);
            ++cut;
        }
        for (QString& text : member) cutText(text, textLimit, cut);
    } else if constexpr (detail::IsOptional<M>::value) {
        // An empty optional stays empty; a filled one is treated like its content, so an optional
        // list gets the list limits.
        if (member) cutMember(*member, textLimit, cut);
    } else if constexpr (LiveRecord<M>) {
        // A nested record works out the limits for its own keys, so the limit passed in is not
        // used here.
        cutRecord(member, cut);
    } else if constexpr (IsRecordList<M>::value) {
        if (member.size() > kMaxLiveListEntries) {
            member.resize(kMaxLiveListEntries);
            ++cut;
        }
        for (auto& element : member) cutRecord(element, cut);
    }
}

template <typename M>
std::size_t weigh(const M& member);

template <LiveRecord R>
std::size_t weighRecord(const R& record) {
    // The leading zero fixes the sum's type and gives the fold a value even for an empty table.
    return std::apply([&](const auto&... f) { return (std::size_t{0} + ... + weigh(record.*(f.member))); }, R::fields());
}

// A text costs its UTF-16 units and its heap block; anything else its own size.
template <typename M>
std::size_t weigh(const M& member) {
    constexpr std::size_t kBlock = 32;
    if constexpr (std::is_same_v<M, QString>) {
        // A text of 10 units costs 32 + 10 * 2 = 52.
        return kBlock + std::size_t(member.size()) * sizeof(QChar);
    } else if constexpr (std::is_same_v<M, QByteArray>) {
        return kBlock + std::size_t(member.size());
    } else if constexpr (detail::IsOptional<M>::value) {
        // An empty optional still takes up its own size inside the record.
        return member ? weigh(*member) : sizeof(M);
    } else if constexpr (LiveRecord<M>) {
        return weighRecord(member);
    } else if constexpr (IsRecordList<M>::value || std::is_same_v<M, QStringList>) {
        // An empty list costs 32, and one with three texts of 10 units costs 32 + 3 * 52 = 188.
        std::size_t total = kBlock;
        for (const auto& element : member) total += weigh(element);
        return total;
    } else {
        return sizeof(M);
    }
}

}  // namespace

// An estimate, not an exact measure of the heap. UnknownEvent has no fields() table, so its two
// members are weighed by name.
std::size_t heldBytes(const WSInboundEvent& event) {
    return std::visit(
        [](const auto& e) -> std::size_t {
            if constexpr (std::is_same_v<std::decay_t<decltype(e)>, UnknownEvent>)
                return sizeof(UnknownEvent) + weigh(e.type) + weigh(e.data);
            else
                return sizeof(e) + weighRecord(e);
        },
        event);
}

std::optional<WSInboundEvent> decodeInboundEvent(const QByteArray& message) {
    // One parse serves both the envelope and the record: the record's keys are
    // the top-level keys of the same object.
    const json::Result<QJsonObject> object = json::parseObject(message);
    // A failed parse, a missing key and a type that is not a string all end up as a value that is
    // not a string, so one test covers the three.
    const QJsonValue typeValue = object ? object->value(QLatin1StringView("type")) : QJsonValue();
    if (!typeValue.isString()) {
        inboundLogger().error(QStringLiteral("Failed to decode event envelope from WS message"));
        return std::nullopt;
    }
    const QString type = typeValue.toString();
    const std::optional<WSEventType> known = wsEventTypeFromRawValue(type);
    if (!known) {
        inboundLogger().info(QStringLiteral("Unknown WS event type: %1").arg(Log::outside(type)));
        // An unfamiliar type is passed on, not dropped. Its bytes are kept whole; just the type
        // text is shortened.
        return UnknownEvent{type.left(kMaxLiveTextChars), message};
    }
    const Decoder decoder = inboundDecoders()[static_cast<std::size_t>(*known)];
    // Reached by a known name without a decoder. Its type text needs no cutting, having matched a
    // known name.
    if (!decoder) return UnknownEvent{type, message};

    // The object can be dereferenced here because a string type is found only after a successful
    // parse.
    auto event = decoder(*object);
    if (!event) {
        inboundLogger().error(
            QStringLiteral("Failed to decode WS event type=%1: %2").arg(Log::outside(type), Log::outside(event.error())));
        return std::nullopt;
    }
    int cut = 0;
    std::visit(
        [&cut](auto& e) {
            // The visitor has to compile for every alternative, and UnknownEvent has no table to
            // walk.
            if constexpr (LiveRecord<std::decay_t<decltype(e)>>) cutRecord(e, cut);
        },
        *event);
    // One line per message, however many fields were cut.
    if (cut > 0) inboundLogger().info(QStringLiteral("Cut %1 overlong text(s) or list(s) of WS event type=%2").arg(cut).arg(type));
    // Moves the event out, so its texts and lists are not copied.
    return std::move(*event);
}

}  // namespace tx
