#pragma once

#include "Core/AsyncQueue.h"
#include "Core/Cancellation.h"
#include "Core/SerialExecutor.h"

#include <QCoroTask>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tx {

// The coroutines an object starts and nobody awaits (its loops and timers),
// counted so that the object ends them all before its members go: on an
// executor thread that other objects share, a wait woken by the object's
// cancellation would otherwise resume into freed memory.
//
// Every wait of such a coroutine must be woken by cancellation: queues and
// sleeps through their token, and work of another object (a consumer, the
// sender) through awaitUnlessCancelled, so that ending them never depends on
// another thread.
class TaskScope {
public:
    TaskScope();
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

    // Counts `task` (already started: tasks start eagerly) until it ends. On the owner's thread.
    void start(QCoro::Task<> task);
    // How many of them have not ended yet; from any thread.
    int running() const { return m_running->load(); }
    // Cancelled once the scope closes.
    const CancelToken& closing() const { return m_closing; }

    // On the owner's thread, once every task has been cancelled: runs the
    // thread's events until each has ended. With none running it returns at
    // once, delivering nothing queued for other objects.
    void drain() const;
    // For the owner's destructor, from any thread: on the owner's thread,
    // cancels closing(), runs `cancel` (which must cancel every task) and
    // drains; the caller waits meanwhile. Then hands the owner to the
    // caller's thread, where Qt may destroy it.
    void close(QObject* owner, const std::function<void()>& cancel);

private:
    static QCoro::Task<> counted(QCoro::Task<> task, std::shared_ptr<std::atomic<int>> running);

    std::shared_ptr<std::atomic<int>> m_running;
    CancelToken m_closing;
};

namespace detail {
template <typename T>
QCoro::Task<> deliverTo(QCoro::Task<T> task, AsyncQueue<T> outcome) {
    T value = co_await task;
    outcome.push(std::move(value));
}
}  // namespace detail

// Awaits `task` unless `token` is cancelled first: then resumes at once with
// nothing, and the task runs on to its end by itself, so it must own or keep
// alive what it uses. Resumes on the caller's thread either way.
template <typename T>
QCoro::Task<std::optional<T>> awaitUnlessCancelled(QCoro::Task<T> task, CancelToken token) {
    if (task.isReady()) co_return co_await task;  // ended without suspending: the common case
    AsyncQueue<T> outcome;
    startDetached(detail::deliverTo(std::move(task), outcome));
    std::optional<T> value = co_await outcome.next(std::move(token));
    co_return value;
}

// The same for a task without a result: true once it has ended.
QCoro::Task<bool> awaitUnlessCancelled(QCoro::Task<> task, CancelToken token);

}  // namespace tx
