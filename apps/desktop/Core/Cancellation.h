#pragma once

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace tx {

// Shared cancellation flag. Copies observe the same state; cancel() is
// thread-safe, idempotent, and runs registered callbacks once.
class CancelToken {
public:
    CancelToken();

    void cancel() const;
    bool isCancelled() const;

    // Runs `callback` on cancel (at once if already cancelled). Returns an id for remove().
    int onCancel(std::function<void()> callback) const;
    void remove(int id) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// Sleeps on the calling thread's event loop. Resolves true after the full
// duration, false as soon as `token` is cancelled.
QCoro::Task<bool> cancellableSleep(std::chrono::nanoseconds duration, CancelToken token = {});

}  // namespace tx
