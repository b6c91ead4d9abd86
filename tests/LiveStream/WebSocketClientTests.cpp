/*
 * Drives WebSocketClient through a fake transport and a manual clock, so reconnect delays pass
 * only when a test advances the clock. The fixture's connect() returns the event queue of a call,
 * while a separate queue records the state changes and a log capture the messages. Tests script
 * the sockets through onCreate or by index, wait for the client to settle, and then compare
 * events, states, requested sleeps and log lines. The remaining tests cover how the stream URL is
 * built and what happens when it cannot be.
 */
#include "FakeTransport.h"
#include "ManualClock.h"
#include "WaitUntil.h"

#include "LiveStream/WebSocketClient.h"
#include "Printing.h"

#include <QCoroTask>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tx;
using namespace tx::test;
using namespace std::chrono_literals;
using State = WSConnectionState;

namespace {

const QString kClient = QStringLiteral("ws-client");

// The second is padded to two digits, so 3 gives 14:05:03Z. Tests read it back from the parsed
// timestamp to tell events apart, so it must stay within 0 to 59.
QString heartbeat(int second) {
    return QStringLiteral(R"({"type":"client.heartbeat","version":1,"timestamp":"2025-03-01T14:05:%1Z"})")
        .arg(second, 2, 10, QLatin1Char('0'));
}

class WebSocketClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        client = std::make_unique<WebSocketClient>(QUrl(QStringLiteral("https://api.example.test:8443/base")), transport, 30.0,
                                                   std::make_shared<MonotonicReconnectClock>(clock.uptimeClock()),
                                                   clock.sleepFunction(), clock.wallClock());
        states = client->stateStream();
        drainStates();  // the initial state
    }
    // Disconnecting is awaited while the clock, the transport and the log capture still exist, so
    // no reconnect loop outlives them. It also runs after tests that have disconnected already, so
    // a second call must be harmless.
    void TearDown() override {
        QCoro::waitFor(client->disconnect());
        client.reset();
    }

    AsyncQueue<WSInboundEvent> connect() {
        auto events = QCoro::waitFor(client->connect(QStringLiteral("call-1"), QStringLiteral("tok")));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method has to
        // return one.
        EXPECT_TRUE(events);
        // Copies of an AsyncQueue share one queue, so the test sees through this copy what the
        // client pushes and when it finishes the stream.
        return *events;
    }
    std::vector<State> drainStates() {
        std::vector<State> out;
        while (auto s = states.tryNext()) out.push_back(*s);
        return out;
    }
    // Lets the client's next reconnect delay run out; false when it asked for none.
    bool passNextDelay() {
        // Waits for either outcome, a pending delay or the Failed state, so giving up ends the
        // caller's loop without sitting out the wait. A clean close leads to neither, so don't
        // call this after one.
        if (!waitUntil([&] { return clock.pendingSleepers() == 1 || client->state().kind == State::Kind::Failed; })) return false;
        if (clock.pendingSleepers() != 1) return false;
        // Advances by exactly the delay requested last, which wakes the sleeper and moves the
        // reconnect window on by the same amount.
        clock.advance(clock.requestedSleeps().back());
        return true;
    }

    ManualClock clock;
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::unique_ptr<WebSocketClient> client;
    AsyncQueue<State> states;
    LogCapture logs;
};

}  // namespace

TEST(LiveStreamURL, BuildsFromSchemeHostAndPortOnly) {
    // The base has a path, a query and a fragment, none of which may reach the result. Its https
    // turns into wss, and the port is kept.
    auto url = liveStreamURL(QUrl(QStringLiteral("https://h.example:8443/api/v9?x=1#f")), QStringLiteral("c-1"),
                             QStringLiteral("a+b&c=d"));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), QStringLiteral("wss"));
    EXPECT_EQ(url->host(), QStringLiteral("h.example"));
    EXPECT_EQ(url->port(), 8443);
    EXPECT_EQ(url->path(), QStringLiteral("/v1/calls/c-1/stream"));
    const QUrlQuery query(*url);
    // The token holds characters with a meaning in a query. Left unescaped, its & would split it
    // into two items, the second being c=d.
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded),
              (QList<QPair<QString, QString>>{{QStringLiteral("token"), QStringLiteral("a+b&c=d")},
                                              {QStringLiteral("live_engine"), QStringLiteral("v2")},
                                              {QStringLiteral("client_caps"), QStringLiteral("auto_end")}}));
    // A slash inside the call ID is escaped to %2F; as a plain slash it would add a path segment.
    EXPECT_EQ(liveStreamURL(QUrl(QStringLiteral("http://127.0.0.1")), QStringLiteral("a/b"), QStringLiteral("t"))
                  ->toString(QUrl::RemoveQuery),
              QStringLiteral("ws://127.0.0.1/v1/calls/a%2Fb/stream"));
    EXPECT_FALSE(liveStreamURL(QUrl(QStringLiteral("/relative")), QStringLiteral("c"), QStringLiteral("t")));
    // Call IDs that would not stay one path segment.
    for (const char* id : {"", ".", ".."})
        EXPECT_FALSE(liveStreamURL(QUrl(QStringLiteral("https://h.example")), QString::fromLatin1(id), QStringLiteral("t")))
            << id;
    // Three dots are an ordinary segment. Only one or two dots have a special meaning in a path.
    EXPECT_TRUE(liveStreamURL(QUrl(QStringLiteral("https://h.example")), QStringLiteral("..."), QStringLiteral("t")));
}

TEST_F(WebSocketClientTest, TerminalCloseCodesFailAtOnceAndCleanCloseOnlyEndsTheStream) {
    struct Case {
        qint64 code;
        std::optional<WSClientError> error;
    };
    // The four codes with an error are final and must not be retried. 1000 carries no error: the
    // stream ends and the state stays connected.
    const Case cases[] = {{4401, WSClientError::unauthorized()},
                          {4429, WSClientError::throttled()},
                          {4002, WSClientError::replaced()},
                          {4409, WSClientError::engineConflict()},
                          {1000, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        logs.clear();
        // All cases share one client, so the disconnected state left by the previous round is
        // thrown away before the new call.
        drainStates();
        auto events = connect();
        // Each round adds a socket to the same transport, so the current one is the last.
        transport->socket(transport->count() - 1)->end(c.code);
        ASSERT_TRUE(waitUntil([&] { return events.isFinished(); }));
        const auto expected = c.error ? std::vector<State>{State::connecting(), State::connected(), State::failed(*c.error)}
                                      : std::vector<State>{State::connecting(), State::connected()};
        // The end of the stream and the final state are awaited separately, so the test does not
        // depend on which shows first.
        ASSERT_TRUE(waitUntil([&] { return client->state() == expected.back(); }));
        EXPECT_EQ(drainStates(), expected);
        const QStringList lines = logs.messages(kClient);
        EXPECT_TRUE(lines.filter(QStringLiteral("reconnect")).isEmpty());
        EXPECT_EQ(lines.filter(QStringLiteral("WS recv error")).size(), c.error ? 1 : 0);
        QCoro::waitFor(client->disconnect());
    }
    // No code in the table may have asked for a delay, which is what a reconnect would begin with.
    EXPECT_EQ(clock.requestedSleeps().size(), 0u);
}

TEST_F(WebSocketClientTest, RefusedSocketsAreRetriedWithBackoffUntilTheWindowPasses) {
    // The first socket opens and drops; every reconnect is refused before it opens.
    transport->onCreate = [](FakeSocket& socket, std::size_t index) {
        if (index == 0)
            socket.end(0);
        else
            socket.refuseOpening();
    };
    auto events = connect();
    int delays = 0;
    while (passNextDelay()) ++delays;
    ASSERT_TRUE(waitUntil([&] { return events.isFinished(); }));

    // The delays double from 1 s and stay at 4 s. After eight of them 27 s have passed, which is
    // inside the 30 s window, so a ninth is requested; it brings the total to 31 s, and the
    // refusal that follows ends the retries.
    std::vector<std::chrono::nanoseconds> expectedSleeps{1s, 2s, 4s, 4s, 4s, 4s, 4s, 4s, 4s};
    EXPECT_EQ(clock.requestedSleeps(), expectedSleeps);
    // The first socket plus one for each of the nine delays.
    EXPECT_EQ(transport->count(), 10u);
    // No attempt opened, so none reported the call connected.
    std::vector<State> expected{State::connecting(), State::connected()};
    for (int attempt = 1; attempt <= 9; ++attempt) expected.push_back(State::reconnecting(attempt));
    expected.push_back(State::failed(WSClientError::disconnected(std::nullopt)));
    EXPECT_EQ(drainStates(), expected);
    EXPECT_TRUE(
        logs.contains(kClient, LogLevel::Error, QStringLiteral("WS reconnect window elapsed without recovery; giving up")));
    EXPECT_TRUE(logs.contains(kClient, LogLevel::Info, QStringLiteral("WS reconnect attempt 9")));
    // Every socket logs its end once, the refused ones included.
    EXPECT_EQ(logs.messages(kClient).filter(QStringLiteral("WS recv error: connection ended code=0")).size(), 10);
}

TEST_F(WebSocketClientTest, ASocketWithTrafficRestartsTheWindowAndTheAttemptCount) {
    transport->onCreate = [](FakeSocket& socket, std::size_t index) {
        // Only socket 3 receives a message before it drops. Sockets 1 and 2 open as well, but
        // opening alone must not reset anything.
        if (index == 3) socket.deliver(heartbeat(3));
        if (index == 4)
            socket.end(4409);
        else
            socket.end(index == 3 ? 1006 : 0);
    };
    auto events = connect();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(passNextDelay());
    ASSERT_TRUE(waitUntil([&] { return events.isFinished(); }));

    // The delay grows over the first three drops and falls back to 1 s after socket 3, whose
    // heartbeat also restarts the attempt number at 1. Socket 4 then ends with a final code, so
    // there is no fifth delay.
    std::vector<std::chrono::nanoseconds> expectedSleeps{1s, 2s, 4s, 1s};
    EXPECT_EQ(clock.requestedSleeps(), expectedSleeps);
    const std::vector<State> expected{State::connecting(),
                                      State::connected(),
                                      State::reconnecting(1),
                                      State::connected(),
                                      State::reconnecting(2),
                                      State::connected(),
                                      State::reconnecting(3),
                                      State::connected(),
                                      State::reconnecting(1),
                                      State::connected(),
                                      State::failed(WSClientError::engineConflict())};
    EXPECT_EQ(drainStates(), expected);
    // The heartbeat can still be taken after the stream has finished: finishing does not discard
    // what is queued.
    auto first = events.tryNext();
    ASSERT_TRUE(first && std::holds_alternative<ClientHeartbeat>(*first));
}

TEST_F(WebSocketClientTest, EventsOfEverySocketArriveOnOneStreamInOrder) {
    transport->onCreate = [](FakeSocket& socket, std::size_t index) {
        socket.deliver(heartbeat(static_cast<int>(index)));
        socket.deliver(QStringLiteral("not json"));  // dropped, the socket goes on
        socket.deliver(heartbeat(static_cast<int>(index) + 10));
        // 1011 leads to a reconnect and so to a second socket, while 1000 ends the call. The same
        // event queue has to serve both sockets.
        socket.end(index == 0 ? 1011 : 1000);
    };
    auto events = connect();
    ASSERT_TRUE(passNextDelay());
    ASSERT_TRUE(waitUntil([&] { return events.isFinished(); }));
    QList<int> seconds;
    while (auto event = events.tryNext()) seconds.append(std::get<ClientHeartbeat>(*event).timestamp.time().second());
    // Socket 0 delivers 0 and 10, socket 1 delivers 1 and 11. The broken text between them leaves
    // no gap and does not end a socket.
    EXPECT_EQ(seconds, (QList<int>{0, 10, 1, 11}));
    EXPECT_EQ(client->state(), State::connected());
}

TEST_F(WebSocketClientTest, DisconnectDuringADelayEndsEverythingQuietly) {
    transport->onCreate = [](FakeSocket& socket, std::size_t) { socket.end(0); };
    auto events = connect();
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() == 1; }));
    QCoro::waitFor(client->disconnect());
    EXPECT_TRUE(events.isFinished());
    // The delay was cancelled, not merely forgotten, so no sleeper is left on the clock.
    EXPECT_EQ(clock.pendingSleepers(), 0u);
    // Well past the 1 s delay that was pending: a loop still alive would open a second socket now.
    clock.advance(10s);
    QCoreApplication::processEvents();
    EXPECT_EQ(transport->count(), 1u);
    EXPECT_EQ(drainStates(),
              (std::vector<State>{State::connecting(), State::connected(), State::reconnecting(1), State::disconnected()}));
    EXPECT_FALSE(
        logs.contains(kClient, LogLevel::Error, QStringLiteral("WS reconnect window elapsed without recovery; giving up")));
    EXPECT_EQ(logs.messages(kClient).last(), QStringLiteral("WS disconnected."));
}

TEST_F(WebSocketClientTest, DisconnectClosesTheSocketWith1000AndWorksWithoutACall) {
    QCoro::waitFor(client->disconnect());
    // The client was disconnected already, yet the state is reported again and the log line is
    // written.
    EXPECT_EQ(drainStates(), (std::vector<State>{State::disconnected()}));
    EXPECT_EQ(logs.messages(kClient), QStringList{QStringLiteral("WS disconnected.")});

    auto events = connect();
    QCoro::waitFor(client->disconnect());
    EXPECT_EQ(transport->socket(0)->cancelledWith(), 1000);
    EXPECT_TRUE(events.isFinished());
    EXPECT_EQ(client->state(), State::disconnected());
}

TEST_F(WebSocketClientTest, SendChecksTheSocketAndTheTextThenSendsOneTextFrame) {
    using Error = WSSendError;
    auto notConnected = QCoro::waitFor(client->send("{}"));
    ASSERT_FALSE(notConnected);
    EXPECT_EQ(notConnected.error(), Error(WSClientError::connectionFailed(QStringLiteral("Not connected"))));

    connect();
    // Neither byte can occur in UTF-8. The frame goes out as text, which must be valid UTF-8, so
    // it is turned down before it reaches the socket.
    auto invalid = QCoro::waitFor(client->send(QByteArray("\xff\xfe", 2)));
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error(), Error(WSClientError::connectionFailed(QStringLiteral("Frame is not valid UTF-8"))));

    // Moves the clock by a fraction, so the expected timestamp below shows that only whole seconds
    // are written.
    clock.advanceSeconds(0.75);
    ASSERT_TRUE(QCoro::waitFor(client->send(QByteArray("{\"a\":\"ü\"}"))));
    ASSERT_TRUE(QCoro::waitFor(client->sendClientEvent(QStringLiteral("help_request"), {})));
    // JSON has no notation for infinity, so encoding fails and the caller gets that failure
    // instead of a frame.
    auto nonFinite = QCoro::waitFor(client->sendClientEvent(
        QStringLiteral("x"), {{QStringLiteral("v"), JSONValue{std::numeric_limits<double>::infinity()}}}));
    ASSERT_FALSE(nonFinite);
    EXPECT_TRUE(std::holds_alternative<EncodingFailure>(nonFinite.error()));

    const auto sent = transport->socket(0)->sent();
    // Only the two good frames arrived; the rejected ones left nothing behind.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], WSMessage::ofText("{\"a\":\"ü\"}"));
    // Compared byte for byte, so the keys must keep their alphabetical order and the output must
    // have no spaces.
    EXPECT_EQ(
        sent[1].bytes,
        QByteArray(
            R"({"action":"help_request","payload":{},"timestamp":"2026-01-15T09:00:00Z","type":"client.event","version":1})"));

    transport->socket(0)->end(0);  // the dropped socket stays current until the next attempt
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() == 1; }));
    // The error now comes from the socket itself, unlike the "Not connected" reported before there
    // was one.
    auto dropped = QCoro::waitFor(client->send("{}"));
    ASSERT_FALSE(dropped);
    EXPECT_EQ(dropped.error(), Error(SocketFailure{QStringLiteral("socket is closed")}));
}

TEST_F(WebSocketClientTest, OnlyTheNewestStateStreamIsFed) {
    auto second = client->stateStream();
    connect();
    EXPECT_TRUE(drainStates().empty());
    // The replaced stream is left open, not finished, so a reader still waiting on it gets no
    // signal that it was replaced.
    EXPECT_FALSE(states.isFinished());
    std::vector<State> fed;
    while (auto s = second.tryNext()) fed.push_back(*s);
    // A new stream opens with the state at the time it was requested, here disconnected, and then
    // follows the changes.
    EXPECT_EQ(fed, (std::vector<State>{State::disconnected(), State::connecting(), State::connected()}));
}

TEST_F(WebSocketClientTest, ConnectingAgainLeavesTheEarlierCallBehind) {
    auto first = connect();
    auto second = QCoro::waitFor(client->connect(QStringLiteral("call-2"), QStringLiteral("tok2")));
    ASSERT_TRUE(second);
    // No disconnect() in between: the second connect() itself finishes the first stream and closes
    // its socket with 1000.
    EXPECT_TRUE(first.isFinished());
    EXPECT_EQ(transport->socket(0)->cancelledWith(), 1000);
    transport->socket(1)->deliver(heartbeat(1));
    ASSERT_TRUE(waitUntil([&] { return second->size() == 1; }));
    EXPECT_EQ(QUrlQuery(transport->socket(1)->url()).queryItemValue(QStringLiteral("token")), QStringLiteral("tok2"));
}

TEST(WebSocketClient, AStreamURLThatCannotBeBuiltFailsConnectWithNothingElseChanged) {
    auto transport = std::make_shared<FakeTransport>();
    WebSocketClient client(QUrl(QStringLiteral("/no-host")), transport, 30.0, std::make_shared<MonotonicReconnectClock>());
    LogCapture logs;
    auto events = QCoro::waitFor(client.connect(QStringLiteral("c"), QStringLiteral("t")));
    ASSERT_FALSE(events);
    EXPECT_EQ(events.error(), WSClientError::invalidURL());
    EXPECT_EQ(client.state(), State::disconnected());
    // The URL is built before a socket is requested, so a failure leaves the transport, the state
    // and the log untouched.
    EXPECT_EQ(transport->count(), 0u);
    EXPECT_TRUE(logs.records(kClient).isEmpty());
}
