#pragma once

#include "Core/Cancellation.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>

#include <coroutine>
#include <deque>
#include <memory>
#include <optional>

namespace tx {

// Multi-producer, single-consumer queue between threads. push() never
// blocks; `co_await queue.next()` yields the next element, or nullopt once the
// queue is finished and drained. The awaiting coroutine is resumed on the
// thread it awaited from (that thread needs an event loop). A bounded queue
// keeps the newest `capacity` elements, and with a byte budget no more than
// `maxBytes` of them as weighed by the producer: a push that passes either
// drops the oldest unconsumed elements and counts them. The newest element is
// always kept, even one heavier than the whole budget.
template <typename T>
class AsyncQueue {
    struct Item {
        T value;
        std::size_t bytes = 0;
    };
    struct State {
        QMutex mutex;
        std::deque<Item> items;
        std::size_t capacity = 0;  // 0: unbounded
        std::size_t maxBytes = 0;  // 0: no byte budget
        std::size_t bytes = 0;     // weight of the queued elements
        std::size_t dropped = 0;
        bool finished = false;
        std::coroutine_handle<> waiter;
        QObject* waiterContext = nullptr;
    };

public:
    AsyncQueue() : m_state(std::make_shared<State>()) {}

    static AsyncQueue bounded(std::size_t capacity, std::size_t maxBytes = 0) {
        AsyncQueue queue;
        queue.m_state->capacity = capacity;
        queue.m_state->maxBytes = maxBytes;
        return queue;
    }

    // Returns false (and drops the value) once the queue is finished. `bytes`
    // is the value's weight against the byte budget.
    bool push(T value, std::size_t bytes = 0) const {
        QMutexLocker lock(&m_state->mutex);
        State& state = *m_state;
        if (state.finished) return false;
        const auto overBudget = [&state, bytes] {
            if (state.items.empty()) return false;
            if (state.capacity > 0 && state.items.size() >= state.capacity) return true;
            return state.maxBytes > 0 && state.bytes + bytes > state.maxBytes;
        };
        while (overBudget()) {
            state.bytes -= state.items.front().bytes;
            state.items.pop_front();
            ++state.dropped;
        }
        state.bytes += bytes;
        state.items.push_back(Item{std::move(value), bytes});
        wakeLocked(state);
        return true;
    }

    // How many elements a full bounded queue has dropped so far.
    std::size_t droppedCount() const {
        QMutexLocker lock(&m_state->mutex);
        return m_state->dropped;
    }

    void finish() const {
        QMutexLocker lock(&m_state->mutex);
        if (m_state->finished) return;
        m_state->finished = true;
        wakeLocked(*m_state);
    }

    bool isFinished() const {
        QMutexLocker lock(&m_state->mutex);
        return m_state->finished;
    }

    std::size_t size() const {
        QMutexLocker lock(&m_state->mutex);
        return m_state->items.size();
    }

    // The weight of the queued elements, as given to push().
    std::size_t bytes() const {
        QMutexLocker lock(&m_state->mutex);
        return m_state->bytes;
    }

    // Non-suspending take, for consumers that poll.
    std::optional<T> tryNext() const {
        QMutexLocker lock(&m_state->mutex);
        return popLocked(*m_state);
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state, std::optional<CancelToken> cancel = std::nullopt)
            : m_state(std::move(state)), m_cancel(std::move(cancel)) {}
        ~Awaiter() {
            if (m_cancel && m_cancelID) m_cancel->remove(m_cancelID);
            if (!m_context) return;
            {
                // A consumer destroyed while suspended must not be resumed later.
                QMutexLocker lock(&m_state->mutex);
                if (m_state->waiterContext == m_context) {
                    m_state->waiter = {};
                    m_state->waiterContext = nullptr;
                }
            }
            delete m_context;  // drops a resume already posted to it
        }
        Awaiter(Awaiter&& other) noexcept
            : m_state(std::move(other.m_state)),
              m_cancel(std::move(other.m_cancel)),
              m_cancelID(std::exchange(other.m_cancelID, 0)),
              m_context(std::exchange(other.m_context, nullptr)) {}

        bool await_ready() const {
            if (m_cancel && m_cancel->isCancelled()) return true;
            QMutexLocker lock(&m_state->mutex);
            return !m_state->items.empty() || m_state->finished;
        }
        bool await_suspend(std::coroutine_handle<> handle) {
            if (!m_context) m_context = new QObject;  // lives on the awaiting thread
            {
                QMutexLocker lock(&m_state->mutex);
                if (!m_state->items.empty() || m_state->finished) return false;
                m_state->waiter = handle;
                m_state->waiterContext = m_context;
            }
            if (m_cancel) {
                // Wakes this wait only: a later wait has another context.
                m_cancelID = m_cancel->onCancel([state = m_state, context = m_context] {
                    QMutexLocker lock(&state->mutex);
                    if (state->waiterContext == context) wakeLocked(*state);
                });
            }
            return true;
        }
        std::optional<T> await_resume() {
            if (m_cancel && m_cancel->isCancelled()) return std::nullopt;
            QMutexLocker lock(&m_state->mutex);
            return popLocked(*m_state);
        }

    private:
        std::shared_ptr<State> m_state;
        std::optional<CancelToken> m_cancel;
        int m_cancelID = 0;
        QObject* m_context = nullptr;
    };

    Awaiter next() const { return Awaiter(m_state); }
    // The same, but yields nullopt as soon as `cancel` is cancelled; the
    // elements stay queued.
    Awaiter next(CancelToken cancel) const { return Awaiter(m_state, std::move(cancel)); }

private:
    static std::optional<T> popLocked(State& state) {
        if (state.items.empty()) return std::nullopt;
        Item item = std::move(state.items.front());
        state.items.pop_front();
        state.bytes -= item.bytes;
        return std::move(item.value);
    }

    // Posting under the lock keeps the context alive: the awaiter deletes it
    // only after taking the same lock.
    static void wakeLocked(State& state) {
        auto waiter = std::exchange(state.waiter, {});
        QObject* context = std::exchange(state.waiterContext, nullptr);
        if (!waiter || !context) return;
        QMetaObject::invokeMethod(
            context, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

    std::shared_ptr<State> m_state;
};

}  // namespace tx
