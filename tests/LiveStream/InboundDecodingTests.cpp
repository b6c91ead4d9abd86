/*
 * Checks how decodeInboundEvent turns the raw bytes of a socket message into a typed event, into
 * UnknownEvent, or into nothing plus a log line. message() wraps a fragment of JSON fields in the
 * common envelope, and decoded() unwraps the result to the record type a test expects. The table
 * of valid messages feeds both the loop over all its types and, by index, the tests of single
 * records. Failures are checked through LogCapture, so the exact wording of the decoder's log
 * messages is part of what these tests fix.
 */
#include "LiveStream/InboundDecoding.h"

#include "Core/Logging.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace tx;

namespace {

// Log category under which the decoder reports; the captures below filter on it, so other
// categories don't disturb the counts.
const QString kInbound = QStringLiteral("ws-inbound");

// A minimal valid message of every type the client decodes.
const std::vector<std::pair<const char*, const char*>> kValidMessages = {
    {"transcript.delta", R"("speaker":"rep","text":" hi ","is_final":false)"},
    {"card.update", R"("intent":"i","phrase":"p","strategy":"s","status":"st","objections":[],"signals":["a"])"},
    {"card.field", R"("field":"intent","value":"v")"},
    {"card.phrase_preview", R"("phrase":"p")"},
    {"chip.update", R"("chip":"mood","value":1,"label":"Neutral")"},
    {"phase.transition", R"("to_phase":"close","phase_index":2)"},
    {"objection.fire", R"("objection_id":"o1","tag":"price","category":"cost","quote":"q","response_strategy":"r")"},
    {"signal.fire", R"("signal_id":"s1","tag":"budget","quote":"q","confidence":1)"},
    {"objection.candidate", R"("tag":"price","matched_phrase":"too much","quote":"q")"},
    {"signal.candidate", R"("tag":"budget","matched_phrase":"we have","quote":"q")"},
    {"discovery.tick", R"("item_id":"i1","item_name":"Budget","quote":"q","evidence":null)"},
    {"guidance.update", R"("direction":{"kind":"ask","detail":""},"status":"on_track","goals":[],"stage":"open")"},
    {"intervention.update", R"("phrase":"say it","sequence":3,"shown_at":"2025-03-01T14:05:00Z")"},
    {"intervention.release", R"("sequence":3,"reason":"timeout")"},
    {"call.metrics",
     R"("latency_p50_ms":120,"latency_p95_ms":340.5,"tokens_used":12.0,"credits_charged":0.5,"active_connections":1)"},
    {"error", R"("code":"E1","message":"m","severity":"warning","degradation_hint":null)"},
    {"client.heartbeat", ""},
    {"audio.queue_pressure", R"("channel":"customer","level":"HIGH")"},
    {"customer.audio_starved", R"("starved":false)"},
    {"call.auto_end_warning", R"("reason":"max_duration","seconds_remaining":-5)"},
    {"call.auto_end_cleared", R"("reason":"activity")"},
    {"call.ended", R"("reason":"idle")"},
};

// Builds the envelope by plain concatenation. The fields come without outer braces and must be a
// non-null C string; an empty one adds no comma, which keeps a bare heartbeat valid JSON. Nothing
// is escaped, so callers pass text that is already JSON.
QByteArray message(const char* type, const char* fields, const char* timestamp = "2025-03-01T14:05:09Z",
                   bool withVersion = true) {
    // The raw strings end inside open quotes: for type "error" the result starts
    // {"type":"error","timestamp":"2025-03-01T14:05:09Z" and the closing quote is the single
    // character added last.
    QByteArray json = QByteArray(R"({"type":")") + type + R"(","timestamp":")" + timestamp + '"';
    if (withVersion) json += R"(,"version":1)";
    if (*fields) json += QByteArray(",") + fields;
    return json + '}';
}

// Uses EXPECT, because GoogleTest's ASSERT macros can't be used in a function that returns a
// value. On a failed decode or another record type it returns a default R, so the calling test
// goes on and its own comparisons fail too.
template <typename R>
R decoded(const QByteArray& bytes) {
    // The later checks test the optional before they look into the variant, so a dropped message
    // is reported and never dereferenced.
    auto event = decodeInboundEvent(bytes);
    EXPECT_TRUE(event) << bytes.constData();
    EXPECT_TRUE(event && std::holds_alternative<R>(*event)) << bytes.constData();
    return event && std::holds_alternative<R>(*event) ? std::get<R>(*event) : R{};
}

}  // namespace

// Runs each table row through one good decode and three bad ones: no version, fractional seconds,
// and a time without an offset. A new row in the table is covered here with no further code.
TEST(InboundDecoding, EveryTypeDecodesAndEveryRecordNeedsVersionAndWholeSecondDates) {
    for (const auto& [type, fields] : kValidMessages) {
        auto event = decodeInboundEvent(message(type, fields));
        ASSERT_TRUE(event) << type;
        EXPECT_FALSE(std::holds_alternative<UnknownEvent>(*event)) << type;

        // A fresh capture for each row, so that first() below belongs to this row's type.
        LogCapture logs;
        // Must stay the first of the three failing calls, since the log check below reads the
        // first message captured.
        EXPECT_FALSE(decodeInboundEvent(message(type, fields, "2025-03-01T14:05:09Z", false))) << type;
        EXPECT_FALSE(decodeInboundEvent(message(type, fields, "2025-03-01T14:05:09.123Z"))) << type;
        EXPECT_FALSE(decodeInboundEvent(message(type, fields, "2025-03-01T14:05:09"))) << type;
        EXPECT_EQ(logs.messages(kInbound).first(),
                  QStringLiteral("Failed to decode WS event type=%1: key 'version': missing integer").arg(type));
    }
    // Offsets are accepted; the time is kept as UTC.
    const auto heartbeat = decoded<ClientHeartbeat>(message("client.heartbeat", "", "2025-03-01T15:05:09+01:00"));
    // 15:05:09 at +01:00 is one hour ahead of UTC, so it is held as 14:05:09.
    EXPECT_EQ(heartbeat.timestamp, QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9), Qt::UTC));
}

// Picks rows of kValidMessages by position: 0 transcript.delta, 1 card.update, 4 chip.update, 8
// objection.candidate, 14 call.metrics, 15 error, 17 audio.queue_pressure. New rows therefore
// belong at the end of the table, or these indices have to move with it.
TEST(InboundDecoding, KeepsValuesAsSentAndOptionalsAbsent) {
    // The spaces around "hi" survive, so the decoder doesn't trim.
    EXPECT_EQ(decoded<TranscriptDelta>(message("transcript.delta", kValidMessages[0].second)).text, QStringLiteral(" hi "));
    const auto card = decoded<CardUpdate>(message("card.update", kValidMessages[1].second));
    EXPECT_TRUE(card.objections.isEmpty());
    EXPECT_EQ(card.signalList, QStringList{QStringLiteral("a")});
    EXPECT_FALSE(card.nextObjective || card.keyFacts || card.mode);
    // The wire holds the integer 1; a number field takes it as 1.0.
    EXPECT_EQ(decoded<ChipUpdate>(message("chip.update", kValidMessages[4].second)).value, 1.0);
    // 12.0 has no fractional part and so passes for an integer field, while 12.5 is refused in the
    // table of bad records below.
    EXPECT_EQ(decoded<CallMetrics>(message("call.metrics", kValidMessages[14].second)).tokensUsed, 12);
    EXPECT_EQ(decoded<AudioQueuePressure>(message("audio.queue_pressure", kValidMessages[17].second)).level,
              QStringLiteral("HIGH"));
    // Records are built from their fields in declared order.
    EXPECT_EQ(
        decoded<ObjectionCandidate>(message("objection.candidate", kValidMessages[8].second)),
        (ObjectionCandidate{QStringLiteral("objection.candidate"), 1, QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9), Qt::UTC),
                            QStringLiteral("price"), QStringLiteral("too much"), QStringLiteral("q")}));
    const auto signal = decoded<SignalFire>(
        message("signal.fire", R"("signal_id":"s","tag":"t","quote":"q","confidence":0.5,"state":null,"extra":1)"));
    // An explicit null, as sent for state, counts as absent just like the three keys that weren't
    // sent. The unknown key "extra" is ignored.
    EXPECT_FALSE(signal.state || signal.guidance || signal.source || signal.confirmed);
    const auto guidance = decoded<GuidanceUpdate>(message(
        "guidance.update",
        R"("direction":{"kind":"ask","target":"","detail":"d"},"status":"s","goals":[{"key":"a","status":"answered","value":"v","utt":3},{"key":"b","status":"open","value":""}],"stage":"x")"));
    // An absent optional never equals a string, so this also shows that target was kept as
    // present.
    EXPECT_EQ(guidance.direction.target, QString());
    // Stops here on a wrong size, because the next lines index into the list.
    ASSERT_EQ(guidance.goals.size(), 2);
    EXPECT_EQ(guidance.goals[0].utt, 3);
    // The optional is decided per list entry: the first goal carries utt 3, the second has none.
    EXPECT_FALSE(guidance.goals[1].utt);

    // Encoding leaves absent optionals out.
    const auto error = decoded<WSError>(message("error", kValidMessages[15].second));
    // The hint arrived as null and leaves as no key at all, so null and absent become the same
    // after a decode and an encode.
    EXPECT_FALSE(encodeRecord(error)->contains(QLatin1StringView("degradation_hint")));
    EXPECT_FALSE(encodeRecord(GuidanceDirection{QStringLiteral("k"), std::nullopt, QStringLiteral("d")})
                     ->contains(QLatin1StringView("target")));
}

// Each case breaks a single field and expects the whole record to be dropped with one log line
// that names the key. "missing" covers both an absent key and a null; "expected" means that a
// value was there with the wrong type.
TEST(InboundDecoding, DropsRecordsWithAMissingNullOrMistypedField) {
    struct Case {
        const char* type;
        const char* fields;
        const char* reason;
    };
    // Optional fields are lenient only about absence: a "confirmed" of "yes" still drops the
    // record. Errors in nested lists carry the index of the entry, so a first goal without a value
    // reads "key 'goals': [0]: key 'value': missing string".
    const Case cases[] = {
        {"transcript.delta", R"("speaker":"rep","text":"t","is_final":1)", "key 'is_final': expected bool"},
        {"card.update", R"("intent":"i","phrase":"p","strategy":"s","status":"st","objections":null,"signals":[])",
         "key 'objections': missing array of strings"},
        {"card.update", R"("intent":"i","phrase":"p","strategy":"s","status":"st","signals":[])",
         "key 'objections': missing array of strings"},
        {"card.field", R"("field":"intent")", "key 'value': missing string"},
        {"chip.update", R"("chip":"mood","value":"0.5","label":"x")", "key 'value': expected number"},
        {"phase.transition", R"("to_phase":"a","phase_index":1.5)", "key 'phase_index': expected integer"},
        {"call.metrics", R"("latency_p50_ms":1,"latency_p95_ms":1,"tokens_used":12.5,"credits_charged":0,"active_connections":1)",
         "key 'tokens_used': expected integer"},
        {"objection.fire", R"("confirmed":"yes","objection_id":"o","tag":"t","category":"c","quote":"q","response_strategy":"r")",
         "key 'confirmed': expected bool"},
        {"signal.fire", R"("signal_id":"s","tag":"t","quote":"q")", "key 'confidence': missing number"},
        {"objection.candidate", R"("tag":"t","matched_phrase":"m")", "key 'quote': missing string"},
        {"discovery.tick", R"("itemId":"i","item_name":"n","quote":"q")", "key 'item_id': missing string"},
        {"guidance.update", R"("direction":null,"status":"s","goals":[],"stage":"x")", "key 'direction': missing object"},
        {"guidance.update", R"("direction":{"kind":"k","detail":"d"},"status":"s","goals":{},"stage":"x")",
         "key 'goals': expected array of objects"},
        {"guidance.update",
         R"("direction":{"kind":"k","detail":"d"},"status":"s","goals":[{"key":"a","status":"s"}],"stage":"x")",
         "key 'goals': [0]: key 'value': missing string"},
        {"guidance.update",
         R"("direction":{"kind":"k","detail":"d"},"status":"s","goals":[{"key":"a","status":"s","value":"v","utt":"3"}],"stage":"x")",
         "key 'goals': [0]: key 'utt': expected integer"},
        {"intervention.update", R"("phrase":"p","sequence":1)", "key 'shown_at': missing internet date-time"},
        {"intervention.update", R"("phrase":"p","sequence":1,"shown_at":1700000000)",
         "key 'shown_at': expected internet date-time"},
        {"customer.audio_starved", R"("starved":1)", "key 'starved': expected bool"},
        {"call.auto_end_warning", R"("reason":"idle","seconds_remaining":12.5)", "key 'seconds_remaining': expected integer"},
    };
    for (const auto& c : cases) {
        LogCapture logs;
        EXPECT_FALSE(decodeInboundEvent(message(c.type, c.fields))) << c.type << " " << c.fields;
        // Compares the whole list, so a second message for the same failure would fail the test as
        // well.
        EXPECT_EQ(logs.messages(kInbound),
                  QStringList{QStringLiteral("Failed to decode WS event type=%1: %2").arg(c.type, c.reason)})
            << c.fields;
    }
    LogCapture logs;
    // A version sent as the string "1" isn't converted to an integer.
    EXPECT_FALSE(decodeInboundEvent(
        R"({"type":"error","version":"1","timestamp":"2025-03-01T14:05:09Z","code":"c","message":"m","severity":"s"})"));
    // This message lacks its timestamp and all its own fields too, yet the log names the version:
    // it is checked before them, and decoding stops at the first failure.
    EXPECT_FALSE(decodeInboundEvent(R"({"type":"transcript.delta"})"));
    EXPECT_EQ(logs.messages(kInbound).last(),
              QStringLiteral("Failed to decode WS event type=transcript.delta: key 'version': missing integer"));
}

// Separates two outcomes. Without a JSON object that has a string "type" there is no event, only
// an error in the log; with a type the client doesn't decode there is an UnknownEvent.
TEST(InboundDecoding, EnvelopeFailuresAndUnknownTypes) {
    for (const QByteArray& bad : {QByteArray("hello"), QByteArray(), QByteArray("[1]"), QByteArray(R"({"type":5})"),
                                  QByteArray(R"({"version":1})"), QByteArray(R"({"type":null})")}) {
        LogCapture logs;
        EXPECT_FALSE(decodeInboundEvent(bad)) << bad.constData();
        EXPECT_TRUE(logs.contains(kInbound, LogLevel::Error, QStringLiteral("Failed to decode event envelope from WS message")));
    }

    LogCapture logs;
    // The wrong capitals make this type unknown, and then neither the bad timestamp nor the
    // missing version matters: only the type is needed for an UnknownEvent.
    const QByteArray odd = R"({"type":"Transcript.Delta","timestamp":"not a date"})";
    auto unknown = decodeInboundEvent(odd);
    ASSERT_TRUE(unknown && std::holds_alternative<UnknownEvent>(*unknown));
    // The event keeps the received bytes unchanged next to the type.
    EXPECT_EQ(std::get<UnknownEvent>(*unknown), (UnknownEvent{QStringLiteral("Transcript.Delta"), odd}));
    EXPECT_EQ(logs.records(kInbound),
              (QList<LogRecord>{{kInbound, LogLevel::Info, QStringLiteral("Unknown WS event type: Transcript.Delta")}}));

    // Names the client only sends are unknown here, silently.
    logs.clear();
    // The capture was cleared just before, since the Info record of the odd type would otherwise
    // make the final emptiness check fail.
    for (const char* sent : {"audio.chunk", "client.event"}) {
        auto event = decodeInboundEvent(message(sent, ""));
        ASSERT_TRUE(event && std::holds_alternative<UnknownEvent>(*event));
        EXPECT_EQ(std::get<UnknownEvent>(*event).type, QString::fromLatin1(sent));
    }
    EXPECT_TRUE(logs.records(kInbound).isEmpty());
}

// Overlong input is shortened rather than refused. The lengths are counted in QString's UTF-16
// units, not in bytes or visible characters.
TEST(InboundDecoding, OverlongTextsAndListsAreCutToTheirCapsAndWeighed) {
    // Adds quotes without escaping, which is enough for the plain texts used here but not for ones
    // with quotes or backslashes.
    const auto quoted = [](const QString& text) { return QByteArray("\"") + text.toUtf8() + '"'; };
    // Longer than both caps, so the same text serves the transcript field and the fields with the
    // smaller limit.
    const QString longText(kMaxTranscriptTextChars + 10, u'w');
    // One capture spans all the overlong messages, because the number of "Cut" lines is checked
    // once after them.
    LogCapture logs;
    // A transcript turn keeps 16 KiB of text; a pair of surrogates is never split.
    const auto delta = decoded<TranscriptDelta>(
        message("transcript.delta", QByteArray(R"("speaker":"rep","is_final":false,"text":)" + quoted(longText)).constData()));
    EXPECT_EQ(delta.text.size(), kMaxTranscriptTextChars);
    // The emoji takes two units, the last one allowed and the first one beyond the cap. Cutting
    // exactly at the cap would leave half a pair, so the expected result is one unit shorter than
    // the cap.
    const QString emoji = QString(kMaxLiveTextChars - 1, u'a') + QString::fromUtf8("😀") + u'b';
    const auto chip = decoded<ChipUpdate>(
        message("chip.update", QByteArray(R"("chip":"mood","value":1,"label":)" + quoted(emoji)).constData()));
    EXPECT_EQ(chip.label, QString(kMaxLiveTextChars - 1, u'a'));

    // Every other text, in lists and nested records too, keeps 4 KiB; a list 256 entries.
    QStringList many;
    // Five entries too many, each short, so that only the limit on the list applies to them.
    for (int i = 0; i < kMaxLiveListEntries + 5; ++i) many << QStringLiteral("s%1").arg(i);
    const QByteArray manyJson = "[\"" + many.join(QStringLiteral("\",\"")).toUtf8() + "\"]";
    // Three parts exceed their limits at once: the intent, the only objection and the number of
    // signals. The temporary QByteArray lives until the full expression ends, so constData() stays
    // valid while message() copies from it.
    const auto card = decoded<CardUpdate>(message(
        "card.update", QByteArray(R"("intent":)" + quoted(longText) + R"(,"phrase":"p","strategy":"s","status":"st","objections":[)" +
                                  quoted(longText) + R"(],"signals":)" + manyJson)
                           .constData()));
    EXPECT_EQ(card.intent.size(), kMaxLiveTextChars);
    EXPECT_EQ(card.objections.first().size(), kMaxLiveTextChars);
    EXPECT_EQ(card.signalList.size(), kMaxLiveListEntries);
    const auto guidance = decoded<GuidanceUpdate>(message(
        "guidance.update",
        QByteArray(R"("direction":{"kind":"ask","detail":)" + quoted(longText) + R"(},"status":"s","goals":[],"stage":"x")")
            .constData()));
    EXPECT_EQ(guidance.direction.detail.size(), kMaxLiveTextChars);
    // Four messages were cut, with six cuts in all since the card had three: the log gets one line
    // per message, not one per field.
    EXPECT_EQ(logs.messages(QStringLiteral("ws-inbound")).filter(QStringLiteral("Cut ")).size(), 4);

    // What an event holds in memory follows its texts.
    const std::size_t small = heldBytes(decoded<TranscriptDelta>(message("transcript.delta", kValidMessages[0].second)));
    EXPECT_LT(small, 1024u);
    // QString stores two bytes per unit, hence twice the cap as the lower bound; the next check
    // leaves less than 1024 bytes for everything else in the event.
    EXPECT_GT(heldBytes(WSInboundEvent(delta)), std::size_t(2 * kMaxTranscriptTextChars));
    EXPECT_LT(heldBytes(WSInboundEvent(delta)), std::size_t(2 * kMaxTranscriptTextChars) + 1024);
}
