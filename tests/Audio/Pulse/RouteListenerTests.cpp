#include "PulseTest.h"

#include "Audio/Pulse/AudioDeviceListener.h"
#include "Core/Logging.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

using namespace tx;
using tx::test::PulseTest;

namespace {

struct Calls {
    std::atomic<int> count{0};
    std::atomic<qint64> lastAtMs{0};
    std::atomic<bool> onCallerThread{false};
};

}  // namespace

TEST_F(PulseTest, ABurstOfDefaultSinkChangesGivesOneDebouncedCallback) {
    LogCapture logs;
    AudioDeviceListener listener(0.3);
    Calls calls;
    QElapsedTimer clock;
    clock.start();
    QThread* caller = QThread::currentThread();
    ASSERT_TRUE(listener.start([&] {
        calls.onCallerThread = QThread::currentThread() == caller;
        calls.lastAtMs = clock.elapsed();
        ++calls.count;
    }));
    EXPECT_TRUE(listener.start([] {}));
    EXPECT_TRUE(logs.contains(QStringLiteral("audio-route-listener"), LogLevel::Debug,
                              QStringLiteral("AudioDeviceListener.start() called while already installed — no-op.")));

    qint64 lastChangeMs = 0;
    for (const char* sink : {"headset", "micsink", "headset"}) {
        ASSERT_TRUE(server().pactl({QStringLiteral("set-default-sink"), QString::fromLatin1(sink)}));
        lastChangeMs = clock.elapsed();
        QThread::msleep(100);
    }
    ASSERT_TRUE(tx::test::waitUntil([&] { return calls.count > 0; }, 3000));
    QThread::msleep(600);
    EXPECT_EQ(calls.count, 1);
    EXPECT_GE(calls.lastAtMs - lastChangeMs, 280);
    EXPECT_FALSE(calls.onCallerThread);
    EXPECT_TRUE(logs.contains(QStringLiteral("audio-route-listener"), LogLevel::Info,
                              QStringLiteral("Default-output device changed — requesting capture rebuild.")));

    // Another server change that leaves the default sink alone is no route change.
    ASSERT_TRUE(server().pactl({QStringLiteral("set-default-source"), QStringLiteral("speakers.monitor")}));
    QThread::msleep(500);
    EXPECT_EQ(calls.count, 1);
    // A change followed by stop within the quiet period gives nothing.
    ASSERT_TRUE(server().pactl({QStringLiteral("set-default-sink"), QStringLiteral("speakers")}));
    QThread::msleep(100);
    listener.stop();
    listener.stop();
    QThread::msleep(500);
    EXPECT_EQ(calls.count, 1);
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
            for (const char* sink : {"headset", "speakers"}) {
                restarted.pactl({QStringLiteral("set-default-sink"), QString::fromLatin1(sink)});
                QThread::msleep(200);
            }
            return calls > 0;
        },
        8000);
    listener.stop();
    EXPECT_TRUE(heard);
}
