#include "Core/TaskScope.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace tx {
namespace {

QCoro::Task<> signalEnd(QCoro::Task<> task, AsyncQueue<bool> ended) {
    co_await task;
    ended.push(true);
}

}  // namespace

TaskScope::TaskScope() : m_running(std::make_shared<std::atomic<int>>(0)) {}

void TaskScope::start(QCoro::Task<> task) {
    ++*m_running;
    startDetached(counted(std::move(task), m_running));
}

QCoro::Task<> TaskScope::counted(QCoro::Task<> task, std::shared_ptr<std::atomic<int>> running) {
    co_await task;
    --*running;
}

void TaskScope::drain() const {
    if (m_running->load() == 0) return;
    // A woken wait resumes through an event posted to this thread, and drain
    // often runs nested inside the delivery of another posted event (the
    // caller's blocking call). While tasks run, each turn sends the posted
    // events itself and the timer bounds each wait, so every woken task ends
    // before drain returns; with none running nothing queued is touched.
    QTimer wake;
    wake.start(5);
    for (;;) {
        QCoreApplication::sendPostedEvents();
        if (m_running->load() == 0) return;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void TaskScope::close(QObject* owner, const std::function<void()>& cancel) {
    QThread* caller = QThread::currentThread();
    invokeAndWait(owner, [&] {
        m_closing.cancel();
        cancel();
        drain();
        if (owner->thread() != caller) owner->moveToThread(caller);
    });
}

QCoro::Task<bool> awaitUnlessCancelled(QCoro::Task<> task, CancelToken token) {
    if (task.isReady()) co_return true;
    AsyncQueue<bool> ended;
    startDetached(signalEnd(std::move(task), ended));
    const std::optional<bool> value = co_await ended.next(std::move(token));
    co_return value.has_value();
}

}  // namespace tx
