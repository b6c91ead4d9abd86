/*
 * Checks the queue's order, end, limits and cancellation, with a coroutine as consumer and the
 * test body or a second thread as producer. Copies of a queue or a cancel token share one state,
 * which is why both are passed and captured by value. A consumer ends only after finish is called
 * or its token is cancelled.
 */
#include "Core/AsyncQueue.h"

#include <QCoroTask>
#include <QThread>

#include <gtest/gtest.h>

using tx::AsyncQueue;

namespace {

QCoro::Task<std::vector<int>> drain(AsyncQueue<int> queue) {
    std::vector<int> out;
    while (auto value = co_await queue.next()) out.push_back(*value);
    co_return out;
}

}  // namespace

TEST(AsyncQueue, DeliversInOrderThenEndsWhenFinished) {
    AsyncQueue<int> queue;
    queue.push(1);
    queue.push(2);
    // A QCoro task runs at once, so 1 and 2 are taken here and the coroutine is already waiting
    // when 3 arrives.
    auto task = drain(queue);
    queue.push(3);
    queue.finish();
    EXPECT_FALSE(queue.push(4));
    EXPECT_EQ(QCoro::waitFor(task), (std::vector<int>{1, 2, 3}));
}

TEST(AsyncQueue, ProducerOnAnotherThreadWakesTheConsumer) {
    AsyncQueue<int> queue;
    auto task = drain(queue);
    std::unique_ptr<QThread> producer(QThread::create([queue] {
        for (int i = 0; i < 1000; ++i) queue.push(i);
        queue.finish();
    }));
    producer->start();
    const auto values = QCoro::waitFor(task);
    // The thread must have ended before the unique_ptr destroys its QThread.
    producer->wait();
    ASSERT_EQ(values.size(), 1000u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(values[i], i);
}

TEST(AsyncQueue, ABoundedQueueKeepsTheNewestAndCountsWhatItDropped) {
    auto queue = AsyncQueue<int>::bounded(3);
    // A push that drops an older element still returns true.
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(queue.push(i));
    EXPECT_EQ(queue.droppedCount(), 2u);
    queue.finish();
    EXPECT_EQ(QCoro::waitFor(drain(queue)), (std::vector<int>{3, 4, 5}));
}

TEST(AsyncQueue, AByteBudgetDropsTheOldestUntilTheNewestFitsAndKeepsOneHeavierThanItAll) {
    auto queue = AsyncQueue<int>::bounded(100, 10);
    // Three pushes weigh 9; a fourth would make 12, above the budget of 10.
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(queue.push(i, 3));
    EXPECT_EQ(queue.bytes(), 9u);  // the fourth push dropped the first
    EXPECT_EQ(queue.droppedCount(), 1u);
    EXPECT_EQ(queue.tryNext(), 2);
    EXPECT_EQ(queue.bytes(), 6u);
    EXPECT_TRUE(queue.push(5, 25));  // heavier than the budget: it alone stays
    // Elements 3 and 4 were still queued, so the count rises from 1 to 3.
    EXPECT_EQ(queue.droppedCount(), 3u);
    EXPECT_EQ(queue.bytes(), 25u);
    queue.finish();
    EXPECT_EQ(QCoro::waitFor(drain(queue)), (std::vector<int>{5}));
    EXPECT_EQ(queue.bytes(), 0u);
}

TEST(AsyncQueue, ACancelledWaitEndsAtOnceFromAnyThreadAndLeavesTheElementsQueued) {
    AsyncQueue<int> queue;
    tx::CancelToken cancel;
    auto waiting = [](AsyncQueue<int> q, tx::CancelToken c) -> QCoro::Task<std::optional<int>> { co_return co_await q.next(c); }(
                                                                queue, cancel);
    std::unique_ptr<QThread> canceller(QThread::create([cancel] { cancel.cancel(); }));
    canceller->start();
    EXPECT_EQ(QCoro::waitFor(waiting), std::nullopt);
    canceller->wait();
    queue.push(7);
    // The token stays cancelled, so this wait yields nothing although 7 is queued.
    EXPECT_EQ(QCoro::waitFor([](AsyncQueue<int> q, tx::CancelToken c) -> QCoro::Task<std::optional<int>> {
                  co_return co_await q.next(c);
              }(queue, cancel)),
              std::nullopt);
    EXPECT_EQ(queue.tryNext(), 7);
}
