/*
 * Keeps a hand-driven time and the coroutines sleeping on it in one mutex-guarded State, shared by
 * the clock's copies, the functions it hands out and the sleeping tasks. A sleep registers a
 * Sleeper with a deadline. Advancing, cancelling the token or dropping the last clock copy takes
 * it off the list and posts its resumption to the thread that went to sleep, so that thread must
 * run an event loop.
 */
#include "ManualClock.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace tx::test {

struct ManualClock::Sleeper {
    std::chrono::nanoseconds deadline;
    std::coroutine_handle<> handle;
    QPointer<QObject> context;
    // Points at the awaiter's own result field, which await_resume reads.
    bool* result;
};

struct ManualClock::State {
    mutable QMutex mutex;
    QDateTime start;
    std::chrono::nanoseconds elapsed{0};
    std::vector<std::shared_ptr<Sleeper>> sleepers;
    std::vector<std::chrono::nanoseconds> requested;

    // Call with the mutex held and the sleeper already off the list, so that it is woken once. The
    // resumption is queued, not run here: the coroutine may use the clock again, and this mutex is
    // not recursive.
    void wake(const std::shared_ptr<Sleeper>& s, bool value) {
        *s->result = value;
        if (s->context)
            QMetaObject::invokeMethod(
                s->context.data(), [h = s->handle] { h.resume(); }, Qt::QueuedConnection);
    }
};

// Ends the sleepers that remain, as cancelled, when the clock's last copy goes.
struct ManualClock::LastCopy {
    std::shared_ptr<State> state;
    ~LastCopy() {
        QMutexLocker lock(&state->mutex);
        for (auto& s : std::exchange(state->sleepers, {})) state->wake(s, false);
    }
};

// LastCopy is built from m_state, so m_state must stay declared before m_copies.
ManualClock::ManualClock(QDateTime start)
    : m_state(std::make_shared<State>()), m_copies(std::make_shared<LastCopy>(m_state)) {
    m_state->start = start;
}

QDateTime ManualClock::now() const {
    QMutexLocker lock(&m_state->mutex);
    return m_state->start.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(m_state->elapsed).count());
}

std::chrono::nanoseconds ManualClock::uptime() const {
    QMutexLocker lock(&m_state->mutex);
    // Uptime starts at 1000 s, so after advancing 5 s it reads 1005 s.
    return std::chrono::seconds(1000) + m_state->elapsed;
}

void ManualClock::advance(std::chrono::nanoseconds by) {
    QMutexLocker lock(&m_state->mutex);
    m_state->elapsed += by;
    auto& sleepers = m_state->sleepers;
    // Moves sleepers still waiting to the front; a deadline equal to the new time counts as due.
    // With 10 s elapsed, deadlines 10, 12, 5 leave 12 waiting and fire 10 and 5, which the sort
    // below wakes as 5, then 10.
    auto due =
        std::stable_partition(sleepers.begin(), sleepers.end(), [&](const auto& s) { return s->deadline > m_state->elapsed; });
    std::vector<std::shared_ptr<Sleeper>> fired(due, sleepers.end());
    sleepers.erase(due, sleepers.end());
    std::ranges::sort(fired, {}, [](const auto& s) { return s->deadline; });
    for (auto& s : fired) m_state->wake(s, true);
}

std::size_t ManualClock::pendingSleepers() const {
    QMutexLocker lock(&m_state->mutex);
    return m_state->sleepers.size();
}

std::vector<std::chrono::nanoseconds> ManualClock::requestedSleeps() const {
    QMutexLocker lock(&m_state->mutex);
    return m_state->requested;
}

WallClock ManualClock::wallClock() {
    // Captures the state and not the clock, so the function keeps working after the clock object
    // is gone.
    return [state = m_state] {
        QMutexLocker lock(&state->mutex);
        return state->start.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(state->elapsed).count());
    };
}

UptimeClock ManualClock::uptimeClock() {
    return [state = m_state] {
        QMutexLocker lock(&state->mutex);
        return std::chrono::seconds(1000) + state->elapsed;
    };
}

struct ManualClock::SleepAwaiter {
    SleepAwaiter(std::shared_ptr<State> s, std::chrono::nanoseconds d, CancelToken t)
        : state(std::move(s)), duration(d), token(std::move(t)) {}

    std::shared_ptr<State> state;
    std::chrono::nanoseconds duration;
    CancelToken token;
    std::unique_ptr<QObject> context;
    bool result = false;
    int cancelID = 0;

    // An already cancelled token skips suspension, so the sleep is neither listed nor recorded as
    // requested.
    bool await_ready() const { return token.isCancelled(); }
    void await_suspend(std::coroutine_handle<> handle) {
        context = std::make_unique<QObject>();  // resumes on this thread
        auto sleeper = std::make_shared<Sleeper>();
        sleeper->handle = handle;
        sleeper->context = context.get();
        sleeper->result = &result;
        {
            QMutexLocker lock(&state->mutex);
            // Measured from the time of suspension. Even a zero duration waits for the next
            // advance.
            sleeper->deadline = state->elapsed + duration;
            state->requested.push_back(duration);
            state->sleepers.push_back(sleeper);
        }
        // Whichever of firing and cancelling removes the sleeper first wins; the other finds it
        // missing and does nothing.
        cancelID = token.onCancel([st = state, weak = std::weak_ptr<Sleeper>(sleeper)] {
            QMutexLocker lock(&st->mutex);
            auto s = weak.lock();
            auto it = std::ranges::find(st->sleepers, s);
            if (!s || it == st->sleepers.end()) return;
            st->sleepers.erase(it);
            st->wake(s, false);
        });
    }
    bool await_resume() {
        token.remove(cancelID);
        // The token is checked again because it may be cancelled after the deadline fired but
        // before the queued resumption ran.
        return result && !token.isCancelled();
    }
};

// Takes its arguments by value, so the coroutine frame owns them while suspended.
QCoro::Task<bool> ManualClock::sleep(std::shared_ptr<State> state, std::chrono::nanoseconds duration, CancelToken token) {
    co_return co_await SleepAwaiter(std::move(state), duration, std::move(token));
}

SleepFunction ManualClock::sleepFunction() {
    return [state = m_state](std::chrono::nanoseconds duration, CancelToken token) {
        return sleep(state, duration, std::move(token));
    };
}

}  // namespace tx::test
