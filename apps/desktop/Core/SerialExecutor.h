#pragma once

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>

// Coroutines on g++ 12: two forms of `co_await` free memory twice or too
// early, so name the task in a local first and await the local:
// - a conditional whose operands make tasks: not `co_await (c ? f() : g())`;
// - a coroutine lambda with captures called in place: not `co_await [x] {…}()`.
// A task returned by a call is awaited directly, temporary arguments and all
// (`co_await f(QString(…))`); tests/Core/CoroutineRuleTests.cpp shows the
// allowed forms clean under AddressSanitizer.
//
// Every seam that returns a task resumes its awaiter on the caller's thread.

namespace tx {

// Starts a coroutine that nobody awaits: it runs eagerly up to its first
// suspension and frees itself when it ends. The coroutine must keep its own
// owner alive or re-check it (QPointer) after every await.
inline void startDetached(QCoro::Task<> task) { [[maybe_unused]] auto running = std::move(task); }

// Continues the awaiting coroutine on `context`'s thread (at once when it
// already runs there). A context whose thread has stopped never resumes it.
class ResumeOn {
public:
    explicit ResumeOn(QObject* context) : m_context(context) {}
    bool await_ready() const noexcept { return QThread::currentThread() == m_context->thread(); }
    void await_suspend(std::coroutine_handle<> handle) const {
        QMetaObject::invokeMethod(
            m_context, [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}

private:
    QObject* m_context;
};

// Runs `work` on `executor`'s thread and resumes the caller on its own
// thread. `work` only makes the task there: tasks start eagerly.
template <typename T>
QCoro::Task<T> runOn(QObject* executor, std::function<QCoro::Task<T>()> work) {
    auto home = std::make_unique<QObject>();  // belongs to the caller's thread
    co_await ResumeOn(executor);
    if constexpr (std::is_void_v<T>) {
        co_await work();
        co_await ResumeOn(home.get());
    } else {
        T result = co_await work();
        co_await ResumeOn(home.get());
        co_return result;
    }
}

// Runs plain `work` on `executor`'s thread and resumes the caller on its own thread.
QCoro::Task<> invokeOn(QObject* executor, std::function<void()> work);

// Runs `work` on `executor`'s thread and blocks the caller until it is done
// (at once when the caller already runs there). That thread must be running
// and must not be waiting for the caller's.
void invokeAndWait(QObject* executor, const std::function<void()>& work);

// The same for plain work that gives a value: `invokeOn<T>(executor, work)`.
template <typename T>
QCoro::Task<T> invokeOn(QObject* executor, std::function<T()> work) {
    auto home = std::make_unique<QObject>();  // belongs to the caller's thread
    co_await ResumeOn(executor);
    T result = work();
    co_await ResumeOn(home.get());
    co_return result;
}

// The thread of one or more objects with a serial executor: started at
// construction, drained and joined at destruction. Objects that share one
// hold it through a shared_ptr, so it outlives each of them; each object ends
// its own coroutines before it goes (Core/TaskScope.h). Named in lower-case
// words joined by hyphens after what runs on it ("audio-pipeline",
// "live-call"), as the process's thread list shows it.
class ExecutorThread {
public:
    explicit ExecutorThread(const char* name);
    ~ExecutorThread();
    ExecutorThread(const ExecutorThread&) = delete;
    ExecutorThread& operator=(const ExecutorThread&) = delete;

    QThread* thread() const { return m_thread.get(); }

private:
    std::unique_ptr<QThread> m_thread;
};

}  // namespace tx
