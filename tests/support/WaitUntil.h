#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace tx::test {

// Spins the calling thread's event loop until `condition` holds; false once
// `timeoutMs` has passed.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop until it has nothing left to do (for at most a second:
// a repeating timer never lets it idle), then the deferred deletes: a test
// that ends here leaves no task waiting on a posted call or a zero-delay
// timer, and no object waiting to be deleted.
inline void runPendingEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace tx::test
