/*
 * Drives the restart logic of a capture supervisor through failures, bursts of triggers, route
 * changes and shutdown, with no real sound and no real waiting. A Rig joins the supervisor to a
 * scripted capture, a fixed resolver and a manual clock. A test starts a restart as a coroutine
 * task, lets the back-off sleep pass with elapse, and then waits for the task. That order matters,
 * because the task cannot end while the manual clock stands still. Afterwards the tests compare
 * the state, the callback counts, the recorded sleeps and the log messages.
 */
#include "Audio/CaptureSupervisor.h"
#include "AudioFakes.h"
#include "Core/Logging.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <map>

using namespace tx;
using namespace tx::test;
using State = CaptureSupervisor::State;

namespace {

// The result is an offset added to a rung, so 0.0 leaves the ladder as it is. With the bounds the
// supervisor passes in, the 0.5 s rung becomes 0.4 s for -1 and 0.6 s for 1.
CaptureSupervisor::Jitter fixedJitter(int bound) {  // -1: lower bound, 0: none, 1: upper bound
    return [bound](double lower, double upper) { return bound < 0 ? lower : bound > 0 ? upper : 0.0; };
}

// A supervisor over a fake capture, with its callbacks counted and its waits on a manual clock.
struct Rig {
    // The resolver's PIDs 901 and 902 differ from the target's own 77 and 78, so the recorded
    // restart calls show which of the two lists was used.
    explicit Rig(QList<qint32> resolved = {901, 902}, int jitterBound = 0,
                 CaptureTarget target = CaptureTarget(77, QList<qint32>{77, 78}, QStringLiteral("com.example.call"))) {
        make(std::move(resolved), jitterBound, std::move(target));
    }

    void make(QList<qint32> resolved = {901, 902}, int jitterBound = 0,
              CaptureTarget target = CaptureTarget(77, QList<qint32>{77, 78}, QStringLiteral("com.example.call"))) {
        supervisor =
            std::make_shared<CaptureSupervisor>(capture, std::move(target), std::make_shared<FakeResolver>(std::move(resolved)),
                                                std::make_shared<ManualSupervisorClock>(clock), fixedJitter(jitterBound),
                                                recovering.callback(), recovered.callback(), permanentlyFailed.callback());
        // The observers are in place before markRunning, so a test begins in the running state
        // with every callback already counted.
        QCoro::waitFor(supervisor->setRecoveryObservers(requested.callback(), completed.callback()));
        QCoro::waitFor(supervisor->markRunning());
    }

    // Waits for the supervisor's next request to sleep about `seconds`, then lets that time pass.
    void elapse(double seconds) {
        const auto duration = secondsToDuration(seconds);
        // Jittered delays are computed in floating point and may miss the nominal value by a few
        // nanoseconds, hence a comparison within one microsecond.
        const auto near = [&](std::chrono::nanoseconds d) {
            return std::chrono::abs(d - duration) < std::chrono::microseconds(1);
        };
        // The clock keeps a history of requested sleeps, and one rung can occur several times in a
        // test. Comparing with the number already let through makes a second elapse(0.5) wait for
        // a second 0.5 s request instead of matching the old one.
        ASSERT_TRUE(waitUntil([&] { return std::ranges::count_if(clock.requestedSleeps(), near) > m_elapsed[duration]; }))
            << "no sleep of " << seconds << " s";
        ++m_elapsed[duration];
        // The extra microsecond covers a sleep that came out slightly longer than the nominal
        // duration, which would otherwise stay pending.
        clock.advance(duration + std::chrono::microseconds(1));
    }

    // Leaves out the stability waits, which share the clock with the back-offs. They can be told
    // apart by length: the longest rung with jitter is 9.6 s, against 10 s for the stability
    // period.
    std::vector<double> backoffs() const {
        std::vector<double> out;
        for (auto d : clock.requestedSleeps())
            if (d != secondsToDuration(CaptureSupervisor::kStabilityPeriodSeconds)) out.push_back(durationToSeconds(d));
        return out;
    }

    // The clock, the capture and the counters are declared before the supervisor, so they are
    // destroyed after the Rig has released it.
    ManualClock clock;
    std::shared_ptr<FakeCapture> capture = std::make_shared<FakeCapture>();
    CallCounter recovering, recovered, permanentlyFailed, requested, completed;
    std::shared_ptr<CaptureSupervisor> supervisor;
    LogCapture logs;
    std::map<std::chrono::nanoseconds, long> m_elapsed;
};

}  // namespace

TEST(CaptureSupervisor, FiveFailedRestartsWalkTheLadderThenGiveUp) {
    // Jitter is a fifth of the rung either way: 8.0 s gives 6.4 s at the lower bound and 9.6 s at
    // the upper one.
    const std::vector<std::pair<int, std::vector<double>>> cases{
        {0, {0.5, 1.0, 2.0, 4.0, 8.0}}, {-1, {0.4, 0.8, 1.6, 3.2, 6.4}}, {1, {0.6, 1.2, 2.4, 4.8, 9.6}}};
    for (const auto& [bound, delays] : cases) {
        SCOPED_TRACE(bound);
        Rig rig({}, bound);  // the resolver finds nothing: the target's own PIDs are used
        rig.capture->scriptRestarts({false, false, false, false, false});

        // One trigger runs the whole ladder: after a failed restart the same task goes on to the
        // next rung by itself. It makes progress without being awaited, so the loop below can meet
        // its sleeps one by one.
        auto task = rig.supervisor->requestRestart(RestartTrigger::ArrivalTimeout);
        for (double delay : delays) rig.elapse(delay);
        QCoro::waitFor(std::move(task));

        ASSERT_EQ(rig.backoffs().size(), 5u);
        for (std::size_t i = 0; i < delays.size(); ++i) EXPECT_NEAR(rig.backoffs()[i], delays[i], 1e-6);
        EXPECT_EQ(rig.supervisor->currentState(), State::PermanentlyFailed);
        EXPECT_EQ(rig.recovering.count(), 5);
        // Both callbacks come once per attempt, not once per trigger, while giving up is reported
        // a single time.
        EXPECT_EQ(rig.requested.count(), 5);
        EXPECT_EQ(rig.recovered.count(), 0);
        EXPECT_EQ(rig.permanentlyFailed.count(), 1);
        EXPECT_EQ(rig.capture->restartCalls(), QList<QList<qint32>>(5, {77, 78}));
        const QStringList messages = rig.logs.messages("capture-supervisor");
        EXPECT_EQ(messages.filter("Capture restart failed (attempt ").size(), 5);
        // The delay is logged with two decimals, so the first rung without jitter reads 0.50s.
        EXPECT_TRUE(messages.contains(QStringLiteral("Restart attempt 1 — backing off %1s").arg(delays[0], 0, 'f', 2)));
        EXPECT_TRUE(messages.contains("Restarting capture against PIDs [77, 78] (target bundle=com.example.call)"));
        EXPECT_TRUE(rig.logs.contains("capture-supervisor", LogLevel::Error,
                                      "Capture restart failed (attempt 5): "
                                      "SystemAudioCaptureError.tapCreationFailed(status: -3)"));
        EXPECT_TRUE(
            rig.logs.contains("capture-supervisor", LogLevel::Error, "Capture restart exhausted 5 attempts — staying mic-only."));
        EXPECT_TRUE(rig.logs.contains("capture-supervisor", LogLevel::Error, "Restart trigger fired: arrivalTimeout"));
    }
}

TEST(CaptureSupervisor, TriggersDuringARestartCauseExactlyOneMoreAttemptOnTheNextRung) {
    Rig rig;
    auto hold = std::make_shared<Hold>();
    rig.capture->holdNextRestart(hold);
    auto first = rig.supervisor->requestRestart(RestartTrigger::SilentZeros);
    rig.elapse(0.5);
    // Advancing the clock merely wakes the sleeper. The restart call follows a little later, and
    // the triggers below must arrive while it is held in flight.
    ASSERT_TRUE(waitUntil([&] { return rig.capture->restartCalls().size() == 1; }));
    EXPECT_EQ(rig.supervisor->currentState(), State::Restarting);

    QCoro::waitFor(rig.supervisor->requestRestart(RestartTrigger::ArrivalTimeout));  // coalesced: returns at once
    QCoro::waitFor(rig.supervisor->requestRestart(RestartTrigger::BackendStarvation));
    hold->release();
    rig.elapse(1.0);
    QCoro::waitFor(std::move(first));

    // Three triggers lead to two restarts: the first one's own, and a single one for the two that
    // were coalesced.
    EXPECT_EQ(rig.capture->restartCalls(), QList<QList<qint32>>(2, {901, 902}));
    EXPECT_EQ(rig.backoffs(), (std::vector<double>{0.5, 1.0}));
    EXPECT_EQ(rig.recovered.count(), 2);
    EXPECT_EQ(rig.completed.count(), 2);
    // A success does not return the supervisor to Running at once. It stays Degraded with its
    // attempts still counted until the stability period has passed.
    EXPECT_EQ(rig.supervisor->currentState(), State::Degraded);
    EXPECT_EQ(rig.supervisor->currentAttemptIndex(), 2);
    EXPECT_TRUE(rig.logs.contains("capture-supervisor", LogLevel::Info,
                                  "Restart trigger arrivalTimeout coalesced into in-flight restart."));
    EXPECT_TRUE(rig.logs.contains("capture-supervisor", LogLevel::Info,
                                  "Capture restart succeeded — degraded pending 10.000000s stability."));
}

TEST(CaptureSupervisor, TenStableSecondsResetTheLadder) {
    Rig rig;
    auto first = rig.supervisor->requestRestart(RestartTrigger::ArrivalTimeout);
    rig.elapse(0.5);
    QCoro::waitFor(std::move(first));
    auto second = rig.supervisor->requestRestart(RestartTrigger::ArrivalTimeout);  // within 10 s: second rung
    rig.elapse(1.0);
    QCoro::waitFor(std::move(second));
    EXPECT_EQ(rig.supervisor->currentAttemptIndex(), 2);

    rig.clock.advance(std::chrono::seconds(10));
    // The stability waiter wakes asynchronously after the advance, so the test polls for its log
    // line before it reads the state and the index.
    EXPECT_TRUE(waitUntil([&] {
        return rig.logs.contains("capture-supervisor", LogLevel::Info,
                                 "Capture channel stable for 10.000000s — attempt counter reset.");
    }));
    EXPECT_EQ(rig.supervisor->currentState(), State::Running);
    EXPECT_EQ(rig.supervisor->currentAttemptIndex(), 0);
    auto third = rig.supervisor->requestRestart(RestartTrigger::SilentZeros);
    // This is the second 0.5 s sleep in the test. Had the ladder not been reset, the third rung of
    // 2.0 s would be requested and this wait would fail.
    rig.elapse(0.5);
    QCoro::waitFor(std::move(third));
    EXPECT_EQ(rig.backoffs(), (std::vector<double>{0.5, 1.0, 0.5}));

    // The stability reset also forgets the route recoveries used.
    auto route = rig.supervisor->requestRestart(RestartTrigger::RouteChanged);
    rig.elapse(0.5);
    QCoro::waitFor(std::move(route));
    // The third restart left the attempt index at 1, so this route change had a ladder to reset
    // and was counted.
    EXPECT_EQ(rig.supervisor->currentRouteRecoveryCount(), 1);
    rig.clock.advance(std::chrono::seconds(10));
    EXPECT_TRUE(waitUntil([&] { return rig.supervisor->currentRouteRecoveryCount() == 0; }));
    EXPECT_EQ(rig.supervisor->currentState(), State::Running);
}

TEST(CaptureSupervisor, FiveQuickSuccessesExhaustTheLadderToo) {
    Rig rig;
    // Successes use up rungs as failures do. The longest gap between two of them is the 8 s rung,
    // which is shorter than the 10 s needed for a reset.
    for (double rung : CaptureSupervisor::backoffLadder) {
        auto task = rig.supervisor->requestRestart(RestartTrigger::ArrivalTimeout);
        rig.elapse(rung);
        QCoro::waitFor(std::move(task));
    }
    // The sixth trigger finds no rung left, so it gives up without sleeping and needs no elapse.
    QCoro::waitFor(rig.supervisor->requestRestart(RestartTrigger::ArrivalTimeout));
    EXPECT_EQ(rig.supervisor->currentState(), State::PermanentlyFailed);
    EXPECT_EQ(rig.capture->restartCalls().size(), 5);
    EXPECT_EQ(rig.permanentlyFailed.count(), 1);
}

TEST(CaptureSupervisor, RouteChangesResetTheLadderAndRecoverBoundedlyFromGivingUp) {
    Rig rig;
    auto task = rig.supervisor->requestRestart(RestartTrigger::RouteChanged);  // attempt 0: nothing to reset
    rig.elapse(0.5);
    QCoro::waitFor(std::move(task));
    EXPECT_EQ(rig.supervisor->currentRouteRecoveryCount(), 0);

    task = rig.supervisor->requestRestart(RestartTrigger::RouteChanged);  // attempt 1: back to the first rung
    rig.elapse(0.5);
    QCoro::waitFor(std::move(task));
    EXPECT_EQ(rig.supervisor->currentRouteRecoveryCount(), 1);
    EXPECT_TRUE(rig.logs.contains("capture-supervisor", LogLevel::Info, "Route change — resetting back-off ladder (1/3)."));

    // Clears both the route count and the attempt index. Without it the next run would begin on
    // the 1.0 s rung and have one route recovery fewer.
    QCoro::waitFor(rig.supervisor->markRunning());
    EXPECT_EQ(rig.supervisor->currentRouteRecoveryCount(), 0);
    EXPECT_EQ(rig.supervisor->currentAttemptIndex(), 0);

    // Give up, then: three route changes each get a fresh ladder, a fourth does not.
    rig.capture->scriptRestarts(std::deque<bool>(20, false));
    // Twenty scripted failures cover four full ladders of five: the one that gives up here and the
    // three route recoveries below.
    task = rig.supervisor->requestRestart(RestartTrigger::ArrivalTimeout);
    for (double rung : CaptureSupervisor::backoffLadder) rig.elapse(rung);
    QCoro::waitFor(std::move(task));
    ASSERT_EQ(rig.supervisor->currentState(), State::PermanentlyFailed);
    for (auto ignored : {RestartTrigger::SilentZeros, RestartTrigger::ArrivalTimeout, RestartTrigger::BackendStarvation})
        QCoro::waitFor(rig.supervisor->requestRestart(ignored));
    EXPECT_TRUE(rig.logs.contains("capture-supervisor", LogLevel::Debug,
                                  "Restart trigger silentZeros ignored — permanently failed (mic-only)."));
    for (int recovery = 1; recovery <= 3; ++recovery) {
        task = rig.supervisor->requestRestart(RestartTrigger::RouteChanged);
        for (double rung : CaptureSupervisor::backoffLadder) rig.elapse(rung);
        QCoro::waitFor(std::move(task));
        EXPECT_EQ(rig.supervisor->currentRouteRecoveryCount(), recovery);
        EXPECT_EQ(rig.supervisor->currentState(), State::PermanentlyFailed);
    }
    EXPECT_TRUE(rig.logs.contains("capture-supervisor", LogLevel::Error,
                                  "Route change after permanent failure — attempting bounded recovery (3/3)."));
    const auto restarts = rig.capture->restartCalls().size();
    QCoro::waitFor(rig.supervisor->requestRestart(RestartTrigger::RouteChanged));
    EXPECT_EQ(rig.capture->restartCalls().size(), restarts);
    // Two successful restarts at the start, then five failed ones in each of four ladders, make
    // 22.
    EXPECT_EQ(restarts, 2 + 5 * 4);
    // Each exhausted ladder reports once. The fourth route change is turned away without another
    // report.
    EXPECT_EQ(rig.permanentlyFailed.count(), 4);
}

TEST(CaptureSupervisor, ShutdownDuringTheBackOffSleepEndsEverything) {
    Rig rig;
    auto task = rig.supervisor->requestRestart(RestartTrigger::ArrivalTimeout);
    // Makes sure the shutdown arrives while the back-off sleep is pending, not before it has
    // begun.
    ASSERT_TRUE(waitUntil([&] { return rig.clock.pendingSleepers() == 1; }));
    QCoro::waitFor(rig.supervisor->shutdown());
    QCoro::waitFor(std::move(task));  // the sleep woke and the loop exited
    // Thirty seconds exceed every rung and the stability period, so any sleeper left behind would
    // wake now and show up in the checks below.
    rig.clock.advance(std::chrono::seconds(30));
    QCoro::waitFor(rig.supervisor->requestRestart(RestartTrigger::RouteChanged));
    QCoro::waitFor(rig.supervisor->markRunning());
    settle();

    EXPECT_EQ(rig.supervisor->currentState(), State::Idle);
    EXPECT_TRUE(rig.capture->restartCalls().isEmpty());
    // The recovering callback comes before the sleep, so it was already counted although no
    // restart was ever made.
    EXPECT_EQ(rig.recovering.count(), 1);
    EXPECT_EQ(rig.recovered.count(), 0);
    EXPECT_EQ(rig.permanentlyFailed.count(), 0);
}

TEST(CaptureSupervisor, ARestartThatCompletesAfterShutdownReportsNothing) {
    Rig rig;
    auto hold = std::make_shared<Hold>();
    rig.capture->holdNextRestart(hold);
    auto task = rig.supervisor->requestRestart(RestartTrigger::ArrivalTimeout);
    rig.elapse(0.5);
    ASSERT_TRUE(waitUntil([&] { return rig.capture->restartCalls().size() == 1; }));
    // Shutdown returns although the restart is still held. If it waited for that restart, this
    // line would block, since the hold is released only afterwards.
    QCoro::waitFor(rig.supervisor->shutdown());
    hold->release();
    QCoro::waitFor(std::move(task));

    EXPECT_EQ(rig.supervisor->currentState(), State::Idle);
    EXPECT_EQ(rig.recovered.count(), 0);
    EXPECT_EQ(rig.completed.count(), 0);
    EXPECT_EQ(rig.clock.pendingSleepers(), 0u);  // no stability reset scheduled
}
