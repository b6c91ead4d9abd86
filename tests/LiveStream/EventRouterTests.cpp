/*
 * Drives an event router with queues the tests fill by hand and with slow consumers that write to
 * a shared journal when they take an event and when they finish it. The journal's order shows who
 * got which event and that deliveries do not overlap, while captured log lines show changes to the
 * consumer list. Further tests cover changing consumers during a delivery, restarting, stopping
 * and destroying the router, and the release of its stream. Delivery is asynchronous, so tests
 * wait for an expected journal size before comparing its contents.
 */
#include "EndedEvents.h"
#include "Journal.h"
#include "WaitUntil.h"

#include "Core/Cancellation.h"
#include "Core/Logging.h"
#include "Core/SerialExecutor.h"
#include "LiveStream/EventRouter.h"

#include <QMutex>
#include <QMutexLocker>

#include <gtest/gtest.h>

using namespace tx;
using namespace tx::test;
using namespace std::chrono_literals;

namespace {

const QString kRouter = QStringLiteral("event-router");

QString nameOf(const WSInboundEvent& event) {
    if (const auto* ended = std::get_if<CallEnded>(&event)) return ended->reason;
    // Works for the two event types these tests send; std::get throws on any other.
    return std::get<UnknownEvent>(event).type;
}

// Works on the main thread, like the guidance models, and takes a little time.
class SlowConsumer final : public QObject, public EventConsuming {
public:
    SlowConsumer(QString name, Journal& journal) : m_name(std::move(name)), m_journal(journal) {}
    std::function<void(const WSInboundEvent&)> onEvent;

    QCoro::Task<> consume(WSInboundEvent event) override {
        // Created on the thread that calls consume, so resuming on it at the end brings the
        // coroutine back there, and the object is destroyed on its own thread.
        auto home = std::make_unique<QObject>();
        co_await ResumeOn(this);
        m_journal.add(m_name + QLatin1Char('<') + nameOf(event));
        // Runs after the arrival is noted and before the pause, so a test can change the router's
        // consumers while this event is still being handled.
        if (onEvent) onEvent(event);
        // The pause leaves room for a second delivery to slip in: if the router did not wait,
        // another mark would land between "<" and ">".
        co_await cancellableSleep(3ms);
        m_journal.add(m_name + QLatin1Char('>') + nameOf(event));
        co_await ResumeOn(home.get());
    }

private:
    QString m_name;
    Journal& m_journal;
};

using tx::test::ended;

// Main-thread consumers are handed back to their thread for deletion.
std::shared_ptr<SlowConsumer> makeConsumer(const char* name, Journal& journal) {
    return {new SlowConsumer(QString::fromLatin1(name), journal), [](SlowConsumer* c) { c->deleteLater(); }};
}

}  // namespace

TEST(EventRouter, DeliversEachEventToEveryConsumerInOrderOneAtATime) {
    Journal journal;
    auto a = makeConsumer("A", journal), b = makeConsumer("B", journal), c = makeConsumer("C", journal);
    EventRouter router({a});
    LogCapture logs;
    router.addConsumer(b);
    // Adding the same consumer again changes nothing: the log shows a single addition with
    // total=2, and B takes each event once.
    router.addConsumer(b);
    // C joins while event 1 is in hand: it sees events from 2 on.
    a->onEvent = [&](const WSInboundEvent& event) {
        if (nameOf(event) == QStringLiteral("e1")) router.addConsumer(c);
    };

    AsyncQueue<WSInboundEvent> events;
    router.start(events);
    events.push(ended("e1"));
    events.push(UnknownEvent{QStringLiteral("foo.bar"), "{}"});
    // Two marks per delivery: e1 goes to A and B (4), foo.bar to A, B and C (6).
    ASSERT_TRUE(waitUntil([&] { return journal.read().size() == 10; }));
    EXPECT_EQ(journal.read(), (QStringList{"A<e1", "A>e1", "B<e1", "B>e1", "A<foo.bar", "A>foo.bar", "B<foo.bar", "B>foo.bar",
                                           "C<foo.bar", "C>foo.bar"}));
    EXPECT_EQ(logs.messages(kRouter),
              (QStringList{"Event router consumer added (total=2).", "Event router started with 2 consumer(s).",
                           "Event router consumer added (total=3).", "EventRouter received unknown event type=foo.bar"}));

    logs.clear();
    router.removeConsumer(c.get());
    // The second removal finds nothing and logs nothing, so one line is expected.
    router.removeConsumer(c.get());
    EXPECT_EQ(logs.messages(kRouter), QStringList{"Event router consumer removed (total=2)."});
}

TEST(EventRouter, AConsumerRemovedAndReleasedWhileAnEventIsInHandStillGetsItAndThenGoes) {
    Journal journal;
    auto a = makeConsumer("A", journal), b = makeConsumer("B", journal);
    const std::weak_ptr<SlowConsumer> watchB = b;
    EventRouter router({a, b});
    a->onEvent = [&](const WSInboundEvent& event) {
        // The hook runs again for e2, when b is already null, so only e1 may do the removal.
        if (nameOf(event) != QStringLiteral("e1")) return;
        router.removeConsumer(b.get());
        b.reset();  // the owner lets go while B still has e1 to take
    };
    AsyncQueue<WSInboundEvent> events;
    router.start(events);
    events.push(ended("e1"));
    events.push(ended("e2"));
    // Four marks for e1, which still reaches B, and two for e2, which only A takes.
    ASSERT_TRUE(waitUntil([&] { return journal.read().size() == 6; }));
    EXPECT_EQ(journal.read(), (QStringList{"A<e1", "A>e1", "B<e1", "B>e1", "A<e2", "A>e2"}));
    // Expiry means the last shared pointer is gone, the router's included; the object itself is
    // deleted later by its thread's event loop.
    EXPECT_TRUE(waitUntil([&] { return watchB.expired(); }));
}

TEST(EventRouter, StartingAgainRoutesOnlyTheNewStreamAndAReleasedRouterDeliversNothing) {
    Journal journal;
    auto router = std::make_unique<EventRouter>(QList<EventRouter::Consumer>{makeConsumer("A", journal)});
    AsyncQueue<WSInboundEvent> first, second;
    router->start(first);
    // Captures from after the first start, so only the restart's line is expected.
    LogCapture logs;
    router->start(second);
    first.push(ended("old"));
    second.push(ended("new"));
    ASSERT_TRUE(waitUntil([&] { return journal.read().size() == 2; }));
    EXPECT_EQ(logs.messages(kRouter), QStringList{"Event router started with 1 consumer(s)."});

    router.reset();
    second.push(ended("late"));
    // There is nothing to wait for when no delivery is expected. The sleep gives a wrong one time
    // to reach the main thread's event queue, and processEvents would then run it and leave a
    // mark.
    QThread::msleep(20);
    QCoreApplication::processEvents();
    EXPECT_EQ(journal.read(), (QStringList{"A<new", "A>new"}));
}

TEST(EventRouter, AStoppedRouterDeliversNothingMoreUntilStartedAgain) {
    Journal journal;
    EventRouter router({makeConsumer("A", journal)});
    AsyncQueue<WSInboundEvent> events;
    router.start(events);
    events.push(ended("e1"));
    ASSERT_TRUE(waitUntil([&] { return journal.read().size() == 2; }));
    router.stop();
    events.push(ended("e2"));
    QThread::msleep(20);
    QCoreApplication::processEvents();
    EXPECT_EQ(journal.read(), (QStringList{"A<e1", "A>e1"}));

    AsyncQueue<WSInboundEvent> next;
    router.start(next);
    next.push(ended("e3"));
    // Two marks from e1 and two from e3; e2, pushed to the old queue after the stop, adds none.
    ASSERT_TRUE(waitUntil([&] { return journal.read().size() == 4; }));
    EXPECT_EQ(journal.read().last(), QStringLiteral("A>e3"));
}

TEST(EventRouter, WithoutConsumersEventsAreTakenAndUnknownOnesStillLogged) {
    EventRouter router;
    LogCapture logs;
    AsyncQueue<WSInboundEvent> events;
    router.start(events);
    events.push(ended("e1"));
    events.push(UnknownEvent{QStringLiteral("x.y"), {}});
    // The two lines are the start and the unknown event; e1 is taken without a line of its own.
    ASSERT_TRUE(waitUntil([&] { return events.size() == 0 && logs.messages(kRouter).size() == 2; }));
    EXPECT_EQ(logs.messages(kRouter).last(), QStringLiteral("EventRouter received unknown event type=x.y"));
}

TEST(EventRouter, AStoppedOrDestroyedRouterFreesItsTaskWithTheStreamAndLaterEvents) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy);
        auto router = std::make_unique<EventRouter>();
        // Serves as a probe: the event pushed below shares these bytes, so isDetached turns true
        // only once every other holder has let go.
        const QByteArray late("a late event's bytes");
        {
            // Scoped so that the test's own hold on the queue ends before the check.
            AsyncQueue<WSInboundEvent> events;
            router->start(events);
            events.push(ended("e1"));
            ASSERT_TRUE(waitUntil([&] { return events.size() == 0; }));  // the task now waits for more
            if (destroy)
                router.reset();
            else
                router->stop();
            events.push(UnknownEvent{QStringLiteral("x"), late});
        }
        // Only the routing task could still hold the stream, and with it the event's bytes.
        EXPECT_TRUE(waitUntil([&] { return late.isDetached(); }));
    }
}
