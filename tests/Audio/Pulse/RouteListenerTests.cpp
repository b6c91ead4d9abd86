/*
 * Tests that the listener turns changes of the default sink into one delayed callback and survives
 * a restart of the server. Real pactl commands cause the changes, and the listener reports them on
 * a thread of its own. The first test replaces its sleep by a manual clock, so the quiet period
 * can be checked to the millisecond; the second runs in real time.
 */
#include "ManualClock.h"
#include "PulseTest.h"

#include "Audio/Pulse/AudioDeviceListener.h"
#include "Core/Logging.h"

#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

using namespace tx;
using tx::test::PulseTest;

namespace {

// Atomic because the callback writes them on another thread while the test reads them.
struct Calls {
    std::atomic<int> count{0};
    std::atomic<bool> onCallerThread{false};
};

}  // namespace

TEST_F(PulseTest, ABurstOfDefaultSinkChangesGivesOneDebouncedCallback) {
    using namespace std::chrono_literals;
    LogCapture logs;
    tx::test::ManualClock clock;
    AudioDeviceListener listener(0.3, clock.sleepFunction());
    Calls calls;
    QThread* caller = QThread::currentThread();
    // The thread is noted before the count goes up, so a test that sees the count can rely on the
    // flag.
    ASSERT_TRUE(listener.start([&] {
        calls.onCallerThread = QThread::currentThread() == caller;
        ++calls.count;
    }));
    // A second start reports success but keeps the first callback, which is the one counted below.
    EXPECT_TRUE(listener.start([] {}));
    EXPECT_TRUE(logs.contains(QStringLiteral("audio-route-listener"), LogLevel::Debug,
                              QStringLiteral("AudioDeviceListener.start() called while already installed — no-op.")));

    // Each change, once heard, restarts the quiet period: 290 ms after each
    // is not yet quiet, 300 ms after the last one is.
    const auto change = [&](const char* sink, std::size_t heard) {
        // Waits until the listener has asked for its next sleep. Advancing the clock earlier would
        // not count towards that quiet period.
        EXPECT_TRUE(server().pactl({QStringLiteral("set-default-sink"), QString::fromLatin1(sink)}));
        return tx::test::waitUntil([&] { return clock.requestedSleeps().size() == heard; }, 5000);
    };
    std::size_t changes = 0;
    for (const char* sink : {"headset", "micsink", "headset"}) {
        ASSERT_TRUE(change(sink, ++changes));
        clock.advance(290ms);
    }
    // The result is ignored on purpose: this just gives a wrong callback 200 ms of real time to
    // show up.
    tx::test::waitUntil([&] { return calls.count > 0; }, 200);
    EXPECT_EQ(calls.count, 0);
    clock.advance(10ms);
    ASSERT_TRUE(tx::test::waitUntil([&] { return calls.count > 0; }, 5000));
    // Goes well past the quiet periods that were cut short, so a leftover one would now give a
    // second callback.
    clock.advance(1s);
    tx::test::waitUntil([&] { return calls.count > 1; }, 200);
    EXPECT_EQ(calls.count, 1);
    EXPECT_EQ(clock.requestedSleeps(), std::vector<std::chrono::nanoseconds>(3, 300ms));
    EXPECT_FALSE(calls.onCallerThread);
    EXPECT_TRUE(logs.contains(QStringLiteral("audio-route-listener"), LogLevel::Info,
                              QStringLiteral("Default-output device changed — requesting capture rebuild.")));

    // Another server change that leaves the default sink alone is no route
    // change: only the sink change after it starts a quiet period.
    ASSERT_TRUE(server().pactl({QStringLiteral("set-default-source"), QStringLiteral("speakers.monitor")}));
    ASSERT_TRUE(change("speakers", ++changes));
    // A change followed by stop within the quiet period gives nothing.
    listener.stop();
    listener.stop();
    // stop() must end the sleep that the last change began, not leave it waiting.
    EXPECT_EQ(clock.pendingSleepers(), 0u);
    clock.advance(1s);
    tx::test::waitUntil([&] { return calls.count > 1; }, 200);
    EXPECT_EQ(calls.count, 1);
    // Four sink changes gave four sleeps, so the change of source added none.
    EXPECT_EQ(clock.requestedSleeps().size(), changes);
    // The server is shared with other tests, so the source is set back.
    server().pactl({QStringLiteral("set-default-source"), QStringLiteral("mic")});
}

TEST_F(PulseTest, TheListenerKeepsListeningAfterTheServerRestarts) {
    AudioDeviceListener listener(0.1);
    std::atomic<int> calls{0};
    ASSERT_TRUE(listener.start([&] { ++calls; }));
    tx::test::PulseServer& restarted = tx::test::restartPulseServer();  // the connection comes back by itself
    ASSERT_TRUE(restarted.isRunning());
    const bool heard = tx::test::waitUntil(
        [&] {
            // It is not known when the connection is back, and changes made before that go
            // unheard, so the sink is switched until one is noticed. Each round ends on
            // "speakers", the usual default.
            for (const char* sink : {"headset", "speakers"}) {
                restarted.pactl({QStringLiteral("set-default-sink"), QString::fromLatin1(sink)});
                // Longer than the quiet period of 100 ms, so a single change can already bring the
                // callback.
                QThread::msleep(200);
            }
            return calls > 0;
        },
        8000);
    // Stops before the result is checked, and before the counter used by the callback goes out of
    // scope.
    listener.stop();
    EXPECT_TRUE(heard);
}
