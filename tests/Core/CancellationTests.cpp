/*
 * Checks that a cancellable sleep yields true when its time runs out and false when its token is
 * cancelled, whether from a timer, another thread or before the sleep starts, on real time and on
 * a hand-driven clock.
 */
#include "Core/Cancellation.h"

#include "ManualClock.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(CancellableSleep, CompletesOrStopsEarlyWhenCancelled) {
    EXPECT_TRUE(QCoro::waitFor(tx::cancellableSleep(5ms)));

    tx::CancelToken token;
    QTimer::singleShot(10, [token] { token.cancel(); });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(QCoro::waitFor(tx::cancellableSleep(10s, token)));
    EXPECT_LT(elapsed.elapsed(), 5000);

    EXPECT_FALSE(QCoro::waitFor(tx::cancellableSleep(1ms, token)));  // already cancelled
}

TEST(CancellableSleep, CancelFromAnotherThread) {
    tx::CancelToken token;
    std::unique_ptr<QThread> canceller(QThread::create([token] {
        QThread::msleep(10);
        token.cancel();
    }));
    canceller->start();
    EXPECT_FALSE(QCoro::waitFor(tx::cancellableSleep(10s, token)));
    // A QThread must have finished before its object is deleted, so this wait comes before the
    // unique_ptr goes.
    canceller->wait();
}

TEST(ManualClock, SleepersWakeOnAdvanceOrCancel) {
    tx::test::ManualClock clock;
    auto sleep = clock.sleepFunction();
    tx::CancelToken token;
    auto done = sleep(2s, {});
    auto cancelled = sleep(10s, token);
    // This leaves the 2s sleeper at 1s; the next advance makes 2s and wakes it.
    clock.advance(1s);
    EXPECT_FALSE(done.isReady());
    clock.advance(1s);
    EXPECT_TRUE(QCoro::waitFor(done));
    token.cancel();
    EXPECT_FALSE(QCoro::waitFor(cancelled));
    EXPECT_EQ(clock.pendingSleepers(), 0u);
    EXPECT_EQ(clock.requestedSleeps(), (std::vector<std::chrono::nanoseconds>{2s, 10s}));
}
