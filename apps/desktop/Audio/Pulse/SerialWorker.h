#pragma once

#include "Core/AsyncQueue.h"

#include <QCoroTask>
#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

namespace tx {

// The serial executor of a sound-server service: one thread that runs the
// service's operations one at a time, in the order they were asked for.
// Callers await them without blocking; they resume on their own thread,
// which needs an event loop.
class SerialWorker {
public:
    explicit SerialWorker(const QString& name);
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // Runs `job` on the worker thread. Nothing when the job was dropped unrun
    // (the worker went away first).
    template <typename R>
    QCoro::Task<std::optional<R>> run(std::function<R()> job) {
        AsyncQueue<R> result;
        post([job = std::move(job), done = std::make_shared<Completion<R>>(result)]() mutable {
            done->queue.push(job());
        });
        std::optional<R> value = co_await result.next();
        co_return value;
    }

private:
    // Finishes the queue when the job is destroyed, run or not, so that an
    // awaiting caller never hangs.
    template <typename R>
    struct Completion {
        explicit Completion(AsyncQueue<R> q) : queue(std::move(q)) {}
        ~Completion() { queue.finish(); }
        AsyncQueue<R> queue;
    };

    void post(std::function<void()> job);

    QThread m_thread;
    QObject* m_context;
};

}  // namespace tx
