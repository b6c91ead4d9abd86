#include "FakeTransport.h"
#include "EndedEvents.h"
#include "Journal.h"
#include "ManualClock.h"
#include "WaitUntil.h"

#include "Core/Logging.h"
#include "Core/SerialExecutor.h"
#include "LiveStream/AudioUplink.h"
#include "LiveStream/EventRouter.h"
#include "LiveStream/WebSocketClient.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

using namespace tx;
using namespace tx::test;
using namespace std::chrono_literals;

// The client, the uplink and the router of a call share one executor thread,
// which outlives each of them. Each one destroyed while its coroutines wait
// must end them before it goes, without waiting on any other thread.

namespace {

// A sleep that notes when it wakes: before its owner is gone, or after.
QCoro::Task<bool> notedSleep(SleepFunction sleep, Journal& journal, std::chrono::nanoseconds duration, CancelToken token) {
    auto sleeping = sleep(duration, token);
    const bool slept = co_await sleeping;
    journal.add(QStringLiteral("sleep woke"));
    co_return slept;
}

// Holds every send until the test lets them all go, then fails them.
class HeldSender final : public WebSocketSendProviding {
public:
    QCoro::Task<tl::expected<void, WSSendError>> send(QByteArray) override {
        ++m_started;
        co_await m_release.next();
        co_return tl::unexpected(WSSendError(SocketFailure{QStringLiteral("broken pipe")}));
    }
    void releaseAll() { m_release.finish(); }
    int started() const { return m_started; }

private:
    AsyncQueue<bool> m_release;
    std::atomic<int> m_started{0};
};

// Takes each event on the main thread, like the guidance models.
class MainThreadConsumer final : public QObject, public EventConsuming {
public:
    MainThreadConsumer(QString name, Journal& journal, std::atomic<bool>& called)
        : m_name(std::move(name)), m_journal(journal), m_called(called) {}

    QCoro::Task<> consume(WSInboundEvent event) override {
        auto home = std::make_unique<QObject>();
        m_called = true;
        co_await ResumeOn(this);
        m_journal.add(m_name + QStringLiteral(" took ") + std::get<CallEnded>(event).reason);
        co_await ResumeOn(home.get());
    }

private:
    QString m_name;
    Journal& m_journal;
    std::atomic<bool>& m_called;
};

using tx::test::ended;

class SharedThreadTest : public ::testing::Test {
protected:
    SleepFunction notedSleepFunction() {
        return [sleep = clock.sleepFunction(), this](std::chrono::nanoseconds duration, CancelToken token) {
            return notedSleep(sleep, journal, duration, std::move(token));
        };
    }
    // Runs everything posted to the shared thread so far, and what that
    // posts in turn, then joins it.
    void endSharedThread() { shared.reset(); }

    std::shared_ptr<ExecutorThread> shared = std::make_shared<ExecutorThread>("live-call");
    ManualClock clock;
    Journal journal;
    LogCapture logs;
};

}  // namespace

TEST_F(SharedThreadTest, AClientDestroyedMidReconnectEndsItsLoopBeforeItGoes) {
    auto transport = std::make_shared<FakeTransport>();
    auto client = std::make_unique<WebSocketClient>(QUrl(QStringLiteral("https://api.example.test")), transport, 30.0,
                                                    std::make_shared<MonotonicReconnectClock>(clock.uptimeClock()),
                                                    notedSleepFunction(), clock.wallClock(), shared);
    ASSERT_EQ(client->thread(), shared->thread());
    auto events = QCoro::waitFor(client->connect(QStringLiteral("call-1"), QStringLiteral("tok")));
    ASSERT_TRUE(events);
    transport->socket(0)->end(0);  // dropped without a close frame: the client waits, then reconnects
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() == 1; }));
    const AsyncQueue<WSConnectionState> states = client->stateStream();
    states.tryNext();

    client.reset();
    journal.add(QStringLiteral("client destroyed"));
    clock.advance(1min);
    endSharedThread();
    EXPECT_EQ(journal.read(), (QStringList{"sleep woke", "client destroyed"}));
    EXPECT_EQ(transport->count(), 1u);
    EXPECT_TRUE(events->isFinished());
    EXPECT_FALSE(states.tryNext());
}

TEST_F(SharedThreadTest, AnUplinkDestroyedMidSendEndsItsLoopsAndTimersAndLeavesTheSendBehind) {
    HeldSender sender;
    AsyncQueue<TaggedAudioFrame> frames;
    auto uplink = std::make_unique<AudioUplink>(sender, 5'000'000'000ULL, 2'000'000'000ULL, std::nullopt, clock.wallClock(),
                                                notedSleepFunction(), shared);
    ASSERT_EQ(uplink->thread(), shared->thread());
    uplink->start(frames);
    QCoro::waitFor(uplink->applyQueuePressure(
        {QStringLiteral("audio.queue_pressure"), 1, {}, QStringLiteral("rep"), QStringLiteral("high")}));
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() == 2; }));  // the heartbeat and the rep channel's timer
    const QDateTime at(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC);
    frames.push({AudioChannel::Customer, 1, at, QByteArray(1600, '\x01')});
    ASSERT_TRUE(waitUntil([&] { return sender.started() == 1; }));

    // The held send would keep a waiting destruction forever.
    uplink.reset();
    journal.add(QStringLiteral("uplink destroyed"));
    sender.releaseAll();  // fails the send: nobody counts or logs it now
    frames.push({AudioChannel::Customer, 2, at, QByteArray(1600, '\x01')});
    clock.advance(1min);
    endSharedThread();
    EXPECT_EQ(journal.read(), (QStringList{"sleep woke", "sleep woke", "uplink destroyed"}));
    EXPECT_EQ(sender.started(), 1);
    EXPECT_EQ(frames.size(), 1u);
    for (const QString& line : logs.messages(QStringLiteral("audio-uplink")))
        EXPECT_FALSE(line.startsWith(QLatin1StringView("Dropped"))) << line.toStdString();
}

TEST_F(SharedThreadTest, ARouterDestroyedMidRouteNeitherWaitsForTheMainThreadNorHandsTheEventOn) {
    std::atomic<bool> aCalled{false}, bCalled{false};
    const auto onMainThread = [](MainThreadConsumer* consumer) { consumer->deleteLater(); };
    std::shared_ptr<MainThreadConsumer> a(new MainThreadConsumer(QStringLiteral("A"), journal, aCalled), onMainThread);
    std::shared_ptr<MainThreadConsumer> b(new MainThreadConsumer(QStringLiteral("B"), journal, bCalled), onMainThread);
    const std::weak_ptr<MainThreadConsumer> watchA = a;
    auto router = std::make_unique<EventRouter>(QList<EventRouter::Consumer>{a, b}, shared);
    ASSERT_EQ(router->thread(), shared->thread());
    a.reset();
    b.reset();
    AsyncQueue<WSInboundEvent> events;
    router->start(events);
    events.push(ended("e1"));
    // A has e1 and waits for this thread's event loop, which the destruction blocks.
    const QDeadlineTimer deadline(10'000);
    while (!aCalled && !deadline.hasExpired()) QThread::msleep(1);
    ASSERT_TRUE(aCalled);

    router.reset();
    journal.add(QStringLiteral("router destroyed"));
    events.push(ended("e2"));
    ASSERT_TRUE(waitUntil([&] { return watchA.expired(); }));  // A took e1 after all, then went
    endSharedThread();
    QCoreApplication::processEvents();
    EXPECT_EQ(journal.read(), (QStringList{"router destroyed", "A took e1"}));
    EXPECT_FALSE(bCalled);
    EXPECT_EQ(events.size(), 1u);
}
