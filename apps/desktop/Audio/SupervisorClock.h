#pragma once

#include "Core/Cancellation.h"

#include <QCoroTask>

namespace tx {

// Every wait of the capture supervisor; a sleep resumes on the caller's thread.
class SupervisorClock {
public:
    virtual ~SupervisorClock() = default;
    // Resolves true after `seconds`, false when `token` is cancelled first.
    virtual QCoro::Task<bool> sleep(double seconds, CancelToken token) = 0;
};

// Sleeps on the calling thread's event loop.
class RealSupervisorClock final : public SupervisorClock {
public:
    QCoro::Task<bool> sleep(double seconds, CancelToken token) override;
};

}  // namespace tx
