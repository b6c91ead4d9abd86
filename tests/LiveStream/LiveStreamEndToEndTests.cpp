/*
 * Runs the real client, router and audio uplink against a development server in the same process.
 * Audio frames and client events go up through the WebSocketClient; scenario messages come back as
 * an event stream that the EventRouter hands to its consumers. Each test starts a call first,
 * because connecting needs the call's ID and token, and then compares what the client saw with
 * what the endpoint counted. Network results arrive asynchronously, so the tests wait for a
 * condition before they read results that depend on it.
 */
#include "ConnectionGate.h"
#include "LiveStreamServer.h"
#include "ManualClock.h"
#include "WaitUntil.h"

#include "Core/SerialExecutor.h"
#include "LiveStream/AudioUplink.h"
#include "LiveStream/EventRouter.h"
#include "LiveStream/QtWebSocketTransport.h"
#include "Printing.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

using namespace tx;
using namespace tx::test;
using namespace std::chrono_literals;

namespace {

// Records what reaches it, on the main thread like the guidance models.
class RecordingConsumer final : public QObject, public EventConsuming {
public:
    QStringList types;
    // Takes the event by value, so it lives in the coroutine frame across the suspensions. The
    // first hop brings the append to this object's thread, where the tests also read the list;
    // home is created on the calling thread and serves as the target for the hop back.
    QCoro::Task<> consume(WSInboundEvent event) override {
        auto home = std::make_unique<QObject>();
        co_await ResumeOn(this);
        types.append(DebugEventLabel(event));
        co_await ResumeOn(home.get());
    }
    // Needs a type member in every alternative of the variant, UnknownEvent included. It is static
    // so that the scenario test can use it without a consumer.
    static QString DebugEventLabel(const WSInboundEvent& event) {
        return std::visit([](const auto& record) { return QString(record.type); }, event);
    }
};

// The payload has 1600 bytes because the endpoint rejects chunks of any other size.
TaggedAudioFrame frame(AudioChannel channel, std::uint64_t sequence) {
    return {channel, sequence, QDateTime::currentDateTimeUtc(), QByteArray(1600, '\x02')};
}

// Inherits the server helper, which gives the test bodies direct access to endpoint, client,
// backend and startCall().
class LiveStreamEndToEnd : public ::testing::Test, protected LiveStreamServer {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test waits on a server
    // that isn't listening.
    void SetUp() override { ASSERT_TRUE(isListening()); }
};

}  // namespace

TEST(DevBackendScenarios, ShippedScenariosDecodeAndTogetherUseEveryInboundType) {
    QSet<QString> types;
    for (const char* name : {"v1-cards", "v2-guidance"}) {
        for (const auto& step : shippedScenario(name)) {
            // Steps without a message have nothing to decode.
            if (!step.message) continue;
            // Turned back into bytes so that the scenario passes through the same decoder as a
            // message from the socket.
            auto event = decodeInboundEvent(QJsonDocument(*step.message).toJson(QJsonDocument::Compact));
            ASSERT_TRUE(event) << name;
            ASSERT_FALSE(std::holds_alternative<UnknownEvent>(*event)) << name;
            types.insert(RecordingConsumer::DebugEventLabel(*event));
        }
    }
    // The set merges both scenarios, so one may lack a type that the other has. The number has to
    // grow with each inbound type the client learns to decode.
    EXPECT_EQ(types.size(), 22);
}

TEST_F(LiveStreamEndToEnd, FramesGoUpAndScenarioEventsComeBackThroughTheRouter) {
    endpoint->setScenario(shippedScenario("v2-guidance", 20));
    const StartedCall call = startCall();
    ASSERT_FALSE(call.token.isEmpty());

    auto consumer = std::make_shared<RecordingConsumer>();
    // The uplink is also an event consumer: it sends audio and is registered with the router
    // below, next to the recorder given to the constructor.
    auto uplink = std::make_shared<AudioUplink>(*client, 5'000'000'000ULL, 2'000'000'000ULL, std::nullopt);
    EventRouter router({consumer});
    router.addConsumer(uplink);

    auto events = QCoro::waitFor(client->connect(call.callID, call.token));
    ASSERT_TRUE(events);
    router.start(*events);
    AsyncQueue<TaggedAudioFrame> frames;
    uplink->start(frames);
    // Both channels use the numbers 1 to 3. That is allowed, as the endpoint checks for growth per
    // channel.
    for (std::uint64_t seq = 1; seq <= 3; ++seq) {
        frames.push(frame(AudioChannel::Rep, seq));
        frames.push(frame(AudioChannel::Customer, seq));
    }
    auto sentEvent = QCoro::waitFor(client->sendClientEvent(QStringLiteral("extend_call"), {}));
    ASSERT_TRUE(sentEvent) << qPrintable(describe(sentEvent.error()));

    // Asserted rather than expected, because first() and last() below need a list that isn't
    // empty.
    ASSERT_TRUE(waitUntil([&] { return consumer->types.size() == 10; }, 5000)) << qPrintable(consumer->types.join(u','));
    EXPECT_EQ(consumer->types.first(), QStringLiteral("transcript.delta"));
    EXPECT_EQ(consumer->types.last(), QStringLiteral("call.ended"));
    ASSERT_TRUE(waitUntil([&] { return events->isFinished(); }, 5000));
    EXPECT_EQ(client->state(), WSConnectionState::connected());  // a clean close changes no state

    const auto& stats = endpoint->stats();
    EXPECT_EQ(stats.chunks.value(QStringLiteral("rep")), 3);
    EXPECT_EQ(stats.chunks.value(QStringLiteral("customer")), 3);
    EXPECT_EQ(stats.clientActions, QStringList{QStringLiteral("extend_call")});
    EXPECT_TRUE(stats.rejections.isEmpty()) << qPrintable(stats.rejections.join(u';'));
    // Waits until the uplink has stopped before it is taken off the router and the frame queue
    // goes out of scope.
    QCoro::waitFor(uplink->stop());
    router.removeConsumer(uplink.get());
}

TEST_F(LiveStreamEndToEnd, OnlyTheIssuedTokenIsAcceptedADropReconnectsAndAConflictEndsTheCall) {
    // An empty scenario sends no call.ended, so the connection ends only through what the test
    // does.
    endpoint->setScenario(QList<dev::ScenarioStep>{});
    const StartedCall call = startCall();
    auto refused = QCoro::waitFor(client->connect(call.callID, QStringLiteral("not-the-token")));
    // connect() succeeds even with a wrong token; the refusal shows up later as a change of state.
    ASSERT_TRUE(refused);
    ASSERT_TRUE(waitUntil([&] { return client->state().kind == WSConnectionState::Kind::Failed; }, 5000));
    EXPECT_EQ(client->state(), WSConnectionState::failed(WSClientError::unauthorized()));
    EXPECT_EQ(endpoint->stats().unauthorized, 1);

    // The stream starts with the current state, which is why the expected list opens with the
    // earlier failure.
    auto states = client->stateStream();
    auto events = QCoro::waitFor(client->connect(call.callID, call.token));
    ASSERT_TRUE(events);
    // The refused attempt was counted under unauthorized only, so this is connection number one.
    ASSERT_TRUE(waitUntil([&] { return endpoint->stats().connections == 1; }, 5000));
    // A dropped connection has no close code: the client comes back after a second.
    endpoint->dropAll();
    ASSERT_TRUE(waitUntil([&] { return endpoint->stats().connections == 2; }, 5000));
    // Unlike the drop before it, this close code ends the event stream and leaves a final failed
    // state, with no further attempt.
    endpoint->closeAll(4409);
    ASSERT_TRUE(waitUntil([&] { return events->isFinished(); }, 5000));
    EXPECT_EQ(client->state(), WSConnectionState::failed(WSClientError::engineConflict()));
    std::vector<WSConnectionState> seen;
    while (auto state = states.tryNext()) seen.push_back(*state);
    // Coming back goes straight from reconnecting(1) to connected; connecting appears only for a
    // connect() call.
    const std::vector<WSConnectionState> expected{WSConnectionState::failed(WSClientError::unauthorized()),
                                                  WSConnectionState::connecting(),
                                                  WSConnectionState::connected(),
                                                  WSConnectionState::reconnecting(1),
                                                  WSConnectionState::connected(),
                                                  WSConnectionState::failed(WSClientError::engineConflict())};
    EXPECT_EQ(seen, expected);
}

TEST_F(LiveStreamEndToEnd, AReconnectCountsAsConnectedOnlyOnceItsSocketHasOpened) {
    endpoint->setScenario(QList<dev::ScenarioStep>{});
    for (const auto& [label, mode] : {std::pair{"a hung server", ConnectionGate::Mode::Hold},
                                      std::pair{"a refused handshake", ConnectionGate::Mode::Refuse}}) {
        SCOPED_TRACE(label);
        // The client talks to the gate, which forwards to the backend's port, so the path can be
        // blocked while the backend keeps running.
        ConnectionGate gate(backend.baseUrl().port());
        ASSERT_TRUE(gate.isListening());
        // The waits between attempts run on this clock and end only when the test advances it.
        ManualClock clock;
        WebSocketClient gated(gate.url(), std::make_shared<QtWebSocketTransport>(300ms), 30.0,
                              std::make_shared<MonotonicReconnectClock>(clock.uptimeClock()), clock.sleepFunction());
        const StartedCall call = startCall();
        auto states = gated.stateStream();
        auto events = QCoro::waitFor(gated.connect(call.callID, call.token));
        ASSERT_TRUE(events);
        // Counted for this call alone, since the same endpoint also served the previous pass of
        // the loop.
        ASSERT_TRUE(waitUntil([&] { return endpoint->stats(call.callID).connections == 1; }, 5000));

        // Two attempts meet the closed gate; each fails and the next wait begins.
        gate.setMode(mode);
        // Comes after the mode change, so that the first reconnect already finds the gate closed.
        endpoint->dropAll();
        for (const double wait : {1.0, 2.0}) {
            // Advance only once the client is asleep; a step made earlier wouldn't count towards a
            // wait that starts afterwards.
            ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() == 1; }, 5000));
            const int accepted = gate.accepted();
            clock.advanceSeconds(wait);
            // One more accepted connection shows that the attempt was made, and a new sleeper that
            // it failed and the next wait has begun.
            ASSERT_TRUE(waitUntil([&] { return gate.accepted() == accepted + 1 && clock.pendingSleepers() == 1; }, 5000));
        }
        EXPECT_EQ(gated.state(), WSConnectionState::reconnecting(3));
        // Open again, the third attempt reaches the backend.
        gate.setMode(ConnectionGate::Mode::Forward);
        // The waits double: 1, 2 and now 4 seconds.
        clock.advanceSeconds(4);
        ASSERT_TRUE(waitUntil([&] { return gated.state() == WSConnectionState::connected(); }, 5000));
        // The two attempts at the closed gate never reached the backend, which sees only the
        // original connection and the third attempt.
        EXPECT_EQ(endpoint->stats(call.callID).connections, 2);

        std::vector<WSConnectionState> seen;
        while (auto state = states.tryNext()) seen.push_back(*state);
        // No connected stands between the reconnecting entries, although the gate had accepted a
        // TCP connection each time.
        const std::vector<WSConnectionState> expected{
            WSConnectionState::disconnected(),    WSConnectionState::connecting(),     WSConnectionState::connected(),
            WSConnectionState::reconnecting(1), WSConnectionState::reconnecting(2), WSConnectionState::reconnecting(3),
            WSConnectionState::connected()};
        EXPECT_EQ(seen, expected);
        // Ends the connection before this pass's client, clock and gate are destroyed.
        QCoro::waitFor(gated.disconnect());
    }
}

TEST_F(LiveStreamEndToEnd, TheEndpointRefusesFramesThatBreakTheProtocol) {
    endpoint->setScenario(QList<dev::ScenarioStep>{});
    const StartedCall call = startCall();
    ASSERT_TRUE(QCoro::waitFor(client->connect(call.callID, call.token)));
    const QByteArray good = encodeAudioChunk(frame(AudioChannel::Rep, 5));
    // Nine frames, of which the first and the customer one are valid. Every other frame breaks one
    // more rule, and the order matters because the reasons are compared in sequence. The 1599-byte
    // chunk uses sequence 6 so that it fails on its size and not on its number. The replace()
    // relies on compact JSON without spaces; if it matched nothing, the frame would be rejected
    // for its repeated sequence instead.
    const QList<QByteArray> frames = {
        good,
        encodeAudioChunk(frame(AudioChannel::Rep, 5)),  // the sequence must grow per channel
        encodeAudioChunk(frame(AudioChannel::Customer, 1)),
        QByteArray(good).replace("\"channel\":\"rep\"", "\"channel\":\"video\""),
        encodeAudioChunk({AudioChannel::Rep, 6, QDateTime::currentDateTimeUtc(), QByteArray(1599, '\x01')}),
        QByteArray(R"({"type":"client.heartbeat","version":2,"timestamp":"2026-12-16T10:00:00.000Z"})"),
        QByteArray(R"({"type":"client.heartbeat","version":1,"timestamp":"2026-12-16T10:00:00"})"),
        QByteArray(R"({"type":"client.event","version":1,"timestamp":"2026-12-16T10:00:00Z","action":"x"})"),
        QByteArray("[]"),
    };
    // Each send is awaited before the next, which keeps the order. A rejected frame doesn't end
    // the connection, so the later ones still arrive.
    for (const QByteArray& f : frames) ASSERT_TRUE(QCoro::waitFor(client->send(f)));
    ASSERT_TRUE(waitUntil([&] { return endpoint->stats().rejections.size() == 7; }, 5000));
    // Joined into one std::string so that a failure prints as readable text.
    EXPECT_EQ(
        endpoint->stats().rejections.join(u'|').toStdString(),
        (QStringList{"audio.chunk: rep sequence does not increase", "audio.chunk: unknown channel",
                     "audio.chunk: payload is not Base64 of 1600 bytes", "client.heartbeat: version is not 1",
                     "client.heartbeat: bad timestamp", "client.event: needs an action and a payload object", "not a JSON object"}
             .join(u'|')
             .toStdString()));
    EXPECT_EQ(endpoint->stats().chunks.value(QStringLiteral("rep")), 1);
    EXPECT_EQ(endpoint->stats().chunks.value(QStringLiteral("customer")), 1);
}
