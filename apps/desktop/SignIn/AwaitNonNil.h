#pragma once

#include "Core/Cancellation.h"
#include "Core/Clocks.h"

#include <QCoroTask>
#include <tl/expected.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

namespace tx {

// The deadline of awaitNonNil passed without a value.
struct WaitTimeoutError {
    bool operator==(const WaitTimeoutError&) const = default;
};
// The wait's sleep was cancelled.
struct WaitCancelled {
    bool operator==(const WaitCancelled&) const = default;
};
using WaitError = std::variant<WaitTimeoutError, WaitCancelled>;

// Monotonic time that keeps counting while the machine sleeps (CLOCK_BOOTTIME).
std::chrono::nanoseconds bootTime();

struct WaitClock {
    UptimeClock now = &bootTime;
    SleepFunction sleep = systemSleep();
};

// Polls `fetch` every `interval` until it gives a value; once the deadline
// has passed, `fetch` runs one last time before the wait gives up.
template <typename T>
QCoro::Task<tl::expected<T, WaitError>> awaitNonNil(std::chrono::nanoseconds timeout, std::chrono::nanoseconds interval,
                                                    std::function<std::optional<T>()> fetch, WaitClock clock = {},
                                                    CancelToken cancel = {}) {
    const auto deadline = clock.now() + timeout;
    while (clock.now() < deadline) {
        if (std::optional<T> value = fetch()) co_return std::move(*value);
        auto sleeping = clock.sleep(interval, cancel);
        const bool slept = co_await sleeping;
        if (!slept) co_return tl::unexpected(WaitError(WaitCancelled{}));
    }
    if (std::optional<T> value = fetch()) co_return std::move(*value);
    co_return tl::unexpected(WaitError(WaitTimeoutError{}));
}

}  // namespace tx
