/*
 * Provides fixtures for session tests that run whole calls in one process, with only the audio
 * capture faked. LiveCallTest starts a backend, then builds REST and live-stream clients, a
 * session and a root view state on top of it. The session gets its audio pipelines from
 * PipelineFactory, which records each one so that a test can push frames, delay or fail a
 * microphone start, and count the pipelines still alive. Tests normally call readyToStart(),
 * start() and endCall() in that order, then inspect the backend's journal and the endpoint's
 * statistics.
 */
#pragma once

#include "../Audio/AudioFakes.h"
#include "ServiceTestSupport.h"

#include "DevBackend.h"
#include "LiveStreamEndpoint.h"
#include "LiveStreamServer.h"

#include "Core/Logging.h"
#include "LiveStream/QtWebSocketTransport.h"
#include "Session/CoachingSessionState.h"
#include "Session/ContentViewState.h"

#include <QCoroTask>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tx::test {

// The placeholder keeps an absent value distinguishable from an empty string in failure output and
// lookups.
inline QString text(const std::optional<QString>& value) { return value.value_or(QStringLiteral("<none>")); }

// A microphone whose next start waits until the test releases it.
class HoldableCapture : public FakeCapture {
public:
    using FakeCapture::start;
    // Applies to one start only; a second call before that start replaces the earlier hold.
    void holdNextStart(std::shared_ptr<Hold> hold) {
        QMutexLocker lock(&m_holdMutex);
        m_hold = std::move(hold);
    }
    QCoro::Task<tl::expected<AudioFrameStream, AudioCaptureError>> start() override {
        std::shared_ptr<Hold> hold;
        {
            QMutexLocker lock(&m_holdMutex);
            // Taking the hold out under the lock makes it one-shot. The lock ends with this block
            // because a mutex must not stay locked across the co_await below, where the coroutine
            // may suspend.
            hold = std::exchange(m_hold, nullptr);
        }
        if (hold) co_await hold->wait();
        auto starting = FakeCapture::start();
        co_return co_await starting;
    }

private:
    QMutex m_holdMutex;
    std::shared_ptr<Hold> m_hold;
};

// The pipelines a controller made: real AudioPipelines over fake captures,
// their watchdog and capture supervisor on manual clocks.
struct PipelineFactory {
    // The captures are held strongly so a test can still reach them after the session lets go. The
    // pipeline is held weakly, so this record never prolongs its life and alivePipelines() stays
    // truthful.
    struct Made {
        std::shared_ptr<HoldableCapture> mic;
        std::shared_ptr<FakeCapture> system;
        std::weak_ptr<AudioPipeline> pipeline;
    };

    CoachingSessionSeams::PipelineFactory factory() {
        // The returned function captures this, so the factory must stay in place for as long as a
        // session may ask for pipelines.
        return [this] {
            Made made{std::make_shared<HoldableCapture>(), std::make_shared<FakeCapture>(), {}};
            // The exchange clears the error, so only the next pipeline's microphone fails and a
            // retry with a new pipeline starts normally.
            if (nextMicStartError) made.mic->failNextStart(*std::exchange(nextMicStartError, std::nullopt));
            AudioPipelineSeams seams;
            seams.makeResolver = [] { return std::make_shared<FakeResolver>(QList<qint32>{901}); };
            seams.makeSupervisorClock = [clock = supervisorClock] { return std::make_shared<ManualSupervisorClock>(clock); };
            // Zero jitter takes the randomness out of delays, so tests on manual clocks can
            // predict them.
            seams.jitter = [](double, double) { return 0.0; };
            seams.watchdogSleep = watchdogClock.sleepFunction();
            auto pipeline =
                std::make_shared<AudioPipeline>(made.mic, made.system, false, watchdogClock.wallClock(), std::move(seams));
            made.pipeline = pipeline;
            if (holdMicStart) made.mic->holdNextStart(std::exchange(holdMicStart, nullptr));
            this->made.push_back(made);
            return pipeline;
        };
    }

    // Needs at least one pipeline to have been made, since back() on an empty vector is undefined.
    const Made& last() const { return made.back(); }
    // If two pipelines were made and the first has been destroyed, the result is 1, while made
    // still holds two entries.
    int alivePipelines() const {
        return static_cast<int>(std::count_if(made.begin(), made.end(), [](const Made& m) { return !m.pipeline.expired(); }));
    }
    // Pushes one frame into the last pipeline's capture of `channel`.
    void push(AudioChannel channel) const {
        // Any channel other than Rep goes to the system capture.
        FakeCapture& capture = channel == AudioChannel::Rep ? static_cast<FakeCapture&>(*last().mic) : *last().system;
        capture.stream().push(AudioFrame{channel, constantPcm(900), QDateTime::currentDateTimeUtc()});
    }

    ManualClock watchdogClock;
    ManualClock supervisorClock;
    std::optional<AudioCaptureError> nextMicStartError;
    std::shared_ptr<Hold> holdMicStart;
    std::vector<Made> made;
};

// A whole call on this machine: the in-process development backend with its
// live endpoint, the real REST and live-stream clients, a controller whose
// pipelines run over fake captures, and the root view's hub and router.
class LiveCallTest : public ::testing::Test {
public:
    // The backend must be running before makeController() reads its base URL.
    void SetUp() override {
        endpoint = dev::LiveStreamEndpoint::attach(backend);
        ASSERT_NE(backend.start(0), 0);
        makeController(backend.baseUrl());
    }
    void TearDown() override {
        // The session is stopped while the client and backend still exist. The root goes before
        // the session because it was given a raw pointer to it.
        if (session) QCoro::waitFor(session->onStop());
        root.reset();
        session.reset();
        client.reset();
    }

    // Tests can call this again with other URLs or seams. The time-out, window, clock and sleep
    // fields are read here, so changes to them must be made before the call. The makePipeline,
    // signOut and applicationIsActive seams are overwritten below whatever the caller passes; the
    // others are kept.
    void makeController(const QUrl& restURL, CoachingSessionSeams seams = {}, std::optional<QUrl> liveURL = {}) {
        service = std::make_shared<CallSessionService>(
            restURL, [this] { return yieldToken(token); }, &network);
        client = std::make_shared<WebSocketClient>(liveURL.value_or(backend.baseUrl()), std::make_shared<QtWebSocketTransport>(handshakeTimeout),
                                                   reconnectWindowSeconds,
                                                   std::make_shared<MonotonicReconnectClock>(reconnectUptime), reconnectSleep);
        seams.makePipeline = pipelines.factory();
        seams.signOut = [this]() -> QCoro::Task<tl::expected<void, QString>> {
            // Marks where sign-out fell among the requests: with a value of 3, journal entries 0
            // to 2 came before it and later ones after.
            signOutJournalLength = backend.journal().size();
            ++signOuts;
            co_return signOutResult;
        };
        seams.applicationIsActive = [] { return true; };
        session = std::make_unique<CoachingSessionState>(
            false, QStringLiteral("Rep"), service, client, std::nullopt, std::nullopt, 4.0, [this] { return identity; },
            std::move(seams));
        root = std::make_unique<ContentViewState>(session.get(), nullptr, nullptr);
    }

    // Leaving out the script ID passes an empty default, which replaces one set earlier.
    void readyToStart(std::optional<QUuid> scriptID = std::nullopt) {
        session->setHasPassedPreFlight(true);
        session->setConsentAttestedForNextCall(true);
        session->setDefaultScriptID(scriptID);
    }
    void start() { QCoro::waitFor(session->onStart()); }
    void endCall() { QCoro::waitFor(session->endCallAndShowSummary()); }
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000) { return waitUntil(condition, timeoutMs); }

    // Keeps the journal's order. The trailing slash in the second pattern means a request for a
    // single script matches, but a plain "/v1/scripts" listing does not.
    QStringList callRequests() const {
        QStringList calls;
        for (const QString& line : backend.journal())
            if (line.contains(QLatin1StringView("/v1/calls")) || line.contains(QLatin1StringView("/v1/scripts/")))
                calls.append(line);
        return calls;
    }
    // Looks up the last completed call, so it is meant for use after endCall(). For a call in
    // progress, query the endpoint with currentCall().
    dev::LiveStreamStats stats() const { return endpoint->stats(text(session->lastCompletedCallID())); }
    QString currentCall() const { return text(session->currentCallID()); }

    LogCapture logs;
    // Members are destroyed in reverse order, so the backend, network manager and pipeline factory
    // outlive the clients and session declared after them.
    dev::DevBackend backend;
    dev::LiveStreamEndpoint* endpoint = nullptr;
    QNetworkAccessManager network;
    std::optional<QString> token = dev::DevBackendOptions{}.bearerToken;
    // The live stream's handshake time-out, reconnect window and the clock and waits it runs on.
    std::chrono::milliseconds handshakeTimeout{10'000};
    double reconnectWindowSeconds = 30.0;
    UptimeClock reconnectUptime = systemUptimeClock();
    SleepFunction reconnectSleep = systemSleep();
    RepIdentity identity{QStringLiteral("  Dana Reyes "), std::nullopt};
    // Default-constructed, this is a success; assign an error to make sign-out fail.
    tl::expected<void, QString> signOutResult;
    int signOuts = 0;
    // Stays -1 until sign-out runs, which sets it apart from a sign-out with an empty journal,
    // recorded as 0.
    qsizetype signOutJournalLength = -1;
    PipelineFactory pipelines;
    std::shared_ptr<CallSessionService> service;
    std::shared_ptr<WebSocketClient> client;
    std::unique_ptr<CoachingSessionState> session;
    std::unique_ptr<ContentViewState> root;
};

}  // namespace tx::test
