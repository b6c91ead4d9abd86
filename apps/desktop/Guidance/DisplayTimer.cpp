/*
 * Runs a callback after a cancellable sleep, with at most one current run per timer. start cancels
 * the earlier run and gives the new one its own token, which the timer and the coroutine both
 * hold.
 */
#include "DisplayTimer.h"

#include "Core/SerialExecutor.h"

namespace tx {

void DisplayTimer::start(QObject* owner, const SleepFunction& sleep, std::chrono::nanoseconds duration,
                         std::function<void()> fire) {
    cancel();
    CancelToken token;
    m_token = token;
    startDetached(run(QPointer<QObject>(owner), sleep, duration, token, std::move(fire)));
}

void DisplayTimer::cancel() {
    if (!m_token) return;
    m_token->cancel();
    m_token.reset();
}

QCoro::Task<> DisplayTimer::run(QPointer<QObject> owner, SleepFunction sleep, std::chrono::nanoseconds duration,
                                CancelToken token, std::function<void()> fire) {
    auto slept = sleep(duration, token);
    const bool elapsed = co_await slept;
    // The owner holds the timer, so a null owner means that m_token must not be touched.
    if (!elapsed || token.isCancelled() || !owner) co_return;
    m_token.reset();  // a run that was not cancelled is still the current one
    fire();
}

}  // namespace tx
