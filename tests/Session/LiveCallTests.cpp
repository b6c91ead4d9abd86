/*
 * Runs whole calls through the session controller against a dev backend and a live-stream
 * endpoint, with fake audio pipelines, and checks the start, the running call and each way it can
 * end. A usual test picks the endpoint's scenario, prepares and starts the call, then reads the
 * session, the backend's journal and call records, the endpoint's statistics and the log. Events
 * cross sockets and background tasks, so their effects are waited for. Seams and server addresses
 * are fixed when the controller is built; a test that needs others first tears the fixture down
 * and makes a new controller.
 */
#include "SessionTestSupport.h"
#include "SharedFixtures.h"

#include <QDir>

using namespace tx;
using namespace tx::test;
using namespace std::chrono_literals;

namespace {

// Compared in three forms below: the log prints it in upper case, the request path in lower case,
// and both leave out the braces.
const QUuid kDiscoveryScript(QStringLiteral("0f4a1c2e-7b3d-4e5f-8a9b-1c2d3e4f5a6b"));
using tx::test::kGermanScript;
// A script that the backend refuses as script_not_coachable when a call is started with it.
const QUuid kDraftScript(QStringLiteral("c81d4fae-7dec-41d0-a765-00a0c91e6bf6"));

// On Linux /proc/self/task holds one directory for each thread of the process, so counting them
// also finds threads that Qt or a library started.
int threadCount() {
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

}  // namespace

TEST_F(LiveCallTest, AWholeCallCreatesStreamsAndEndsOnceWithASummary) {
    // An empty scenario sends no events, so the call ends only when the test ends it.
    endpoint->setScenario(QList<dev::ScenarioStep>{});
    readyToStart(kDiscoveryScript);
    session->setCapturePIDs(QList<qint32>{812});
    start();

    ASSERT_TRUE(session->isActive());
    const QString callID = currentCall();
    // The tick is good for one call: a successful start uses it up, and the next call needs a new
    // one.
    EXPECT_FALSE(session->consentAttestedForNextCall());
    EXPECT_EQ(session->repName(), QStringLiteral("Dana Reyes"));
    EXPECT_TRUE(session->hasEventStream());
    EXPECT_TRUE(session->hasAudioPipeline());
    ASSERT_TRUE(session->hasAudioUplink());
    EXPECT_EQ(root->registeredUplink(), session->audioUplink());
    // The call's network objects share the client's thread.
    EXPECT_EQ(session->audioUplink()->thread(), client->thread());
    EXPECT_EQ(root->router().thread(), client->thread());
    EXPECT_FALSE(session->pendingRubricItems().isEmpty());
    EXPECT_FALSE(session->pendingPhaseNames().isEmpty());
    EXPECT_EQ(pipelines.last().system->startedWith(), QList<qint32>{812});
    // An exact list, so both the order of the start steps and the absence of other lines are
    // checked: record, script, pipeline, uplink.
    EXPECT_EQ(logs.messages("coaching-session"),
              (QStringList{QStringLiteral("Call created: %1 script=0F4A1C2E-7B3D-4E5F-8A9B-1C2D3E4F5A6B").arg(callID),
                           QStringLiteral("Script runtime context loaded: rubric_items=%1 phases=%2")
                               .arg(session->pendingRubricItems().size())
                               .arg(session->pendingPhaseNames().size()),
                           QStringLiteral("Audio pipeline started for live call (pids=[812])"),
                           QStringLiteral("Audio uplink started — emitting audio.chunk events")}));

    // Three frames for each channel, while the wait below asks for one chunk each, so it does not
    // depend on how frames are grouped into chunks.
    for (int i = 0; i < 3; ++i) {
        pipelines.push(AudioChannel::Customer);
        pipelines.push(AudioChannel::Rep);
    }
    ASSERT_TRUE(waitFor([&] {
        const auto chunks = endpoint->stats(callID).chunks;
        return chunks.value(QStringLiteral("rep")) >= 1 && chunks.value(QStringLiteral("customer")) >= 1;
    }));

    // "End call" pressed twice quickly: the second press finds the stop running.
    auto first = session->endCallAndShowSummary();
    auto second = session->endCallAndShowSummary();
    QCoro::waitFor(std::move(second));
    QCoro::waitFor(std::move(first));

    // The full list of call requests: one record, one script and, in spite of two presses, one
    // end.
    EXPECT_EQ(callRequests(),
              (QStringList{QStringLiteral("POST /v1/calls"),
                           QStringLiteral("GET /v1/scripts/%1").arg(kDiscoveryScript.toString(QUuid::WithoutBraces)),
                           QStringLiteral("POST /v1/calls/%1/end").arg(callID)}));
    EXPECT_EQ(backend.state().endRequestCount(callID), 1);
    // The endpoint notes the close on its own side of the socket, which can be later than the end
    // of the stop.
    ASSERT_TRUE(waitFor([&] { return !endpoint->stats(callID).closeCodes.isEmpty(); }));
    // 1000 is the WebSocket code for a normal closure, and a single entry means that the socket
    // was closed once.
    EXPECT_EQ(endpoint->stats(callID).closeCodes, QList<int>{1000});
    EXPECT_TRUE(endpoint->stats(callID).rejections.isEmpty());
    EXPECT_TRUE(session->showEndOfCallSummary());
    EXPECT_FALSE(session->isActive());
    EXPECT_EQ(text(session->lastCompletedCallID()), callID);
    EXPECT_TRUE(session->lastCallDuration().has_value());
    ASSERT_NE(session->analysisRequest(), nullptr);
    // The finished call is handed to the analysis request model, so the summary can ask for its
    // analysis.
    EXPECT_EQ(session->analysisRequest()->callID(), QUuid::fromString(callID));
    EXPECT_EQ(root->registeredUplink(), nullptr);
    EXPECT_EQ(pipelines.alivePipelines(), 0);
}

TEST_F(LiveCallTest, WithoutAScriptNothingIsFetchedAndTheProcessListDecidesTheCapture) {
    endpoint->setScenario(QList<dev::ScenarioStep>{});
    struct Case {
        std::optional<QList<qint32>> pids;
        std::optional<qint32> pid;
        QString logged;
        QList<qint32> systemStartedWith;
        int systemStarts;
    };
    // A process list that is set wins over the single process, even when empty: the first case
    // ignores 812 and starts no system capture. Only an unset list falls back to the single
    // process, giving pids=[812], and with neither the call is microphone only.
    const QList<Case> cases{
        {QList<qint32>{}, 812, QStringLiteral("pids=[]"), {}, 0},
        {std::nullopt, 812, QStringLiteral("pids=[812]"), {812}, 1},
        {std::nullopt, std::nullopt, QStringLiteral("mic-only"), {}, 0},
    };
    for (const Case& c : cases) {
        // The log and the journal are compared per case, so what the case before left there has to
        // go.
        logs.clear();
        backend.clearJournal();
        readyToStart();
        session->setCapturePIDs(c.pids);
        session->setCapturePID(c.pid);
        start();
        ASSERT_TRUE(session->isActive()) << c.logged.toStdString();
        // The creation is the only request, so without a script the phases are empty and the
        // language is "en" by default.
        EXPECT_EQ(callRequests(), QStringList{QStringLiteral("POST /v1/calls")});
        EXPECT_TRUE(logs.contains("coaching-session", LogLevel::Info,
                                  QStringLiteral("Call created: %1 script=<none>").arg(currentCall())));
        EXPECT_TRUE(logs.contains("coaching-session", LogLevel::Info,
                                  QStringLiteral("Audio pipeline started for live call (%1)").arg(c.logged)));
        EXPECT_EQ(session->pendingPhaseNames(), QStringList{});
        EXPECT_EQ(session->pendingScriptLanguage(), QStringLiteral("en"));
        EXPECT_EQ(pipelines.last().system->startCalls(), c.systemStarts);
        EXPECT_EQ(pipelines.last().system->startedWith(), c.systemStartedWith);
        // A call must be stopped before the next case can start its own.
        QCoro::waitFor(session->onStop());
    }
}

TEST_F(LiveCallTest, RefusedStartsLeaveATextAndForBackendRefusalsARefusal) {
    struct Case {
        const char* name;
        std::function<void(LiveCallTest&)> arrange;
        QString text;
        // Set only when the backend itself refused the call. A missing token or a backend that
        // cannot be reached leaves a text but no refusal.
        std::optional<QString> code;
        bool consentStillTicked;
    };
    const QString consent = QStringLiteral(
        "Recording consent isn't set up for this organization yet. Ask your account "
        "owner to set it in the Talvoranex dashboard under Settings.");
    // In each case the consent tick survives, because no call came about and the user should be
    // able to try again without repeating it.
    const QList<Case> cases{
        {"consent_required",
         [](LiveCallTest& t) {
             t.backend.state().consentPolicy = QJsonObject{{QStringLiteral("status"), QStringLiteral("unset")}};
         },
         consent, QStringLiteral("consent_required"), true},
        {"script_not_coachable", [](LiveCallTest& t) { t.session->setDefaultScriptID(kDraftScript); },
         QStringLiteral("This script isn't ready for coaching yet. Ask your manager to finish it in the dashboard, or "
                        "pick another script."),
         QStringLiteral("script_not_coachable"), true},
        {"credits_depleted",
         [](LiveCallTest& t) { t.backend.state().credits.insert(QStringLiteral("threshold_state"), QStringLiteral("depleted")); },
         QStringLiteral("Backend error (402). Try again in a moment."), QStringLiteral("credits_depleted"), true},
        {"no token", [](LiveCallTest& t) { t.token.reset(); }, QStringLiteral("Sign in required. Please sign in to continue."),
         std::nullopt, true},
        {"backend down", [](LiveCallTest& t) { t.makeController(QUrl(QStringLiteral("http://127.0.0.1:1"))); },
         QStringLiteral("Couldn't start the call. See logs."), std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called by hand to drop the previous case's controller before the backend state under it
        // is replaced.
        TearDown();
        // Starts again from the seed, so that the unset policy or the depleted credits of one case
        // do not refuse the next one for the wrong reason.
        backend.state() = *dev::DevBackendState::fromSeed(
            [] {
                QFile seed(QStringLiteral(":/dev-backend/seed.json"));
                seed.open(QIODevice::ReadOnly);
                return seed.readAll();
            }(),
            nullptr);
        // Puts back the token, which the "no token" case removes.
        token = dev::DevBackendOptions{}.bearerToken;
        makeController(backend.baseUrl());
        // Runs after the controller is made, since one case changes its script. It comes before
        // the two flags are set, since "backend down" replaces the controller and flags set
        // earlier would be lost with the old one.
        c.arrange(*this);
        session->setHasPassedPreFlight(true);
        session->setConsentAttestedForNextCall(true);
        logs.clear();
        start();
        EXPECT_FALSE(session->isActive());
        EXPECT_EQ(text(session->lastError()), c.text);
        EXPECT_EQ(session->pendingStartRefusal().has_value(), c.code.has_value());
        if (c.code) {
            EXPECT_EQ(*session->pendingStartRefusal(), (CoachingSessionState::StartRefusal{*c.code, c.text}));
        }
        EXPECT_EQ(session->consentAttestedForNextCall(), c.consentStillTicked);
        // A refused start writes one line and no more.
        EXPECT_EQ(logs.records("coaching-session").size(), 1);
        EXPECT_TRUE(logs.messages("coaching-session").value(0).startsWith(QStringLiteral("Start Call failed: ")));
        // The start failed before the audio step, so no pipeline was built.
        EXPECT_TRUE(pipelines.made.empty());
    }
}

TEST_F(LiveCallTest, AnAudioStartFailureEndsTheCallWithItsText) {
    endpoint->setScenario(QList<dev::ScenarioStep>{});
    struct Case {
        AudioCaptureError error;
        QString reason;
        QString text;
    };
    const QList<Case> cases{
        {MicPermissionDeniedError{}, QStringLiteral("micPermissionDenied"),
         QStringLiteral("Microphone access is required to be coached. Grant access in your sound settings, then start "
                        "the call again.")},
        {SoundServerError{-6, QStringLiteral("Connection refused")}, QStringLiteral("other"),
         QStringLiteral("Audio capture couldn't start, so coaching can't run for this call. Check your audio devices "
                        "and try again.")},
    };
    for (const Case& c : cases) {
        logs.clear();
        readyToStart();
        // Set after the preparation and taken up by the next microphone start, so the record and
        // the stream already exist when the audio fails.
        pipelines.nextMicStartError = c.error;
        start();
        EXPECT_FALSE(session->isActive());
        EXPECT_FALSE(session->isStarting());
        EXPECT_EQ(text(session->lastError()), c.text);
        const QString callID = text(session->lastCompletedCallID());
        // The backend had already made the record, so it must be closed, exactly once, although
        // the user never had a working call.
        EXPECT_EQ(backend.state().endRequestCount(callID), 1);
        EXPECT_FALSE(session->hasAudioPipeline());
        EXPECT_FALSE(session->hasAudioUplink());
        // The log names the kind of failure and masks its detail as <private>. Errors without a
        // name of their own, like the sound server's, are logged as "other".
        EXPECT_TRUE(logs.messages("coaching-session")
                        .contains(QStringLiteral("Audio pipeline failed to start (reason: %1); tearing down — no audio "
                                                 "means no coaching: <private>")
                                      .arg(c.reason)));
        // The pipeline is let go in the background, so it may still be alive when start() returns.
        EXPECT_TRUE(waitFor([&] { return pipelines.alivePipelines() == 0; }));
    }
}

TEST_F(LiveCallTest, CaptureLossAndRecoveryDriveTheBanners) {
    endpoint->setScenario(QList<dev::ScenarioStep>{});
    readyToStart();
    session->setCapturePIDs(QList<qint32>{812});
    start();
    ASSERT_TRUE(session->hasAudioPipeline());
    // Moves the watchdog by one round. It must be asleep before the clock is advanced, or the 5 s
    // would pass unnoticed; the next sleep request shows that the check in between has run. An
    // ASSERT in a lambda leaves only the lambda, not the test.
    auto tickWatchdog = [&] {
        ASSERT_TRUE(waitFor([&] { return pipelines.watchdogClock.pendingSleepers() == 1; }));
        const auto sleeps = pipelines.watchdogClock.requestedSleeps().size();
        pipelines.watchdogClock.advance(5s);
        ASSERT_TRUE(waitFor([&] { return pipelines.watchdogClock.requestedSleeps().size() == sleeps + 1; }));
    };
    tickWatchdog();
    // After two rounds 10 s have passed on the fake clock, which is over the limit for both
    // channels.
    tickWatchdog();  // no frame of either channel for more than 5 s
    ASSERT_TRUE(waitFor([&] { return session->repAudioLost() && session->customerAudioLost(); }));
    EXPECT_TRUE(session->captureRecovering());
    EXPECT_EQ(session->captureBannerState(), CustomerAudioBannerState::Interrupted);

    // One frame is enough to clear the loss on its own channel; there is no need to restart
    // anything.
    pipelines.push(AudioChannel::Rep);
    ASSERT_TRUE(waitFor([&] { return !session->repAudioLost(); }));

    // Each false is a restart that fails, so the supervisor runs through its attempts and gives
    // up.
    pipelines.last().system->scriptRestarts({false, false, false, false, false, false, false, false});
    ASSERT_TRUE(waitFor([&] {
        // Advanced again on each poll, because the supervisor sleeps between attempts and a single
        // step would end only the sleep in progress.
        pipelines.supervisorClock.advance(30s);
        return session->captureFailedPermanently();
    }));
    // Recovering and failed for good exclude each other, and the banner changes from Interrupted
    // to Unavailable.
    EXPECT_FALSE(session->captureRecovering());
    EXPECT_EQ(session->captureBannerState(), CustomerAudioBannerState::Unavailable);

    QCoro::waitFor(session->onStop());
    // The failure belongs to the call. A stop clears it, so the next call starts without a banner.
    EXPECT_FALSE(session->captureFailedPermanently());
    EXPECT_EQ(session->captureBannerState(), std::nullopt);
}

TEST_F(LiveCallTest, AutoEndScenarioEndsTheCallFromTheServerUnlessKeptGoing) {
    endpoint->setScenario(shippedScenario(QStringLiteral("auto-end"), 10));
    readyToStart();
    start();
    QString callID = currentCall();
    ASSERT_TRUE(waitFor([&] { return session->autoEndWarning().has_value(); }));
    EXPECT_EQ(session->autoEndWarning()->reason, CoachingSessionState::AutoEndWarning::Reason::MaxDuration);
    // Acknowledging does not extend the call: the server still ends it.
    session->acknowledgeAutoEndWarning();
    ASSERT_TRUE(waitFor([&] { return session->showEndOfCallSummary(); }));
    EXPECT_EQ(endpoint->stats(callID).clientActions, QStringList{QStringLiteral("auto_end_warning_ack")});
    EXPECT_EQ(backend.state().endRequestCount(callID), 0);  // the server ended it
    EXPECT_TRUE(backend.state().findCall(callID)->endedAt.has_value());
    // The mark is up only until the stop has run; by the time the summary shows, it has been reset
    // for the next call.
    EXPECT_FALSE(session->callEndedByServer());
    EXPECT_TRUE(logs.contains("coaching-session", LogLevel::Info, QStringLiteral("Call ended by server (max_duration)")));
    EXPECT_TRUE(
        logs.contains("coaching-session", LogLevel::Info, QStringLiteral("Auto-end warning received (max_duration, 10s)")));

    // Kept going: the warning is cleared and the call stays up past the countdown.
    readyToStart();
    start();
    callID = currentCall();
    ASSERT_TRUE(waitFor([&] { return session->autoEndWarning().has_value(); }));
    session->keepCallGoing();
    // Cleared at once by the client, before the server has confirmed anything.
    EXPECT_FALSE(session->autoEndWarning().has_value());
    // The server's own confirmation, after which it should not end the call.
    ASSERT_TRUE(waitFor([&] { return endpoint->stats(callID).sentTypes.contains(QStringLiteral("call.auto_end_cleared")); }));
    settle();
    waitFor([] { return false; }, 1300);
    EXPECT_TRUE(session->isActive());
    EXPECT_FALSE(endpoint->stats(callID).sentTypes.contains(QStringLiteral("call.ended")));
    EXPECT_EQ(endpoint->stats(callID).clientActions, QStringList{QStringLiteral("extend_call")});
    endCall();
    // This time the client ended the call, so there is an end request, unlike in the first half.
    EXPECT_EQ(backend.state().endRequestCount(callID), 1);
}

TEST_F(LiveCallTest, HelpScenarioAnswersTheFirstRequestAndRefusesTheNext) {
    ManualClock uptime;
    CoachingSessionSeams seams;
    // The time between requests and the sleeps run on one manual clock, so they move only when the
    // test advances it.
    seams.uptime = uptime.uptimeClock();
    seams.sleep = uptime.sleepFunction();
    TearDown();
    makeController(backend.baseUrl(), seams);
    endpoint->setScenario(shippedScenario(QStringLiteral("help")));
    readyToStart();
    start();
    const QString callID = currentCall();
    HelpRequestViewModel& help = *session->helpRequest();
    // A first event shows that the stream is up, so the request below has a connection to go out
    // on.
    ASSERT_TRUE(waitFor([&] { return !endpoint->stats(callID).sentTypes.isEmpty(); }));

    session->requestHelp();
    EXPECT_TRUE(help.isPending());
    ASSERT_TRUE(waitFor([&] { return !help.isPending(); }));
    EXPECT_FALSE(help.isUnavailable());  // a line arrived
    EXPECT_EQ(root->viewModels()->intervention()->language(), GuidanceLanguage::En);

    session->requestHelp();  // within 2 s of the first: ignored
    EXPECT_FALSE(help.isPending());
    // Together with the wait above, 3 s puts the next press beyond the 2 s in which it would be
    // ignored.
    uptime.advanceSeconds(3);
    session->requestHelp();
    ASSERT_TRUE(waitFor([&] { return help.isUnavailable(); }));
    EXPECT_FALSE(help.isPending());
    // Three presses but two frames: the one made too early did not reach the server.
    EXPECT_EQ(endpoint->stats(callID).clientActions,
              (QStringList{QStringLiteral("help_request"), QStringLiteral("help_request")}));
    // The intervention update answers the first request and the error refuses the second. That
    // error has to end up at the help request, which is then unavailable.
    EXPECT_EQ(endpoint->stats(callID).sentTypes,
              (QStringList{QStringLiteral("guidance.update"), QStringLiteral("transcript.delta"),
                           QStringLiteral("intervention.update"), QStringLiteral("error")}));
}

TEST_F(LiveCallTest, ServerEndScenarioShowsTheSummaryWithoutAnEndRequest) {
    endpoint->setScenario(shippedScenario(QStringLiteral("server-end"), 5));
    readyToStart();
    start();
    const QString callID = currentCall();
    ASSERT_TRUE(waitFor([&] { return session->showEndOfCallSummary(); }));
    EXPECT_FALSE(session->isActive());
    // The server has already closed the record, so an end request from the client would be a
    // second end.
    EXPECT_EQ(backend.state().endRequestCount(callID), 0);
    EXPECT_TRUE(backend.state().findCall(callID)->endedAt.has_value());
    EXPECT_EQ(session->analysisRequest()->callID(), QUuid::fromString(callID));
    EXPECT_FALSE(session->callEndedByServer());
    EXPECT_TRUE(logs.contains("coaching-session", LogLevel::Info, QStringLiteral("Call ended by server (completed)")));
    // The socket closes after the server's end. The client must take that as the end of the call
    // and not as a lost connection to restore.
    EXPECT_FALSE(logs.contains("coaching-session", LogLevel::Info, QStringLiteral("WS reconnecting (attempt 1)")));
}

TEST_F(LiveCallTest, StopOrSignOutDuringEachWaitOfAStartLeavesNothingRunning) {
    endpoint->setScenario(QList<dev::ScenarioStep>{});
    // One point at which a start can be suspended: hold arranges it, reached tells when the start
    // has got there, and release, if set, lets the held step go on.
    struct Wait {
        const char* name;
        std::function<void(LiveCallTest&)> hold;
        std::function<bool(LiveCallTest&)> reached;
        std::shared_ptr<Hold> release;
        int endRequests;  // a record the client never heard of stays open
    };
    // Builds a fault that leaves the request unanswered, so the start can get past it only when
    // the stop cancels the request.
    const auto hang = [](const QString& method, const QString& rule) {
        return [method, rule](LiveCallTest& t) {
            dev::RouteFault fault;
            fault.hang = true;
            t.backend.setFault(method, rule, fault);
        };
    };
    auto micHold = std::make_shared<Hold>();
    // The number of end requests follows from what the client knows. While the creation is open it
    // has no call ID and can end nothing; in the two later waits it has the ID and must end the
    // record once.
    QList<Wait> waits{
        {"call record", hang(QStringLiteral("POST"), QStringLiteral("/v1/calls")),
         [](LiveCallTest& t) { return t.backend.journal().contains(QStringLiteral("POST /v1/calls")); }, nullptr, 0},
        {"script context", hang(QStringLiteral("GET"), QStringLiteral("/v1/scripts/<arg>")),
         [](LiveCallTest& t) { return t.callRequests().size() == 2; }, nullptr, 1},
        {"pipeline start", [micHold](LiveCallTest& t) { t.pipelines.holdMicStart = micHold; },
         [](LiveCallTest& t) { return !t.pipelines.made.empty() && t.pipelines.last().mic->startCalls() == 0; }, micHold, 1},
    };
    for (const bool signOut : {false, true}) {
        for (const Wait& wait : waits) {
            SCOPED_TRACE(std::string(wait.name) + (signOut ? " / sign-out" : " / stop"));
            // A route left hanging by the case before would stop this start too early.
            backend.clearFaults();
            backend.clearJournal();
            readyToStart(kDiscoveryScript);
            wait.hold(*this);
            const int signOutsBefore = signOuts;
            // Kept without waiting, because the start cannot finish while its step is held.
            auto starting = session->onStart();
            ASSERT_TRUE(waitFor([&] { return wait.reached(*this); }));
            settle();
            session->requestStart();  // one call at a time: ignored
            auto stopping = signOut ? session->signOut() : session->onStop();
            // Released only after the stop has begun, so the held step completes inside a session
            // that is already stopping.
            if (wait.release) wait.release->release();
            // Both tasks must complete: the stop must not wait for an answer that never comes, and
            // the interrupted start must return.
            QCoro::waitFor(std::move(stopping));
            QCoro::waitFor(std::move(starting));

            EXPECT_FALSE(session->isActive());
            EXPECT_FALSE(session->isStarting());
            EXPECT_FALSE(session->isStopping());
            EXPECT_FALSE(session->hasEventStream());
            EXPECT_FALSE(session->hasAudioUplink());
            EXPECT_FALSE(session->currentCallID().has_value());
            EXPECT_TRUE(waitFor([&] { return pipelines.alivePipelines() == 0; }));
            // The ignored requestStart() would show up here as a second creation.
            EXPECT_EQ(backend.journal().count(QStringLiteral("POST /v1/calls")), 1);
            EXPECT_EQ(backend.journal().filter(QStringLiteral("/end")).size(), wait.endRequests);
            if (signOut) {
                EXPECT_EQ(signOuts, signOutsBefore + 1);
                // The journal length was noted when the sign-out ran. If it still equals the final
                // length, no request was made after it, when the token might be gone.
                EXPECT_EQ(signOutJournalLength, backend.journal().size());  // the call was ended first
                EXPECT_FALSE(session->hasPassedPreFlight());
            }
        }
    }
}

TEST_F(LiveCallTest, SignOutEndsTheCallBeforeSigningOutAndKeepsGoingWhenItFails) {
    endpoint->setScenario(QList<dev::ScenarioStep>{});
    readyToStart();
    start();
    const QString callID = currentCall();
    // Makes the sign-out step itself fail once the call has been ended.
    signOutResult = tl::unexpected(QStringLiteral("network down"));
    QCoro::waitFor(session->signOut());
    EXPECT_EQ(signOuts, 1);
    // The last request made before the sign-out is the end of the call, which still needs the
    // user's token.
    EXPECT_EQ(backend.journal().mid(0, signOutJournalLength).last(), QStringLiteral("POST /v1/calls/%1/end").arg(callID));
    EXPECT_TRUE(logs.contains("coaching-session", LogLevel::Error, QStringLiteral("Sign-out failed: <private>")));
    EXPECT_FALSE(session->isActive());
    // Pre-flight and consent are reset although the sign-out failed, so another call needs both
    // again.
    EXPECT_FALSE(session->hasPassedPreFlight());
    EXPECT_FALSE(session->consentAttestedForNextCall());
    // The call's ID is kept, but a user who is signing out is not shown its summary.
    EXPECT_FALSE(session->showEndOfCallSummary());
    EXPECT_EQ(text(session->lastCompletedCallID()), callID);
}

TEST_F(LiveCallTest, FiftyCallsLeaveNoPipelineUplinkOrThread) {
    endpoint->setScenario(QList<dev::ScenarioStep>{});
    // Weak pointers, so that keeping them here does not itself hold the uplinks alive.
    std::vector<std::weak_ptr<AudioUplink>> uplinks;
    // Copies of a queue share its state, so a copy taken during the call still shows later that
    // the stream has finished.
    std::vector<AsyncQueue<WSInboundEvent>> routedStreams;  // a routing task ends with its stream
    auto cycle = [&] {
        readyToStart();
        session->setCapturePIDs(QList<qint32>{812});
        start();
        ASSERT_TRUE(session->hasAudioUplink());
        uplinks.push_back(session->audioUplink());
        routedStreams.push_back(*session->eventStream());
        QCoro::waitFor(session->onStop());
    };
    // The first call may start threads that live on for later use. The baseline is taken after it,
    // so that only growth per call counts as a leak.
    cycle();
    ASSERT_TRUE(waitFor([&] { return pipelines.alivePipelines() == 0 && uplinks.back().expired(); }));
    const int threadsAfterOne = threadCount();
    for (int i = 0; i < 50; ++i) cycle();
    EXPECT_TRUE(waitFor([&] {
        return pipelines.alivePipelines() == 0 &&
               std::all_of(uplinks.begin(), uplinks.end(), [](const auto& u) { return u.expired(); });
    }));
    // A thread leaves /proc a little after its work ends, hence the wait, and there may be fewer
    // threads than at the baseline.
    EXPECT_TRUE(waitFor([&] { return threadCount() <= threadsAfterOne; }));
    EXPECT_TRUE(std::all_of(routedStreams.begin(), routedStreams.end(), [](const auto& s) { return s.isFinished(); }));
    EXPECT_EQ(root->registeredUplink(), nullptr);
    // The first call plus the fifty of the loop.
    EXPECT_EQ(backend.state().calls.size(), 51);
}

TEST_F(LiveCallTest, FramesFailingAfterTheStreamClosedAreReportedOnceEveryFiveSeconds) {
    ManualClock clock;
    CoachingSessionSeams seams;
    // The reports are spaced by this clock, which stands still until the test advances it, so the
    // twenty drops fall into one interval.
    seams.now = clock.wallClock();
    TearDown();
    makeController(backend.baseUrl(), seams);
    endpoint->setScenario(QList<dev::ScenarioStep>{});
    readyToStart();
    start();
    ASSERT_TRUE(session->hasAudioUplink());
    // The call is active before its socket reaches the endpoint: close it only once it is there.
    ASSERT_TRUE(waitFor([&] { return endpoint->stats(currentCall()).connections > 0; }));
    endpoint->closeAll(1000);
    ASSERT_TRUE(waitFor([&] { return !endpoint->stats(currentCall()).closeCodes.isEmpty(); }));
    // Lets the client notice the close, so that the frames below fail to send and are not written
    // to a closing socket.
    settle();

    // Reads the log anew on each use, as the count is taken before and after the clock moves.
    const auto dropped = [&] { return logs.messages("audio-uplink").filter(QStringLiteral("Dropped")); };
    for (int i = 0; i < 20; ++i) pipelines.push(AudioChannel::Rep);
    ASSERT_TRUE(waitFor([&] { return session->audioUplink()->droppedFrameCount() == 20; }));
    // The first drop is reported at once, and the other 19 are only counted.
    EXPECT_EQ(dropped().size(), 1);
    clock.advanceSeconds(5);
    // Frame 21 is dropped after the 5 s, so it is reported and brings along the 19 that were kept
    // back since the first report.
    pipelines.push(AudioChannel::Rep);
    ASSERT_TRUE(waitFor([&] { return dropped().size() == 2; }));
    EXPECT_TRUE(dropped().last().endsWith(QStringLiteral("(19 more dropped since the last report)")))
        << dropped().last().toStdString();
    // A stream closed by the endpoint does not by itself end the call; that takes a call.ended
    // event or the user.
    EXPECT_TRUE(session->isActive());
}

TEST_F(LiveCallTest, BookingPassthroughsUseTheLastFinishedCall) {
    endpoint->setScenario(QList<dev::ScenarioStep>{});
    CreateBookedAppointmentRequest request;
    request.kind = QStringLiteral("demo");
    request.start = QDateTime(QDate(2026, 12, 20), QTime(15, 0), Qt::UTC);

    // Before any call has ended: no proposal asked for, a booking goes without a call.
    EXPECT_EQ(QCoro::waitFor(session->fetchProposedAppointment()), std::nullopt);
    auto booked = QCoro::waitFor(session->confirmAppointment(request));
    ASSERT_TRUE(booked) << describe(booked.error()).toStdString();
    // With no finished call to name, the booking is sent without an ID and still accepted.
    EXPECT_EQ(booked->callID, std::nullopt);
    EXPECT_FALSE(backend.journal().join(u' ').contains(QStringLiteral("proposed-appointment")));

    readyToStart();
    start();
    const QString callID = currentCall();
    endCall();
    const auto proposal = QCoro::waitFor(session->fetchProposedAppointment());
    ASSERT_TRUE(proposal.has_value());
    EXPECT_EQ(proposal->status, QStringLiteral("ready"));
    booked = QCoro::waitFor(session->confirmAppointment(request));
    ASSERT_TRUE(booked);
    // The request names no call, so the session fills in the last finished one.
    EXPECT_EQ(booked->callID, callID);
    // An ID given by the caller is kept and not replaced by the last call's.
    request.callID = QStringLiteral("other-call");
    booked = QCoro::waitFor(session->confirmAppointment(request));
    ASSERT_TRUE(booked);
    EXPECT_EQ(booked->callID, QStringLiteral("other-call"));
    EXPECT_TRUE(QCoro::waitFor(session->fetchCalcomConnection()).has_value());

    // REST failures: none from the fetches with one line each; the booking's error unchanged.
    logs.clear();
    dev::RouteFault broken;
    broken.status = 500;
    // The body comes back as the message in the booking's error text, which shows that the error
    // is passed on as it is.
    broken.body = "{}";
    backend.setFault(QStringLiteral("GET"), QStringLiteral("/v1/calls/<arg>/proposed-appointment"), broken);
    backend.setFault(QStringLiteral("GET"), QStringLiteral("/v1/me/calcom/connection"), broken);
    backend.setFault(QStringLiteral("POST"), QStringLiteral("/v1/appointments"), broken);
    EXPECT_EQ(QCoro::waitFor(session->fetchProposedAppointment()), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(session->fetchCalcomConnection()), std::nullopt);
    booked = QCoro::waitFor(session->confirmAppointment(request));
    ASSERT_FALSE(booked);
    EXPECT_EQ(describe(booked.error()), QStringLiteral("http(status: 500, message: {})"));
    // Just the two fetches log. The booking leaves the reporting to its caller, who gets the
    // error.
    EXPECT_EQ(logs.messages("coaching-session"),
              (QStringList{QStringLiteral("fetchProposedAppointment failed; leaving the card manual: <private>"),
                           QStringLiteral("fetchCalcomConnection failed; leaving the confirm card ungated: <private>")}));
}

TEST_F(LiveCallTest, ALiveStreamThatCannotConnectEndsTheRecordTheBackendMade) {
    TearDown();
    // Only the live-stream address is unusable; the REST address still works, so the record is
    // made before the connection fails.
    makeController(backend.baseUrl(), {}, QUrl(QStringLiteral("nohost")));
    readyToStart();
    start();
    EXPECT_FALSE(session->isActive());
    EXPECT_FALSE(session->currentCallID().has_value());
    EXPECT_EQ(text(session->lastError()), QStringLiteral("Couldn't start the call. See logs."));
    // The backend did accept the call, so this counts as a failed start and not as a refusal.
    EXPECT_FALSE(session->pendingStartRefusal().has_value());
    ASSERT_EQ(backend.state().calls.size(), 1);
    const QString callID = backend.state().calls.cbegin()->callID;
    // The ID is read from the backend, because the session has already forgotten it. The record
    // must not stay open.
    EXPECT_EQ(backend.state().endRequestCount(callID), 1);
    EXPECT_TRUE(logs.contains("coaching-session", LogLevel::Error, QStringLiteral("Start Call failed: <private>")));
    EXPECT_TRUE(pipelines.made.empty());
}

TEST_F(LiveCallTest, WithoutCallAudioCaptureTheCallRunsOnItsLiveStreamAlone) {
    CoachingSessionSeams seams;
    // Tells the session that this system cannot capture call audio, so it skips the pipeline and
    // does not fail the start as it does when the audio breaks.
    seams.canCaptureCallAudio = false;
    TearDown();
    makeController(backend.baseUrl(), seams);
    endpoint->setScenario(shippedScenario(QStringLiteral("server-end"), 1));
    readyToStart();
    start();
    EXPECT_TRUE(session->isActive());
    // The stream is still watched, which is how the server's end reaches the session further down.
    EXPECT_TRUE(session->hasWSStateTask());
    EXPECT_FALSE(session->hasAudioPipeline());
    EXPECT_FALSE(session->hasAudioUplink());
    EXPECT_TRUE(pipelines.made.empty());
    EXPECT_TRUE(waitFor([&] { return !root->viewModels()->transcript()->turns().isEmpty(); }));
    ASSERT_TRUE(waitFor([&] { return session->showEndOfCallSummary(); }));
    EXPECT_FALSE(session->isActive());
}

TEST_F(LiveCallTest, AFailedEndRequestOrADismissalDuringTheStopStillEndsTheCallCleanly) {
    endpoint->setScenario(QList<dev::ScenarioStep>{});
    // An identity without a name must not blank the default that the controller was built with.
    identity = RepIdentity{};  // no resolvable name: "Rep" stays
    dev::RouteFault broken;
    broken.status = 500;
    broken.body = "{}";
    backend.setFault(QStringLiteral("POST"), QStringLiteral("/v1/calls/<arg>/end"), broken);
    readyToStart();
    start();
    EXPECT_EQ(session->repName(), QStringLiteral("Rep"));
    const QString callID = currentCall();
    // The socket has to have arrived before the call ends, or the endpoint would have no close
    // code to report below.
    ASSERT_TRUE(waitFor([&] { return endpoint->stats(callID).connections == 1; }));
    endCall();
    EXPECT_TRUE(logs.contains("coaching-session", LogLevel::Error,
                              QStringLiteral("endCall failed; call may record ended_disconnect: <private>")));
    // The backend's failure is only logged: the user still gets the summary and the session still
    // becomes inactive.
    EXPECT_TRUE(session->showEndOfCallSummary());
    EXPECT_FALSE(session->isActive());
    ASSERT_TRUE(waitFor([&] { return !endpoint->stats(callID).closeCodes.isEmpty(); }));

    // A new start dismisses the summary first; a dismissal while the call stops keeps it hidden.
    readyToStart();
    start();
    EXPECT_FALSE(session->showEndOfCallSummary());
    EXPECT_FALSE(session->analysisRequest()->callID().has_value());
    // Not awaited yet, so that the dismissal comes while the end request is still open.
    auto ending = session->endCallAndShowSummary();
    session->dismissSummary();
    QCoro::waitFor(std::move(ending));
    // The stop would normally show the summary when it finishes, but the dismissal made in the
    // meantime wins.
    EXPECT_FALSE(session->showEndOfCallSummary());
    EXPECT_TRUE(session->lastCallDuration().has_value());
    // The duration is recorded all the same, but a dismissed summary has no call prepared for
    // analysis.
    EXPECT_FALSE(session->analysisRequest()->callID().has_value());
}
