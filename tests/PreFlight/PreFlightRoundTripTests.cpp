/*
 * Runs the server round trip against a development backend in the same process, over a real
 * websocket, and then checks its pure helpers on their own. The fixture's run() builds a new
 * PreFlightRoundTrip, hands it a maker that counts record creations, and blocks on the coroutine
 * until it ends. A test then holds the result against three witnesses: the backend's stored
 * records, the stream endpoint's per-record stats, and the captured "pre-flight" log lines. The
 * socket closes after run() has returned, so close codes are polled for instead of read at once.
 * The tests at the end need no backend and cover message parsing, error texts, socket URLs and
 * chunk encoding.
 */
#include "PreFlight/PreFlightRoundTrip.h"

#include "Core/Logging.h"
#include "LiveStream/QtWebSocketTransport.h"
#include "PreFlightTestSupport.h"
#include "WaitUntil.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QTimer>

using namespace tx;
using namespace tx::test;
using namespace std::chrono_literals;

namespace {

class RoundTripAgainstDevBackend : public ::testing::Test {
protected:
    // GoogleTest calls this before it destroys the fixture, so events still queued by a finished
    // run are handled while dev and log exist.
    void TearDown() override { runPendingEvents(); }
    // The final 2 agrees with ScriptedAnswers, where a failure worth retrying ends on attempt 2.
    PreFlightRoundTrip roundTrip(std::chrono::milliseconds deadline = 3s) const {
        return PreFlightRoundTrip(std::make_shared<QtWebSocketTransport>(), dev.backend.baseUrl(), deadline, 50ms, 2);
    }
    // Counts when the maker is called, before the backend has answered, so a creation that fails
    // counts too. With Create500 the count reaches 2 although neither call yields a record. The
    // lambda holds this, so it must not outlive the fixture.
    PreFlightRoundTrip::RecordMaker createRecord() {
        return [this] {
            ++created;
            return dev.service->createPreFlight(QStringLiteral("fingerprint-1"));
        };
    }
    // waitFor spins an event loop until the coroutine ends. That loop also serves the backend in
    // this process and fires the tests' timers, and it keeps the local trip alive for as long as
    // its coroutine runs.
    PreFlightRoundTrip::Result run(const QByteArray& pcm, std::chrono::milliseconds deadline = 3s, CancelToken cancel = {}) {
        auto trip = roundTrip(deadline);
        return QCoro::waitFor(trip.run(pcm, createRecord(), cancel));
    }
    QStringList recordStatuses() {
        QStringList statuses;
        for (const auto& record : dev.backend.state().preFlightRecords) statuses.append(record.status);
        return statuses;
    }

    DevBackendFixture dev;
    LogCapture log;
    // Maker calls so far in the test; ScriptedAnswers sets it back to 0 for each case.
    int created = 0;
};

TEST_F(RoundTripAgainstDevBackend, PassingCheckSendsTheFirstTenSecondsAndSavesTheRecord) {
    // 30 s × 16000 samples × 2 bytes = 960000 bytes, three times what may be sent, so a run that
    // sends everything fails the byte count below.
    const QByteArray pcm = tone(30);
    const auto result = run(pcm);
    // An ASSERT, because the next line dereferences the result.
    ASSERT_TRUE(result) << PreFlightRoundTrip::describe(result.error()).toStdString();
    EXPECT_EQ(*result, 3);
    ASSERT_EQ(dev.backend.state().preFlightRecords.size(), 1);
    const auto& record = dev.backend.state().preFlightRecords.first();
    EXPECT_EQ(record.status, "passed");
    EXPECT_TRUE(record.completedAt.has_value());
    EXPECT_EQ(record.deviceFingerprint, QString("fingerprint-1"));
    // A copy taken now. The close code may still be missing from it, which is why the stats are
    // read again further down.
    const auto stats = dev.stream->stats().value(record.recordID);
    // 200 frames for 320000 bytes makes 1600 bytes a frame, or 50 ms of audio.
    EXPECT_EQ(stats.frames, 200);
    EXPECT_EQ(stats.bytes, 320000);
    EXPECT_TRUE(stats.rejections.isEmpty()) << stats.rejections.join("; ").toStdString();
    // The counts above would also hold for altered audio of the right length; the hash ties the
    // received bytes to the start of the recording.
    EXPECT_EQ(stats.sha256, QCryptographicHash::hash(pcm.left(320000), QCryptographicHash::Sha256).toHex());
    // The close reaches the endpoint some time after run() returns, and 0 stands for "not closed
    // yet".
    ASSERT_TRUE(waitUntil([&] { return dev.stream->stats().value(record.recordID).closeCode != 0; }));
    EXPECT_EQ(dev.stream->stats().value(record.recordID).closeCode, 1001);
    EXPECT_TRUE(log.records("pre-flight").isEmpty());
}

TEST_F(RoundTripAgainstDevBackend, TooLittleAudioCreatesNothing) {
    // tone(10) is exactly 320000 bytes, so this is one byte below the limit.
    const auto result = run(tone(10).left(319999));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), PreFlightRoundTripFailure(PreFlightRoundTripError::InsufficientAudio));
    // The length is checked before the maker is called; otherwise a recording that is too short
    // would leave a record behind on the server.
    EXPECT_EQ(created, 0);
    EXPECT_TRUE(log.records("pre-flight").isEmpty());
}

TEST_F(RoundTripAgainstDevBackend, SilenceIsReceivedButNotTranscribed) {
    // Ten full seconds, so the length check passes and the failure comes from the missing
    // transcript.
    const auto result = run(QByteArray(320000, '\0'));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), PreFlightRoundTripFailure(PreFlightRoundTripError::Incomplete));
    // One entry also shows that Incomplete is not retried: a second attempt would have left a
    // second record.
    EXPECT_EQ(recordStatuses(), QStringList{"failed"});
}

// Every scripted answer: the outcome, records made, and the final log line.
TEST_F(RoundTripAgainstDevBackend, ScriptedAnswers) {
    struct Case {
        dev::PreFlightScenario scenario;
        QString outcome;  // describe() of the failure, or "3" for the count
        // Calls of the maker, which is also the number of the last attempt. For the Create
        // failures no record exists, yet the calls count.
        int records;
        QString finalLine;  // the last "pre-flight" log line, empty for none
        // An attempt's deadline: short where an attempt must time out, long
        // where each ends on its own (slow builds take seconds for one).
        std::chrono::milliseconds deadline = 30s;
    };
    // Server errors of the 5xx kind, websocket failures and timeouts are tried twice. A 401, a 404
    // and an incomplete answer end the run on attempt 1, as repeating them would bring the same
    // answer. Silent has to use up its 1500 ms twice, about 3 s in all. SilentFirstAttempt gets 6
    // s because its second attempt must have time to finish.
    const QList<Case> cases{
        {dev::PreFlightScenario::Create500, "http 500", 2, "Pre-flight server check failed on attempt 2 (record none): http 500"},
        {dev::PreFlightScenario::Create503, "http 503", 2, "Pre-flight server check failed on attempt 2 (record none): http 503"},
        {dev::PreFlightScenario::Create401, "http 401", 1, "Pre-flight server check failed on attempt 1 (record none): http 401"},
        {dev::PreFlightScenario::Create404, "http 404", 1, "Pre-flight server check failed on attempt 1 (record none): http 404"},
        {dev::PreFlightScenario::HandshakeRefused, "websocket failure", 2, "websocket failure"},
        {dev::PreFlightScenario::DropMidSend, "websocket failure", 2, "websocket failure"},
        {dev::PreFlightScenario::CompleteBeforeTranscript, "PreFlightRoundTripError.incomplete", 1,
         "PreFlightRoundTripError.incomplete"},
        {dev::PreFlightScenario::RepBytesShort, "PreFlightRoundTripError.incomplete", 1, "PreFlightRoundTripError.incomplete"},
        {dev::PreFlightScenario::RepBytesString, "PreFlightRoundTripError.incomplete", 1, "PreFlightRoundTripError.incomplete"},
        {dev::PreFlightScenario::NoTranscriptCount, "PreFlightRoundTripError.incomplete", 1,
         "PreFlightRoundTripError.incomplete"},
        {dev::PreFlightScenario::Silent, "PreFlightRoundTripError.timedOut", 2, "PreFlightRoundTripError.timedOut", 1500ms},
        {dev::PreFlightScenario::SilentFirstAttempt, "3", 2, "", 6s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(dev::toWire(c.scenario).toStdString());
        // The cases share one fixture, so records, log and counter are emptied first. A line left
        // over from the case before could otherwise satisfy the log checks.
        dev.backend.state().preFlightRecords.clear();
        dev.stream->setScenario(c.scenario);
        log.clear();
        created = 0;
        // Twelve seconds is 384000 bytes, above the 320000 needed, so no case fails for lack of
        // audio.
        const auto result = run(tone(12), c.deadline);
        EXPECT_EQ(result ? QString::number(*result) : PreFlightRoundTrip::describe(result.error()), c.outcome);
        EXPECT_EQ(created, c.records);
        const QStringList lines = log.messages("pre-flight");
        // A run that succeeds on its second attempt leaves the retry notice as its last line and
        // logs no final failure.
        if (c.finalLine.isEmpty()) {
            EXPECT_TRUE(lines.isEmpty() || lines.last().endsWith(" — retrying")) << lines.join('\n').toStdString();
        } else {
            ASSERT_FALSE(lines.isEmpty());
            // Compared by its end, since a record ID that the table can't know stands in the
            // middle of the line once a record exists.
            EXPECT_TRUE(lines.last().endsWith(c.finalLine)) << lines.last().toStdString();
            EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Pre-flight server check failed on attempt %1").arg(c.records)));
        }
        // Two attempts mean that the first line is the notice about attempt 1, whether attempt 2
        // then failed or passed.
        if (c.records == 2) {
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_TRUE(lines.first().startsWith("Pre-flight server check attempt 1 failed (record "));
            EXPECT_TRUE(lines.first().endsWith(" — retrying"));
        }
        // The socket address carries the token in its query, so a log line that quoted the address
        // would give it away.
        for (const QString& line : lines) EXPECT_FALSE(line.contains("token")) << line.toStdString();
    }
}

TEST_F(RoundTripAgainstDevBackend, CancellingWhileWaitingClosesWith1001AndLogsNothing) {
    dev.stream->setScenario(dev::PreFlightScenario::Silent);
    CancelToken cancel;
    // Set before run() because run() blocks. The lambda's copy of the token has to cancel the copy
    // given to the run, so copies must share their state. At 500 ms the cancel comes well before
    // the 10 s deadline, which rules out a timeout as the cause.
    QTimer::singleShot(500ms, [cancel] { cancel.cancel(); });
    const auto result = run(tone(12), 10s, cancel);
    ASSERT_FALSE(result);
    EXPECT_TRUE(std::holds_alternative<RoundTripCancelled>(result.error()));
    // A cancelled attempt is not followed by another.
    EXPECT_EQ(created, 1);
    const QString recordID = dev.backend.state().preFlightRecords.first().recordID;
    ASSERT_TRUE(waitUntil([&] { return dev.stream->stats().value(recordID).closeCode != 0; }));
    EXPECT_EQ(dev.stream->stats().value(recordID).closeCode, 1001);
    EXPECT_TRUE(log.records("pre-flight").isEmpty());
}

TEST_F(RoundTripAgainstDevBackend, CancellingDuringAHangingCreationLogsNothing) {
    dev.stream->setScenario(dev::PreFlightScenario::CreateNever);
    CancelToken cancel;
    QTimer::singleShot(300ms, [cancel] { cancel.cancel(); });
    auto trip = roundTrip();
    // This maker passes the token to the creation request as well, so the cancel reaches the
    // request that hangs. It does not go through createRecord(), so created stays 0 here.
    const auto result = QCoro::waitFor(trip.run(
        tone(12), [&] { return dev.service->createPreFlight({}, cancel); }, cancel));
    ASSERT_FALSE(result);
    EXPECT_TRUE(std::holds_alternative<RoundTripCancelled>(result.error()));
    EXPECT_TRUE(log.records("pre-flight").isEmpty());
}

// A completion counts as saved when rep_bytes is the number 320000, the reported transcript count
// is above zero and the second argument is too. The two counts need not agree: 3 in the message
// with 2 as the argument passes.
TEST(PreFlightRoundTripProtocol, SavedCompletion) {
    const auto object = [](const char* json) { return QJsonDocument::fromJson(json).object(); };
    EXPECT_TRUE(PreFlightRoundTripProtocol::savedCompletion(
        object(R"({"type":"preflight.complete","rep_bytes":320000,"transcript_chunks_received":3})"), 2));
    // The same message as above with 0 as the second argument, so the message alone is not enough.
    EXPECT_FALSE(PreFlightRoundTripProtocol::savedCompletion(
        object(R"({"type":"preflight.complete","rep_bytes":320000,"transcript_chunks_received":3})"), 0));
    EXPECT_FALSE(PreFlightRoundTripProtocol::savedCompletion(
        object(R"({"type":"preflight.complete","rep_bytes":319999,"transcript_chunks_received":3})"), 1));
    // Digits in a JSON string are refused and not converted.
    EXPECT_FALSE(PreFlightRoundTripProtocol::savedCompletion(
        object(R"({"type":"preflight.complete","rep_bytes":"320000","transcript_chunks_received":3})"), 1));
    // Cutting the fraction off would give 320000 and let this through, so the value must be a
    // whole number as sent.
    EXPECT_FALSE(PreFlightRoundTripProtocol::savedCompletion(
        object(R"({"type":"preflight.complete","rep_bytes":320000.5,"transcript_chunks_received":3})"), 1));
    // A missing count is treated like the zero in the next case.
    EXPECT_FALSE(PreFlightRoundTripProtocol::savedCompletion(object(R"({"type":"preflight.complete","rep_bytes":320000})"), 1));
    EXPECT_FALSE(PreFlightRoundTripProtocol::savedCompletion(
        object(R"({"type":"preflight.complete","rep_bytes":320000,"transcript_chunks_received":0})"), 1));
}

TEST(PreFlightRoundTripErrors, DescribeAndTransience) {
    struct Case {
        PreFlightRoundTripFailure failure;
        QString text;
        bool transient;
    };
    // The texts keep the status or code and drop the rest: "secret body", "detail" and the address
    // with its token must not turn up in them. Among HTTP and backend errors, 0, 502 and 503 are
    // worth a retry, while 403 and 409 are not. A cancel is never transient, whether it comes from
    // the transport or from the run.
    const QList<Case> cases{
        {PreFlightRoundTripError::TimedOut, "PreFlightRoundTripError.timedOut", true},
        {PreFlightRoundTripError::Incomplete, "PreFlightRoundTripError.incomplete", false},
        {PreFlightRoundTripError::InsufficientAudio, "PreFlightRoundTripError.insufficientAudio", false},
        {CallSessionServiceError::http(503, "secret body"), "http 503", true},
        {CallSessionServiceError::http(0, "x"), "http 0", true},
        {CallSessionServiceError::http(403, "x"), "http 403", false},
        {CallSessionServiceError::backend(502, "bad_gateway", "detail"), "backend 502 bad_gateway", true},
        {CallSessionServiceError::backend(409, "conflict", "detail"), "backend 409 conflict", false},
        {CallSessionServiceError::missingClerkJWT(), "CallSessionServiceError.missingClerkJWT", false},
        {CallSessionServiceError::invalidWSURL("http"), "CallSessionServiceError.invalidWSURL", false},
        {CallSessionServiceError::decodeFailed("x"), "CallSessionServiceError.decodeFailed", false},
        {TransportError{TransportError::Kind::NoConnection}, "transport noConnection", true},
        {TransportError{TransportError::Kind::TimedOut}, "transport timedOut", true},
        {TransportError{TransportError::Kind::Failed}, "transport failed", true},
        {TransportError{TransportError::Kind::Cancelled}, "transport cancelled", false},
        {WebSocketFailure{"ws://host/?token=abc refused"}, "websocket failure", true},
        {RoundTripCancelled{}, "cancelled", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PreFlightRoundTrip::describe(c.failure), c.text);
        EXPECT_EQ(PreFlightRoundTrip::isTransient(c.failure), c.transient) << c.text.toStdString();
    }
}

TEST(PreFlightRoundTripSocket, URLKeepsTheTokenWholeAndAllowsPlainSocketsOnlyOnLoopback) {
    // Returns "none" when no URL is made. The default token is built from characters that have a
    // meaning in a query or in percent encoding, so a missed escape changes the result.
    const auto url = [](QString ws, QString rest, QString token = "a+b&c=d#e%f g") {
        const auto made = PreFlightRoundTrip::socketURL({"rec", "seat", QUrl(ws), token}, QUrl(rest));
        return made ? made->toString(QUrl::FullyEncoded) : QString("none");
    };
    // Traced: + becomes %2B, & %26, = %3D, # %23, % %25 and the space %20. An unescaped & would
    // end the token early, and # would begin a fragment.
    EXPECT_EQ(url("wss://api.example.com/v1/pre-flight/rec/stream", "https://api.example.com"),
              "wss://api.example.com/v1/pre-flight/rec/stream?token=a%2Bb%26c%3Dd%23e%25f%20g");
    // A query that is already there is kept, and the token is added after it.
    EXPECT_EQ(url("wss://api.example.com/s?v=1", "https://api.example.com", "t"), "wss://api.example.com/s?v=1&token=t");
    EXPECT_EQ(url("ws://127.0.0.1:8000/s", "http://127.0.0.1:8000", "t"), "ws://127.0.0.1:8000/s?token=t");
    // For a plain ws address both hosts must be loopback: here the socket's is not, and in the
    // next case the REST server's is not.
    EXPECT_EQ(url("ws://api.example.com/s", "http://127.0.0.1:8000"), "none");
    EXPECT_EQ(url("ws://127.0.0.1/s", "https://api.example.com"), "none");
    // Loopback does not help a scheme that is not a websocket one.
    EXPECT_EQ(url("http://127.0.0.1/s", "http://127.0.0.1"), "none");
    // What the server reads back is the token as issued.
    const auto made = PreFlightRoundTrip::socketURL({"rec", "seat", QUrl("wss://h/s"), "a+b&c=d#e%f g"}, QUrl("https://h"));
    // QUrlQuery leaves a bare + as it is, while form decoders read it as a space; sending %2B
    // gives the same token under both.
    EXPECT_EQ(QUrlQuery(*made).queryItemValue("token", QUrl::FullyDecoded), "a+b&c=d#e%f g");
}

TEST(PreFlightRoundTripSocket, ChunkMessage) {
    const QByteArray chunk(1600, '\x7f');
    // The 250 ms are there to be dropped: the expected timestamp ends in whole seconds.
    const auto when = QDateTime(QDate(2026, 12, 16), QTime(8, 0, 0, 250), Qt::UTC);
    const QJsonObject message = QJsonDocument::fromJson(PreFlightRoundTrip::encodeChunk(chunk, 7, when)).object();
    EXPECT_EQ(message.value("type").toString(), "audio.chunk");
    EXPECT_EQ(message.value("version").toInt(), 1);
    EXPECT_EQ(message.value("timestamp").toString(), "2026-12-16T08:00:00Z");
    EXPECT_EQ(message.value("channel").toString(), "rep");
    // Decoded before comparing, so the check covers the audio bytes themselves.
    EXPECT_EQ(QByteArray::fromBase64(message.value("payload").toString().toLatin1()), chunk);
    EXPECT_EQ(message.value("sequence").toInt(), 7);
    EXPECT_FALSE(message.contains("traceparent"));
}

}  // namespace
