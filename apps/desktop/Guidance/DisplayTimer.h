#pragma once

#include "Core/Cancellation.h"
#include "Core/Clocks.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

namespace tx {

// One display timer of a model: sleeps on the model's injected sleep and
// then runs `fire`, unless it was cancelled meanwhile or its owner is gone.
// Restarting cancels the previous run; so does destroying the timer. The
// owner must hold the timer.
class DisplayTimer {
public:
    DisplayTimer() = default;
    ~DisplayTimer() { cancel(); }
    DisplayTimer(const DisplayTimer&) = delete;
    DisplayTimer& operator=(const DisplayTimer&) = delete;

    void start(QObject* owner, const SleepFunction& sleep, std::chrono::nanoseconds duration, std::function<void()> fire);
    void cancel();

private:
    // Touches the timer only while its owner (which holds it) exists.
    QCoro::Task<> run(QPointer<QObject> owner, SleepFunction sleep, std::chrono::nanoseconds duration, CancelToken token,
                      std::function<void()> fire);

    std::optional<CancelToken> m_token;
};

}  // namespace tx
