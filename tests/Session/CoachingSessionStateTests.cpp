/*
 * Tests the coaching session controller without a real call: the start gate, the connection state,
 * auto-end warnings, help requests and booking. Most tests use Controller, which wires a session
 * without a REST service to a live-stream client over a fake transport and replaces the seams for
 * application activity and attention. They start the call, feed in events by calling the handlers
 * directly, and compare the session's state, its log lines and the frames sent. Work that a
 * handler starts in the background finishes later, so its effects are waited for. Whether the
 * client was connected decides if a send succeeds or fails.
 */
#include "SessionTestSupport.h"

#include "../LiveStream/FakeTransport.h"
#include "ScriptedHttpServer.h"

#include <QJsonDocument>

using namespace tx;
using namespace tx::test;

namespace {

using Warning = CoachingSessionState::AutoEndWarning;
using Reason = Warning::Reason;

// Passed to the warning handler as the current time, so the end of a countdown can be compared
// exactly.
const QDateTime kT(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC);

// A controller without a REST client: it starts at once, so the live-call
// state can be driven directly. Its live-stream client runs over fake sockets.
struct Controller {
    // The seams capture this object's address, so a Controller must stay where it was built; its
    // own destructor and the unique_ptr member rule out moves and copies. With withClient false
    // the session has no live-stream client at all, which differs from having one that is not
    // connected.
    explicit Controller(bool withClient = true) {
        if (withClient)
            client = std::make_shared<WebSocketClient>(QUrl(QStringLiteral("http://127.0.0.1:9")), transport, 30.0,
                                                       std::make_shared<MonotonicReconnectClock>());
        CoachingSessionSeams seams;
        seams.applicationIsActive = [this] { return applicationActive; };
        seams.requestAttention = [this] { ++attentionRequests; };
        session = std::make_unique<CoachingSessionState>(
            false, QStringLiteral("Rep"), nullptr, client, std::nullopt, std::nullopt, 4.0, [] { return RepIdentity{}; }, seams);
    }
    // Waits for the stop while the transport and the client are still alive. The session is the
    // last member, so it is also destroyed before them.
    ~Controller() { QCoro::waitFor(session->onStop()); }

    void startCall() { QCoro::waitFor(session->onStart()); }
    // Connects the client to a fake socket that takes every frame.
    void connectClient() { ASSERT_TRUE(QCoro::waitFor(client->connect(QStringLiteral("call-1"), QStringLiteral("tok")))); }
    // Turns the client.event frames on the first socket into texts of action and compact payload,
    // such as "extend_call {}", in the order sent. Frames of other types are skipped, and the list
    // is empty when no socket was opened.
    QStringList sentActions() const {
        QStringList actions;
        if (auto socket = transport->socket(0))
            for (const WSMessage& message : socket->sent()) {
                const QJsonObject frame = QJsonDocument::fromJson(message.bytes).object();
                if (frame.value(QStringLiteral("type")) == QStringLiteral("client.event"))
                    actions.append(
                        frame.value(QStringLiteral("action")).toString() + u' ' +
                        QString::fromUtf8(
                            QJsonDocument(frame.value(QStringLiteral("payload")).toObject()).toJson(QJsonDocument::Compact)));
            }
        return actions;
    }

    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<WebSocketClient> client;
    // False by default, so a Controller counts as being in the background and a first warning asks
    // for attention.
    bool applicationActive = false;
    int attentionRequests = 0;
    std::unique_ptr<CoachingSessionState> session;
};

// Lets background tasks run for 50 ms before a check that they changed nothing further.
void settleTasks() {
    waitUntil([] { return false; }, 50);
}

}  // namespace

TEST(CoachingSessionState, TheGateRefusesBeforeAnyRequestAndControllersWithoutClientsStartAtOnce) {
    // Answers 500 to whatever arrives. The server is there to record requests, so that the last
    // line can show there were none.
    ScriptedHttpServer server([](const RecordedRequest&) { return ScriptedAnswer{500, "{}", {}, false, false}; });
    QNetworkAccessManager network;
    auto service = std::make_shared<CallSessionService>(server.baseUrl(), fixedToken(QStringLiteral("t")), &network);
    const QString preFlight = QStringLiteral("Complete the pre-flight check before starting a call.");
    const QString consent = QStringLiteral("Go back Home and confirm you'll announce that the call is recorded, then start it.");
    struct Case {
        bool withService;
        bool preFlightPassed;
        bool consented;
        std::optional<QString> refusal;
    };
    // With a service the pre-flight check comes before consent: the first case lacks both and gets
    // the pre-flight text. Without a service neither is asked for, and the last case starts with
    // both false.
    for (const Case& c : QList<Case>{{true, false, false, preFlight},
                                     {true, true, false, consent},
                                     {true, true, true, std::nullopt},
                                     {false, false, false, std::nullopt}}) {
        CoachingSessionState session(false, QStringLiteral("Rep"), c.withService ? service : nullptr, nullptr, std::nullopt,
                                     std::nullopt, 4.0, [] { return RepIdentity{}; });
        session.setHasPassedPreFlight(c.preFlightPassed);
        session.setConsentAttestedForNextCall(c.consented);
        QCoro::waitFor(session.onStart());
        EXPECT_EQ(session.lastError(), c.refusal);
        // A refused start leaves no trace of a call: not active, and no start time.
        EXPECT_EQ(session.isActive(), !c.refusal.has_value());
        EXPECT_EQ(session.callStartedAt().has_value(), !c.refusal.has_value());
        // The analysis request model exists exactly when there is a service to send through,
        // whether or not the start was refused.
        EXPECT_EQ(session.analysisRequest() != nullptr, c.withService);
        QCoro::waitFor(session.onStop());
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(CoachingSessionState, EveryAssignmentNotifiesAndBannersFollowTheirInputs) {
    Controller c;
    QSignalSpy preFlight(c.session.get(), &CoachingSessionState::hasPassedPreFlightChanged);
    c.session->setHasPassedPreFlight(false);
    // The value is already false here and the signal still counts: setters notify on assignment,
    // not on change.
    c.session->setHasPassedPreFlight(false);
    EXPECT_EQ(preFlight.count(), 2);

    QSignalSpy banner(c.session.get(), &CoachingSessionState::connectionBannerStateChanged);
    c.session->applyWSConnectionState(WSConnectionState::reconnecting(1));
    // One state can touch several inputs of the banner, so more than one signal is allowed.
    EXPECT_GE(banner.count(), 1);
}

TEST(CoachingSessionState, ConnectionStatesSetTheFlagsTheBannerAndDropTheWarning) {
    using S = WSConnectionState;
    using B = ConnectionBannerState;
    struct Case {
        S state;
        std::optional<B> banner;
        bool warningKept;
        std::optional<QString> logLine;
    };
    // Losing the stream, whether it is reconnecting or has failed, drops a pending auto-end
    // warning; the other states keep it. Throttling and an engine conflict have banners of their
    // own, while the other two failures share ConnectionLost.
    const QList<Case> cases{
        {S::reconnecting(2), B::Reconnecting, false, QStringLiteral("WS reconnecting (attempt 2)")},
        {S::failed(WSClientError::throttled()), B::Throttled, false, QStringLiteral("WS connection lost: throttled")},
        {S::failed(WSClientError::engineConflict()), B::EngineConflict, false, std::nullopt},
        {S::failed(WSClientError::unauthorized()), B::ConnectionLost, false, std::nullopt},
        {S::failed(WSClientError::disconnected(1006)), B::ConnectionLost, false, std::nullopt},
        {S::connected(), std::nullopt, true, std::nullopt},
        {S::connecting(), std::nullopt, true, std::nullopt},
        {S::disconnected(), std::nullopt, true, std::nullopt},
    };
    for (const Case& c : cases) {
        Controller controller;
        CoachingSessionState& session = *controller.session;
        controller.startCall();
        // Starting from a failed state makes the cases without a banner prove that the old flags,
        // reason and banner are cleared, not merely unset.
        session.applyWSConnectionState(S::failed(WSClientError::throttled()));
        // Has to follow the failed state above, which would have dropped the warning.
        session.handleAutoEndWarning(QStringLiteral("idle"), 60, kT);
        // Created after the setup, so the lines logged by the failure and the warning above are
        // not captured.
        LogCapture logs;
        session.applyWSConnectionState(c.state);
        EXPECT_EQ(session.connectionBannerState(), c.banner);
        EXPECT_EQ(session.wsReconnecting(), c.state.kind == S::Kind::Reconnecting);
        EXPECT_EQ(session.wsConnectionLost(), c.state.kind == S::Kind::Failed);
        EXPECT_EQ(session.wsTerminalReason(), c.state.error);
        EXPECT_EQ(session.autoEndWarning().has_value(), c.warningKept);
        // An empty logLine means that the text is not checked, not that nothing is logged. Silence
        // is required of the connected state alone.
        if (c.logLine) {
            EXPECT_EQ(logs.messages("coaching-session"), QStringList{*c.logLine});
        }
        if (c.state.kind == S::Kind::Connected) {
            EXPECT_TRUE(logs.records().isEmpty());
        }
    }
}

TEST(CoachingSessionState, AfterTheServerEndedTheCallStatesAndWarningsChangeNothing) {
    Controller c;
    c.startCall();
    c.session->handleAutoEndWarning(QStringLiteral("idle"), 30, kT);
    // Marking the call drops the warning at once, although nothing has stopped the session yet.
    c.session->markCallEndedByServer();
    EXPECT_TRUE(c.session->callEndedByServer());
    EXPECT_FALSE(c.session->autoEndWarning().has_value());
    LogCapture logs;
    // A socket closing after the server's end is expected, so the failure must neither raise the
    // lost flag nor write a log line.
    c.session->applyWSConnectionState(WSConnectionState::failed(WSClientError::throttled()));
    c.session->handleAutoEndWarning(QStringLiteral("idle"), 30, kT);
    EXPECT_FALSE(c.session->wsConnectionLost());
    EXPECT_FALSE(c.session->autoEndWarning().has_value());
    EXPECT_TRUE(logs.records().isEmpty());

    Controller idle;  // no call: nothing to mark
    idle.session->markCallEndedByServer();
    EXPECT_FALSE(idle.session->callEndedByServer());
}

TEST(CoachingSessionState, AutoEndWarningsComputeTheirEndAndAskForAttentionOnce) {
    struct Case {
        QString reason;
        qint64 seconds;
        Reason expected;
        QDateTime endsAt;
        QString logged;
    };
    // Only the exact text "max_duration" gives MaxDuration; other texts, even "max-duration" or an
    // empty one, count as Idle. The seconds are clamped: 90 ends at 10:01:30, -5 ends at kT
    // itself, and the largest qint64 is cut to kMaxAutoEndSeconds, which keeps the date arithmetic
    // in range. The log keeps the reason and number as received.
    const QList<Case> cases{
        {QStringLiteral("max_duration"), 90, Reason::MaxDuration, kT.addSecs(90),
         QStringLiteral("Auto-end warning received (max_duration, 90s)")},
        {QStringLiteral("IDLE"), 10, Reason::Idle, kT.addSecs(10), QStringLiteral("Auto-end warning received (IDLE, 10s)")},
        {QStringLiteral("max-duration"), 10, Reason::Idle, kT.addSecs(10),
         QStringLiteral("Auto-end warning received (max-duration, 10s)")},
        {QString(), -5, Reason::Idle, kT, QStringLiteral("Auto-end warning received (, -5s)")},
        {QStringLiteral("idle"), std::numeric_limits<qint64>::max(), Reason::Idle,
         kT.addSecs(CoachingSessionState::kMaxAutoEndSeconds),
         QStringLiteral("Auto-end warning received (idle, %1s)").arg(std::numeric_limits<qint64>::max())},
    };
    for (const Case& c : cases) {
        Controller controller;
        controller.startCall();
        LogCapture logs;
        controller.session->handleAutoEndWarning(c.reason, c.seconds, kT);
        EXPECT_EQ(controller.session->autoEndWarning(), (Warning{c.expected, c.endsAt}));
        EXPECT_EQ(logs.messages("coaching-session"), QStringList{c.logged});
    }

    Controller background;
    background.session->handleAutoEndWarning(QStringLiteral("idle"), 30, kT);  // no call: ignored
    EXPECT_FALSE(background.session->autoEndWarning().has_value());
    background.startCall();
    background.session->handleAutoEndWarning(QStringLiteral("idle"), 30, kT);
    // A second warning replaces the first, so the end moves to kT plus 20 s, but the user has
    // already been alerted and the count stays at 1.
    background.session->handleAutoEndWarning(QStringLiteral("max_duration"), 20, kT);
    EXPECT_EQ(background.attentionRequests, 1);
    EXPECT_EQ(background.session->autoEndWarning(), (Warning{Reason::MaxDuration, kT.addSecs(20)}));
    // Clearing the warning makes the next one a first warning again, so only the active
    // application can explain why the count does not rise.
    background.session->setAutoEndWarning(std::nullopt);
    background.applicationActive = true;
    background.session->handleAutoEndWarning(QStringLiteral("idle"), 30, kT);
    EXPECT_EQ(background.attentionRequests, 1);
}

TEST(CoachingSessionState, ClientActionsSendTheirActionOrReactToAFailedSend) {
    Controller c;
    c.startCall();
    // Neither action leaves a frame behind, as the exact list of three further down confirms.
    c.session->acknowledgeAutoEndWarning();  // no warning: nothing
    c.session->keepCallGoing();
    c.connectClient();
    c.session->handleAutoEndWarning(QStringLiteral("idle"), 30, kT);
    c.session->acknowledgeAutoEndWarning();
    // Waiting for each frame before the next action fixes the order compared at the end.
    ASSERT_TRUE(waitUntil([&] { return c.sentActions().size() == 1; }));
    // An acknowledgement only tells the server that the warning was seen; the countdown stays on
    // screen.
    EXPECT_TRUE(c.session->autoEndWarning().has_value());
    c.session->keepCallGoing();
    // Keep going clears the warning before the send has finished. The next test covers putting it
    // back when the send fails.
    EXPECT_FALSE(c.session->autoEndWarning().has_value());
    ASSERT_TRUE(waitUntil([&] { return c.sentActions().size() == 2; }));
    c.session->requestHelp();
    ASSERT_TRUE(waitUntil([&] { return c.sentActions().size() == 3; }));
    EXPECT_EQ(c.sentActions(), (QStringList{QStringLiteral("auto_end_warning_ack {}"), QStringLiteral("extend_call {}"),
                                            QStringLiteral("help_request {}")}));
    // A mistaken restore would come from the background task after the send, so it is given time
    // to happen.
    settleTasks();
    EXPECT_FALSE(c.session->autoEndWarning().has_value());  // sent: not restored
}

TEST(CoachingSessionState, AFailedKeepGoingRestoresTheWarningUnlessANewOneCameOrTheCallEnded) {
    // Variant 0 lets the send fail undisturbed, 1 brings a new warning before the failure is
    // handled, and 2 stops the call.
    for (const int variant : {0, 1, 2}) {
        Controller c;  // never connected: every send fails
        c.startCall();
        c.session->handleAutoEndWarning(QStringLiteral("max_duration"), 30, kT);
        // A copy, because keepCallGoing() clears the session's own value.
        const Warning shown = *c.session->autoEndWarning();
        LogCapture logs;
        c.session->keepCallGoing();
        c.session->acknowledgeAutoEndWarning();  // no warning now: nothing
        if (variant == 1) c.session->handleAutoEndWarning(QStringLiteral("idle"), 5, kT);
        if (variant == 2) QCoro::waitFor(c.session->onStop());
        ASSERT_TRUE(waitUntil([&] { return !logs.messages("coaching-session").filter("Keep going failed").isEmpty(); }));
        // The log line alone does not show that the restore is done, so the task gets time to
        // finish.
        settleTasks();
        // The old warning returns only if its place is still empty and the call is still running.
        // In variant 1 the newer one, ending at kT plus 5 s, must not be overwritten.
        const std::optional<Warning> expected = variant == 0   ? std::optional(shown)
                                                : variant == 1 ? std::optional(Warning{Reason::Idle, kT.addSecs(5)})
                                                               : std::nullopt;
        EXPECT_EQ(c.session->autoEndWarning(), expected) << variant;
    }

    Controller ack;
    ack.startCall();
    ack.session->handleAutoEndWarning(QStringLiteral("idle"), 30, kT);
    LogCapture logs;
    ack.session->acknowledgeAutoEndWarning();
    ASSERT_TRUE(waitUntil([&] { return !logs.messages("coaching-session").isEmpty(); }));
    EXPECT_TRUE(logs.messages("coaching-session").first().startsWith(QStringLiteral("Auto-end ack failed: ")));
    // The acknowledgement had not cleared the warning, so a failed one has nothing to restore and
    // only logs.
    EXPECT_TRUE(ack.session->autoEndWarning().has_value());
}

TEST(CoachingSessionState, HelpIsAskedOnlyOnAHealthyActiveCallAndAFailedSendMarksItUnavailable) {
    {
        // The three requests are refused before a send is tried: without a call, while
        // reconnecting and after a failure. A refused request does not become pending.
        Controller c;
        c.session->requestHelp();  // no call
        c.startCall();
        c.session->applyWSConnectionState(WSConnectionState::reconnecting(1));
        c.session->requestHelp();
        c.session->applyWSConnectionState(WSConnectionState::failed(WSClientError::unauthorized()));
        c.session->requestHelp();
        EXPECT_FALSE(c.session->helpRequest()->isPending());
    }
    Controller noClient(false);
    noClient.startCall();
    noClient.session->requestHelp();
    EXPECT_FALSE(noClient.session->helpRequest()->isPending());

    Controller failing;  // not connected: the send fails
    failing.startCall();
    failing.session->requestHelp();
    // The request is pending at once, before the send has had a chance to fail; the failure then
    // turns it into unavailable.
    EXPECT_TRUE(failing.session->helpRequest()->isPending());
    ASSERT_TRUE(waitUntil([&] { return failing.session->helpRequest()->isUnavailable(); }));
}

TEST(CoachingSessionState, StarvationAndCoachingErrorsCountOnlyDuringACall) {
    Controller c;
    // Before a call there is no customer audio to lose, so the report is ignored.
    c.session->handleBackendAudioStarvation(true);
    EXPECT_FALSE(c.session->customerAudioLost());
    c.startCall();
    c.session->handleBackendAudioStarvation(true);
    EXPECT_EQ(c.session->captureBannerState(), CustomerAudioBannerState::Interrupted);
    // The same handler takes the recovery, and the banner goes with it.
    c.session->handleBackendAudioStarvation(false);
    EXPECT_EQ(c.session->captureBannerState(), std::nullopt);
}

TEST(CoachingSessionState, BookingWithoutARestClientSendsNothing) {
    Controller c;
    const auto booked = QCoro::waitFor(c.session->confirmAppointment(CreateBookedAppointmentRequest{}));
    ASSERT_FALSE(booked);
    // Without a service the booking fails with a BookedAppointmentError, while the two fetches
    // simply give nothing.
    EXPECT_TRUE(std::holds_alternative<BookedAppointmentError>(booked.error()));
    EXPECT_EQ(QCoro::waitFor(c.session->fetchProposedAppointment()), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(c.session->fetchCalcomConnection()), std::nullopt);
}
