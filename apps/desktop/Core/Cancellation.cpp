#include "Cancellation.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QTimer>

#include <QCoroTimer>

#include <map>

namespace tx {

struct CancelToken::State {
    QMutex mutex;
    bool cancelled = false;
    int nextID = 0;
    std::map<int, std::function<void()>> callbacks;
};

CancelToken::CancelToken() : m_state(std::make_shared<State>()) {}

void CancelToken::cancel() const {
    std::map<int, std::function<void()>> callbacks;
    {
        QMutexLocker lock(&m_state->mutex);
        if (m_state->cancelled) return;
        m_state->cancelled = true;
        callbacks.swap(m_state->callbacks);
    }
    for (auto& [id, callback] : callbacks) callback();
}

bool CancelToken::isCancelled() const {
    QMutexLocker lock(&m_state->mutex);
    return m_state->cancelled;
}

int CancelToken::onCancel(std::function<void()> callback) const {
    {
        QMutexLocker lock(&m_state->mutex);
        if (!m_state->cancelled) {
            const int id = ++m_state->nextID;
            m_state->callbacks.emplace(id, std::move(callback));
            return id;
        }
    }
    callback();
    return 0;
}

void CancelToken::remove(int id) const {
    QMutexLocker lock(&m_state->mutex);
    m_state->callbacks.erase(id);
}

QCoro::Task<bool> cancellableSleep(std::chrono::nanoseconds duration, CancelToken token) {
    if (token.isCancelled()) co_return false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    // Cancellation may come from any thread: it restarts the timer at zero on
    // the timer's own thread. The guard keeps a late cancel off a dead timer.
    struct Guard {
        QMutex mutex;
        QTimer* timer;
    };
    auto guard = std::make_shared<Guard>();
    guard->timer = &timer;
    const int id = token.onCancel([guard] {
        QMutexLocker lock(&guard->mutex);
        if (guard->timer)
            QMetaObject::invokeMethod(
                guard->timer, [t = guard->timer] { t->start(0); }, Qt::QueuedConnection);
    });
    timer.start(std::chrono::ceil<std::chrono::milliseconds>(std::max(duration, std::chrono::nanoseconds{0})));
    // Awaited as a timer, not through its timeout signal: the signal's private
    // tag argument would be bound to a null reference.
    co_await timer;
    token.remove(id);
    {
        QMutexLocker lock(&guard->mutex);
        guard->timer = nullptr;
    }
    co_return !token.isCancelled();
}

}  // namespace tx
