/*
 * Drives a whole AudioPipeline over fake captures and checks what comes out: tagged frames, lost
 * and recovered callbacks, log lines and restart calls. The rig wires the fakes in through the
 * seams, pushes frames into a capture's stream and reads them from the pipeline's output. Time
 * moves when a test advances one of two separate manual clocks, one for frame times and the
 * watchdog, one for the supervisor's waits. Since the pipeline works asynchronously, a test has to
 * wait for a sleep, a frame or a call to show up before it advances a clock or checks a count.
 */
#include "Audio/AudioPipeline.h"
#include "AudioFakes.h"
#include "Core/Logging.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace tx;
using namespace tx::test;
using namespace std::chrono_literals;

namespace {

constexpr qint16 kLoud = 16000;  // level ~0.49: opens the gate
constexpr qint16 kQuiet = 13;    // level ~0.0004: below the silence floor
// Levels divide by 32767, so 17 gives 0.00052 and 13 gives 0.00040, one on each side of the floor.
// The 900 used in many tests is about 0.027, far above it.
constexpr qint16 kAudible = 17;  // level ~0.0005: at the silence floor

// A pipeline over fake captures; its clock and watchdog run on one manual
// clock, the supervisor's waits on another.
struct PipelineRig {
    PipelineRig(bool passthrough = false) {
        AudioPipelineSeams seams;
        // The factory captures the shared state and not the rig, and notes the debounce the
        // pipeline asked for so that a test can check it.
        seams.makeRouteListener = [routes = routes](double debounce) {
            QMutexLocker lock(&routes->mutex);
            routes->debounce = debounce;
            return std::make_unique<FakeRouteListener>(routes);
        };
        // 901 differs from the processes the tests start with, so a restart call with 901 shows
        // that the list was resolved anew.
        seams.makeResolver = [] { return std::make_shared<FakeResolver>(QList<qint32>{901}); };
        seams.makeSupervisorClock = [clock = supervisorClock] { return std::make_shared<ManualSupervisorClock>(clock); };
        // Zero jitter makes the back-off waits exact, 500 ms and then 1 s, so elapseSupervisorWait
        // can compare them for equality.
        seams.jitter = [](double, double) { return 0.0; };
        seams.watchdogSleep = clock.sleepFunction();
        pipeline = std::make_unique<AudioPipeline>(mic, system, passthrough, clock.wallClock(), std::move(seams));
        pipeline->setCustomerAudioLostCallback(customerLost.callback());
        pipeline->setCustomerAudioRecoveredCallback(customerRecovered.callback());
        pipeline->setCapturePermanentlyFailedCallback(permanentlyFailed.callback());
        pipeline->setRepAudioLostCallback(repLost.callback());
        pipeline->setRepAudioRecoveredCallback(repRecovered.callback());
    }
    ~PipelineRig() {
        // Ends the run while the counters, clocks and fakes that the pipeline's callbacks use are
        // still alive. A test may have stopped the pipeline already; a second stop is allowed.
        QCoro::waitFor(pipeline->stop());
        pipeline.reset();
    }

    TaggedAudioFrameStream start(std::optional<QList<qint32>> processIDs) {
        auto result = QCoro::waitFor(pipeline->start(std::move(processIDs)));
        EXPECT_TRUE(result.has_value());
        // The rig keeps the run's output because push() reads from it. After a failed start it is
        // a fresh stream, so the test goes on with a recorded failure.
        output = result.value_or(TaggedAudioFrameStream());
        return output;
    }

    // Pushes one frame and waits until the pipeline has handed it on.
    TaggedAudioFrame push(AudioChannel channel, qint16 amplitude) {
        const auto& capture = channel == AudioChannel::Rep ? mic : system;
        // The stream is fetched anew for each frame because a new run replaces it. Each push takes
        // one frame off the output, so the output must be empty beforehand, or an older frame
        // would be returned in place of this one.
        capture->stream().push(AudioFrame{channel, constantPcm(amplitude), clock.now()});
        std::optional<TaggedAudioFrame> frame;
        EXPECT_TRUE(waitUntil([&] { return (frame = output.tryNext()).has_value(); }));
        return frame.value_or(TaggedAudioFrame{});
    }

    // One customer frame at `amplitude` and one rep frame per second, `seconds` times.
    void feedSeconds(int seconds, qint16 amplitude) {
        for (int i = 0; i < seconds; ++i) {
            push(AudioChannel::Customer, amplitude);
            // The rep frame keeps the microphone watchdog supplied while the clock moves on. The
            // clock advances after the frames, so n seconds put frames at 0 to n - 1 and leave the
            // clock at n.
            push(AudioChannel::Rep, 900);
            clock.advance(1s);
        }
    }

    int silentZerosReports() const {
        // Counts log lines because the customer-lost callback cannot tell a detector report from a
        // restart attempt, which calls it too.
        return static_cast<int>(logs.messages("audio-pipeline").filter("Silent-zeros detector").size());
    }

    // Lets one watchdog interval pass and waits until the loop sleeps again
    // (so the checks of that interval have run).
    void tickWatchdog() {
        // The watchdog has to be asleep before the clock moves, or the advance would pass it by.
        // Its next sleep request, one more than the count taken here, marks the checks as done. A
        // failed ASSERT leaves this helper but not the calling test.
        ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() == 1; }));
        const auto sleeps = clock.requestedSleeps().size();
        clock.advance(5s);
        ASSERT_TRUE(waitUntil([&] { return clock.requestedSleeps().size() == sleeps + 1; }));
    }

    // Waits until the supervisor has asked for its `count`-th wait, then lets `duration` pass.
    void elapseSupervisorWait(std::size_t count, std::chrono::nanoseconds duration) {
        ASSERT_TRUE(waitUntil([&] { return supervisorClock.requestedSleeps().size() >= count; }));
        // Waits are numbered from 1 over the whole test, and back-off and stability waits share
        // the numbering. The exact comparison also catches a wait of the wrong kind.
        ASSERT_EQ(supervisorClock.requestedSleeps().at(count - 1), duration);
        supervisorClock.advance(duration);
    }

    // A completed restart relays the recovery, posts the watchdog re-arm and then
    // starts its stability wait; once that wait is asked for, a no-op call on the
    // pipeline's executor has run after the re-arm.
    void awaitRearm(std::size_t supervisorWaits) {
        ASSERT_TRUE(waitUntil([&] { return supervisorClock.requestedSleeps().size() >= supervisorWaits; }));
        QCoro::waitFor(pipeline->notifyBackendStarvation(false));
    }

    void fireRouteChange() {
        std::function<void()> callback;
        {
            QMutexLocker lock(&routes->mutex);
            // Called on a copy after the lock is released: the mutex is not recursive, so a
            // callback that led to the listener's start or stop on this thread would deadlock.
            callback = routes->onRouteChanged;
        }
        ASSERT_TRUE(callback);
        callback();
    }

    ManualClock clock;
    ManualClock supervisorClock;
    std::shared_ptr<FakeCapture> mic = std::make_shared<FakeCapture>();
    std::shared_ptr<FakeCapture> system = std::make_shared<FakeCapture>();
    std::shared_ptr<FakeRouteListener::Shared> routes = std::make_shared<FakeRouteListener::Shared>();
    // Declared before the pipeline, and therefore destroyed after it, because its callbacks point
    // at these counters.
    CallCounter customerLost, customerRecovered, permanentlyFailed, repLost, repRecovered;
    LogCapture logs;
    std::unique_ptr<AudioPipeline> pipeline;
    TaggedAudioFrameStream output;
};

}  // namespace

TEST(AudioPipeline, TagsFramesPerChannelAndSilencesRepWhileTheCustomerSpeaks) {
    PipelineRig rig;
    rig.start(QList<qint32>{77});
    EXPECT_EQ(rig.system->startedWith(), QList<qint32>{77});

    // No customer frame has arrived yet, so the gate is closed and the rep audio passes unchanged.
    const TaggedAudioFrame rep1 = rig.push(AudioChannel::Rep, 900);
    EXPECT_EQ(rep1.sequence, 1u);
    EXPECT_EQ(rep1.payload, constantPcm(900));
    const QDateTime capturedAt = rig.clock.now();
    const TaggedAudioFrame customer1 = rig.push(AudioChannel::Customer, kLoud);
    EXPECT_EQ(customer1, (TaggedAudioFrame{AudioChannel::Customer, 1, capturedAt, constantPcm(kLoud)}));
    rig.clock.advance(50ms);
    const TaggedAudioFrame rep2 = rig.push(AudioChannel::Rep, 900);  // gate open: silenced
    EXPECT_EQ(rep2, (TaggedAudioFrame{AudioChannel::Rep, 2, capturedAt.addMSecs(50), QByteArray(1600, '\0')}));
    // Numbering runs per channel: this is the second customer frame although it is the fourth
    // frame overall.
    EXPECT_EQ(rig.push(AudioChannel::Customer, 0).sequence, 2u);

    // A new run numbers from 1 again.
    QCoro::waitFor(rig.pipeline->stop());
    EXPECT_TRUE(rig.output.isFinished());
    rig.start(std::nullopt);
    EXPECT_EQ(rig.push(AudioChannel::Rep, 900).sequence, 1u);
    EXPECT_TRUE(rig.logs.contains("audio-pipeline", LogLevel::Info, "Audio pipeline started ([77])"));
}

TEST(AudioPipeline, PassthroughKeepsRepAudio) {
    PipelineRig rig(true);
    rig.start(QList<qint32>{77});
    rig.push(AudioChannel::Customer, kLoud);
    // The same loud customer frame that silences the rep channel in the test above leaves it
    // untouched here.
    EXPECT_EQ(rig.push(AudioChannel::Rep, 900).payload, constantPcm(900));
}

TEST(AudioPipeline, MicOnlyRunEndsWithTheMicrophoneAndNeverWatchesTheCustomer) {
    PipelineRig rig;
    // An absent list and an empty list both mean a run without the system capture.
    for (auto processes : {std::optional<QList<qint32>>(), std::optional<QList<qint32>>(QList<qint32>{})}) {
        rig.start(processes);
        EXPECT_EQ(rig.system->startCalls(), 0);
        EXPECT_EQ(rig.routes->starts, 0);
        QCoro::waitFor(rig.pipeline->stop());
    }
    EXPECT_TRUE(rig.logs.contains("audio-pipeline", LogLevel::Info, "Audio pipeline started (mic-only)"));
    EXPECT_EQ(rig.system->stopCalls(), 2);  // stopped in every run, also mic-only

    // A third run: two ticks pass the five-second limit for the microphone, while the customer
    // side, which has no capture, must not be reported.
    rig.start(std::nullopt);
    rig.tickWatchdog();
    rig.tickWatchdog();
    EXPECT_EQ(rig.repLost.count(), 1);
    EXPECT_EQ(rig.customerLost.count(), 0);

    // The microphone is the sole source of this run, so the end of its stream ends the output and
    // the run.
    rig.mic->stream().finish();
    EXPECT_TRUE(waitUntil([&] { return rig.output.isFinished() && !rig.pipeline->isRunning(); }));
}

TEST(AudioPipeline, StartFailuresArePassedOnAndUndone) {
    PipelineRig rig;
    rig.mic->failNextStart(MicPermissionDeniedError{});
    auto result = QCoro::waitFor(rig.pipeline->start(QList<qint32>{77}));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), AudioCaptureError(MicPermissionDeniedError{}));
    // The microphone starts first, so its failure leaves the system capture unstarted.
    EXPECT_EQ(rig.system->startCalls(), 0);

    const auto tapFailed = SystemAudioCaptureError::processNotFound(77);
    rig.system->failNextStart(tapFailed);
    result = QCoro::waitFor(rig.pipeline->start(QList<qint32>{77}));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), AudioCaptureError(tapFailed));
    // The microphone was already running when the system capture failed, so it has to be stopped
    // again. The count of 1 covers both failed starts.
    EXPECT_EQ(rig.mic->stopCalls(), 1);
    EXPECT_FALSE(rig.pipeline->isRunning());

    rig.start(std::nullopt);
    // The injected errors were used up, so the start above succeeded; a second start during that
    // run is refused.
    result = QCoro::waitFor(rig.pipeline->start(std::nullopt));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), AudioCaptureError(PipelineAlreadyRunningError{}));
}

TEST(AudioPipeline, StopIsHarmlessBeforeStartAndTwice) {
    PipelineRig rig;
    QCoro::waitFor(rig.pipeline->stop());
    QCoro::waitFor(rig.pipeline->stop());
    EXPECT_EQ(rig.mic->stopCalls(), 2);
    EXPECT_FALSE(rig.pipeline->isRunning());
    // The exact list shows that each stop logs one line even though no run was active.
    EXPECT_EQ(rig.logs.messages("audio-pipeline"), QStringList({"Audio pipeline stopped.", "Audio pipeline stopped."}));
}

TEST(AudioPipeline, WatchdogsFireOnlyAfterMoreThanFiveSeconds) {
    PipelineRig rig;
    rig.start(QList<qint32>{77});
    // The rep frame is stamped 4.999 s and the customer frame 5.000 s. One millisecond decides
    // which of them is older than five seconds at the 10 s check.
    rig.clock.advance(4999ms);  // still inside the first interval
    rig.push(AudioChannel::Rep, 900);
    rig.clock.advance(1ms);
    rig.push(AudioChannel::Customer, 900);  // at 5.000 s

    rig.tickWatchdog();  // to 10.0: rep 5.001 s old, customer exactly 5.0 s
    EXPECT_EQ(rig.repLost.count(), 1);
    EXPECT_EQ(rig.customerLost.count(), 0);
    EXPECT_TRUE(rig.logs.contains("audio-pipeline", LogLevel::Error,
                                  "Rep audio watchdog: no mic frames for 5.0 s — input device is delivering nothing"));

    rig.tickWatchdog();  // to 15.0
    EXPECT_EQ(rig.customerLost.count(), 1);
    // The microphone is still silent at 15 s, yet its loss is reported once and not at every
    // check.
    EXPECT_EQ(rig.repLost.count(), 1);
    EXPECT_TRUE(rig.logs.contains("audio-pipeline", LogLevel::Error,
                                  "Customer audio watchdog: no frames for 10.0 s — process tap likely invalid"));
    EXPECT_TRUE(rig.system->restartCalls().isEmpty());  // no target, no supervisor
    EXPECT_EQ(rig.routes->starts, 0);
}

TEST(AudioPipeline, WithoutAnyFramesTheFirstCheckFiresBothWatchdogsThenRepRecovers) {
    PipelineRig rig;
    rig.start(QList<qint32>{77});
    rig.tickWatchdog();
    // The first check comes at exactly 5.0 s, which is not more than the limit; the second, at 10
    // s, reports both channels.
    EXPECT_EQ(rig.repLost.count() + rig.customerLost.count(), 0);
    rig.tickWatchdog();
    EXPECT_EQ(rig.repLost.count(), 1);
    EXPECT_EQ(rig.customerLost.count(), 1);

    rig.push(AudioChannel::Rep, 900);
    rig.push(AudioChannel::Rep, 900);
    // Two frames give one recovery: the first one after the loss reports it.
    EXPECT_EQ(rig.repRecovered.count(), 1);
    rig.push(AudioChannel::Customer, 900);  // resumed customer frames do not re-arm its watchdog
    rig.tickWatchdog();
    rig.tickWatchdog();
    // The last rep frame came at 10 s. It is exactly 5.0 s old at 15 s and passes, and 10 s old at
    // 20 s, which makes the second report. The customer count stays at 1 for want of a re-arm.
    EXPECT_EQ(rig.repLost.count(), 2);
    EXPECT_EQ(rig.customerLost.count(), 1);
}

TEST(AudioPipeline, SilentZerosFireAfterEightQuietSecondsAndRearmOnAudibleAudio) {
    PipelineRig rig;
    rig.start(QList<qint32>{77});
    auto quietSeconds = [&](int seconds, qint16 amplitude) { rig.feedSeconds(seconds, amplitude); };
    quietSeconds(8, kQuiet);  // quiet frames at 0 … 7 s
    EXPECT_EQ(rig.customerLost.count(), 0);
    // Frames at 8, 9 and 10 s: the first completes eight quiet seconds and fires, the other two
    // must not fire again.
    quietSeconds(3, kQuiet);  // 8 s: fires once
    EXPECT_EQ(rig.customerLost.count(), 1);
    EXPECT_TRUE(rig.logs.contains("audio-pipeline", LogLevel::Error,
                                  "Silent-zeros detector: customer RMS below floor for 8.0 s while frames still "
                                  "arriving — requesting restart"));

    // The audible frame comes at 11 s. Quiet frames at 12 to 18 s make a stretch of at most 7 s,
    // and the one at 19 s reaches 8 s and fires.
    quietSeconds(1, kAudible);  // re-arms; the stretch counts from this frame
    quietSeconds(7, kQuiet);
    EXPECT_EQ(rig.customerLost.count(), 1);
    quietSeconds(1, kQuiet);
    EXPECT_EQ(rig.customerLost.count(), 2);
}

TEST(AudioPipeline, SupervisedRunRestartsTheCaptureAndRelaysItsProgress) {
    PipelineRig rig;
    // The target must be set before the start, because the run gets its supervisor and route
    // listener from it.
    rig.pipeline->setCaptureTarget(CaptureTarget(77, QList<qint32>{77, 78}, QStringLiteral("com.example.call")));
    rig.start(QList<qint32>{77, 78});
    EXPECT_EQ(rig.routes->starts, 1);
    EXPECT_EQ(rig.routes->debounce, 0.3);

    // Supervisor waits, in order: back-off, stability, back-off, stability, …
    rig.tickWatchdog();
    rig.tickWatchdog();  // customer watchdog: lost, and a restart is requested
    rig.elapseSupervisorWait(1, 500ms);
    ASSERT_TRUE(waitUntil([&] { return rig.customerRecovered.count() == 1; }));
    EXPECT_EQ(rig.customerLost.count(), 2);  // the watchdog, then the attempt's relay
    EXPECT_EQ(rig.system->restartCalls(), QList<QList<qint32>>{{901}});

    // The completed restart re-armed the customer watchdog: it fires again, on the second rung.
    rig.awaitRearm(2);
    // The supervisor's clock is separate, so the pipeline's clock still stands at 10 s after the
    // restart. These ticks take it to 15 and 20 s, and the second one exceeds the limit.
    rig.tickWatchdog();
    rig.tickWatchdog();
    rig.elapseSupervisorWait(3, 1s);
    ASSERT_TRUE(waitUntil([&] { return rig.system->restartCalls().size() == 2; }));
    // Each round adds two: the watchdog's report and the restart attempt's.
    EXPECT_TRUE(waitUntil([&] { return rig.customerLost.count() == 4; }));

    // A route change resets the ladder; the backend's starvation notice restarts too.
    rig.fireRouteChange();
    // Wait 4 was the second restart's stability wait. Without the reset this back-off would be
    // longer than the 1 s before it, not 500 ms again.
    rig.elapseSupervisorWait(5, 500ms);
    ASSERT_TRUE(waitUntil([&] { return rig.system->restartCalls().size() == 3; }));
    EXPECT_TRUE(rig.logs.contains("capture-supervisor", LogLevel::Info, "Route change — resetting back-off ladder (1/3)."));
    // The task is kept and not awaited at once, since it finishes after the back-off that the next
    // line lets pass.
    auto starvation = rig.pipeline->notifyBackendStarvation(true);
    rig.elapseSupervisorWait(7, 1s);
    QCoro::waitFor(std::move(starvation));
    EXPECT_EQ(rig.system->restartCalls().size(), 4);
    EXPECT_EQ(rig.customerRecovered.count(), 4);

    QCoro::waitFor(rig.pipeline->stop());
    EXPECT_EQ(rig.routes->stops, 1);
    EXPECT_TRUE(rig.output.isFinished());
}

TEST(AudioPipeline, StarvationNoticeWithoutSupervisorOrStarvationDoesNothing) {
    PipelineRig rig;
    rig.start(QList<qint32>{77});
    QCoro::waitFor(rig.pipeline->notifyBackendStarvation(true));
    rig.pipeline->setCaptureTarget(CaptureTarget(77));  // too late for this run
    QCoro::waitFor(rig.pipeline->notifyBackendStarvation(true));
    QCoro::waitFor(rig.pipeline->notifyBackendStarvation(false));
    // No wait was asked for, so none of the three notices got as far as a back-off.
    EXPECT_EQ(rig.supervisorClock.requestedSleeps().size(), 0u);
    EXPECT_TRUE(rig.system->restartCalls().isEmpty());
}

TEST(AudioPipeline, ARestartFinishingAfterStopReportsNothing) {
    PipelineRig rig;
    rig.pipeline->setCaptureTarget(CaptureTarget(77));
    rig.start(QList<qint32>{77});
    auto hold = std::make_shared<Hold>();
    rig.system->holdNextRestart(hold);
    auto starvation = rig.pipeline->notifyBackendStarvation(true);
    ASSERT_TRUE(waitUntil([&] { return rig.supervisorClock.pendingSleepers() == 1; }));
    rig.supervisorClock.advance(500ms);
    // The fake records the call before it waits on the hold, so from here on the restart is known
    // to be in progress.
    ASSERT_TRUE(waitUntil([&] { return rig.system->restartCalls().size() == 1; }));

    // The hold is released after this line, so stop must return without waiting for the held
    // restart, or the test would hang here.
    QCoro::waitFor(rig.pipeline->stop());
    hold->release();
    settle();
    EXPECT_EQ(rig.customerRecovered.count(), 0);
    EXPECT_EQ(rig.customerLost.count(), 1);  // the attempt's start, while running
    EXPECT_EQ(rig.routes->stops, 1);
}

TEST(AudioPipeline, StopDuringTheBackOffSleepAttemptsNoRestart) {
    PipelineRig rig;
    // Built by hand so that the test can read its state; the rig would otherwise leave the
    // supervisor inside the pipeline. It shares the rig's supervisor clock and has zero jitter.
    auto supervisor = std::make_shared<CaptureSupervisor>(
        rig.system, CaptureTarget(77), std::make_shared<FakeResolver>(),
        std::make_shared<ManualSupervisorClock>(rig.supervisorClock), [](double, double) { return 0.0; }, nullptr, nullptr,
        nullptr);
    rig.pipeline->setSupervisor(supervisor);
    rig.start(QList<qint32>{77});
    EXPECT_EQ(supervisor->currentState(), CaptureSupervisor::State::Running);

    auto starvation = rig.pipeline->notifyBackendStarvation(true);
    ASSERT_TRUE(waitUntil([&] { return rig.supervisorClock.pendingSleepers() == 1; }));
    QCoro::waitFor(rig.pipeline->stop());
    // Returns because stop ended the back-off sleep, although the clock has not moved.
    QCoro::waitFor(std::move(starvation));
    // Far more than the 500 ms back-off, so a restart that was still scheduled would show up.
    rig.supervisorClock.advance(10s);
    settle();
    EXPECT_EQ(supervisor->currentState(), CaptureSupervisor::State::Idle);
    EXPECT_TRUE(rig.system->restartCalls().isEmpty());
}

TEST(AudioPipeline, WithBothCapturesTheOutputEndsWhenBothStreamsHaveEnded) {
    PipelineRig rig;
    rig.start(QList<qint32>{77});
    rig.mic->stream().finish();
    // The finished microphone must not cut off the customer channel.
    rig.push(AudioChannel::Customer, 900);  // still handed on
    EXPECT_TRUE(rig.pipeline->isRunning());
    EXPECT_FALSE(rig.output.isFinished());
    rig.system->stream().finish();
    EXPECT_TRUE(waitUntil([&] { return rig.output.isFinished() && !rig.pipeline->isRunning(); }));
}

TEST(AudioPipeline, SilentZerosRestartTheCaptureAndTheRestartRearmsTheDetector) {
    PipelineRig rig;
    rig.pipeline->setCaptureTarget(CaptureTarget(77));
    rig.start(QList<qint32>{77});
    rig.feedSeconds(8, kQuiet);                // 0 … 7 s
    rig.push(AudioChannel::Customer, kQuiet);  // 8 s: fires and asks for a restart
    EXPECT_EQ(rig.silentZerosReports(), 1);
    ASSERT_TRUE(waitUntil([&] { return rig.supervisorClock.requestedSleeps().size() == 1; }));
    rig.push(AudioChannel::Rep, 900);  // the restart-requested observer ran before this frame
    rig.elapseSupervisorWait(1, 500ms);
    ASSERT_TRUE(waitUntil([&] { return rig.supervisorClock.requestedSleeps().size() == 2; }));  // restart done
    rig.push(AudioChannel::Rep, 900);  // and so did the restart-completed observer, still at 8 s
    EXPECT_EQ(rig.system->restartCalls(), QList<QList<qint32>>{{901}});
    EXPECT_TRUE(rig.logs.contains("capture-supervisor", LogLevel::Error, "Restart trigger fired: silentZeros"));

    // The silent stretch counts again from the restart: 9 … 15 s stay quiet, 16 s fires.
    rig.clock.advance(1s);
    // Frames at 9 to 15 s, which leaves the clock at 16 s. Counted from the restart at 8 s, the
    // last of them makes 7 s and the push below makes the full 8 s.
    rig.feedSeconds(7, kQuiet);
    EXPECT_EQ(rig.silentZerosReports(), 1);
    rig.push(AudioChannel::Customer, kQuiet);
    EXPECT_EQ(rig.silentZerosReports(), 2);
}
