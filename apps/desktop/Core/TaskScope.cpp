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
    // Each woken wait resumes through an event posted to this thread. Closing
    // runs nested inside the delivery of a posted event (the caller's blocking
    // call), and there a resume posted meanwhile was seen to stay queued with
    // the event loop never sending it: the router of a live call never
    // finished closing, about once in a hundred runs under load. So posted
    // events are sent from here, and the timer ends each wait to send again.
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
