#include "SupervisorClock.h"

#include "Core/Clocks.h"

namespace tx {

QCoro::Task<bool> RealSupervisorClock::sleep(double seconds, CancelToken token) {
    // secondsToDuration turns NaN and negative values into zero and clamps huge ones.
    co_return co_await cancellableSleep(secondsToDuration(seconds), std::move(token));
}

}  // namespace tx
