/*
 * Checks how a TaskScope ends the coroutines it started, how awaitUnlessCancelled gives up on work
 * it does not own, and how an ExecutorThread is released from its own thread. The helper
 * coroutines each wait on a sleep, a queue or another task and write a line to the test's Journal
 * when they resume, so the tests read from its lines which of them ended. A queue push is the
 * signal that lets the outside work finish, and waitUntil covers what happens later.
 */
#include "Journal.h"
#include "WaitUntil.h"

#include "Core/AsyncQueue.h"
#include "Core/Cancellation.h"
#include "Core/TaskScope.h"

#include <QCoroTask>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QStringList>

#include <gtest/gtest.h>

using namespace tx;
using namespace tx::test;
using namespace std::chrono_literals;

namespace {

// An hour is far longer than the test runs, so the token is what ends this.
QCoro::Task<> sleeper(CancelToken token, Journal& journal) {
    auto sleeping = cancellableSleep(1h, token);
    co_await sleeping;
    journal.add(QStringLiteral("sleeper ended"));
}

QCoro::Task<> reader(AsyncQueue<int> queue, CancelToken token, Journal& journal) {
    co_await queue.next(token);
    journal.add(QStringLiteral("reader ended"));
}

// Work of another object that only the test ends.
QCoro::Task<int> outsideWork(AsyncQueue<int> release, Journal& journal) {
    // No token is passed, so cancelling the waiter leaves this waiting until something is pushed.
    const std::optional<int> value = co_await release.next();
    journal.add(QStringLiteral("outside work ended"));
    co_return value.value_or(-1);
}

QCoro::Task<> waiterOnOutsideWork(QCoro::Task<int> work, CancelToken token, Journal& journal) {
    auto waiting = awaitUnlessCancelled(std::move(work), token);
    const std::optional<int> value = co_await waiting;
    journal.add(value ? QStringLiteral("waiter got %1").arg(*value) : QStringLiteral("waiter ended without it"));
}

}  // namespace

TEST(TaskScope, ClosingFromAnotherThreadEndsEveryWokenTaskBeforeItReturns) {
    auto thread = std::make_shared<ExecutorThread>("shared");
    auto owner = std::make_unique<QObject>();
    owner->moveToThread(thread->thread());
    TaskScope scope;
    Journal journal;
    CancelToken token;
    AsyncQueue<int> idle, release;
    // The tasks start on the owner's thread, and the call waits until all three have been started,
    // so running() can be read right after.
    invokeAndWait(owner.get(), [&] {
        scope.start(sleeper(token, journal));
        scope.start(reader(idle, token, journal));
        scope.start(waiterOnOutsideWork(outsideWork(release, journal), scope.closing(), journal));
    });
    EXPECT_EQ(scope.running(), 3);

    // The outside work waits for the test: closing must not wait for it.
    scope.close(owner.get(), [&] { token.cancel(); });
    EXPECT_EQ(scope.running(), 0);
    EXPECT_TRUE(scope.closing().isCancelled());
    QStringList ended = journal.read();
    // The tasks may end in any order, so the lines are sorted before comparing.
    ended.sort();
    EXPECT_EQ(ended, (QStringList{"reader ended", "sleeper ended", "waiter ended without it"}));
    EXPECT_EQ(owner->thread(), QThread::currentThread());  // Qt may now destroy it here
    owner.reset();

    // The abandoned work runs on to its end by itself; nothing of the scope runs again.
    release.push(7);
    ASSERT_TRUE(waitUntil([&] { return journal.read().size() == 4; }));
    EXPECT_EQ(journal.read().last(), QStringLiteral("outside work ended"));
    idle.push(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(journal.read().size(), 4);
}

// Owners close their scope in their destructor: an idle scope must not run
// calls queued for other objects in the middle of it.
TEST(TaskScope, ClosingAnIdleScopeDeliversNothingQueuedForOthers) {
    QObject owner, other;
    TaskScope scope;
    bool delivered = false;
    QMetaObject::invokeMethod(
        &other, [&] { delivered = true; }, Qt::QueuedConnection);
    scope.close(&owner, [] {});
    EXPECT_TRUE(scope.closing().isCancelled());
    EXPECT_FALSE(delivered);
    // The call was only left in the queue: it arrives once events are processed.
    ASSERT_TRUE(waitUntil([&] { return delivered; }));
}

TEST(TaskScope, AwaitUnlessCancelledGivesTheResultOrNothingOnceCancelled) {
    for (const bool cancelFirst : {false, true}) {
        SCOPED_TRACE(cancelFirst);
        Journal journal;
        AsyncQueue<int> release;
        CancelToken token;
        auto waiting = waiterOnOutsideWork(outsideWork(release, journal), token, journal);
        // Cancelling before the push means the 42 comes too late for the waiter, though the
        // outside work still takes it and ends.
        if (cancelFirst) token.cancel();
        release.push(42);
        QCoro::waitFor(waiting);
        ASSERT_TRUE(waitUntil([&] { return journal.read().size() == 2; }));
        QStringList lines = journal.read();
        lines.sort();
        EXPECT_EQ(lines, (QStringList{"outside work ended", cancelFirst ? "waiter ended without it" : "waiter got 42"}));
    }
}

TEST(ExecutorThread, ALastHolderLettingGoOnTheThreadItselfEndsItWithoutJoiningItself) {
    auto executor = std::make_shared<ExecutorThread>("let-go-on-itself");
    // The QPointer turns null when the QThread object is destroyed, which is what the last line
    // waits for.
    const QPointer<QThread> thread = executor->thread();
    auto* context = new QObject;
    context->moveToThread(thread);
    // Moving the pointer into the call makes the thread's own event the last holder.
    QMetaObject::invokeMethod(context, [context, held = std::move(executor)]() mutable {
        held.reset();
        context->deleteLater();
    });
    EXPECT_TRUE(waitUntil([&] { return thread.isNull(); }));
}
