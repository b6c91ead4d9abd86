/*
 * Supplies the default time sources as plain functions and converts between floating-point seconds
 * and nanosecond durations.
 */
#include "Clocks.h"

#include <cmath>
#include <ctime>
#include <limits>

namespace tx {

QDateTime systemNow() { return QDateTime::currentDateTimeUtc(); }

std::chrono::nanoseconds systemUptime() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

std::chrono::nanoseconds secondsToDuration(double seconds) {
    // NaN needs its own test because it compares false with everything, so `seconds <= 0` alone
    // would let it reach the integer cast.
    if (std::isnan(seconds) || seconds <= 0) return std::chrono::nanoseconds{0};
    constexpr double maxSeconds = 9.0e9;  // ~285 years, far inside int64 nanoseconds
    return std::chrono::nanoseconds(static_cast<std::int64_t>(std::min(seconds, maxSeconds) * 1e9));
}

double durationToSeconds(std::chrono::nanoseconds duration) { return static_cast<double>(duration.count()) / 1e9; }

}  // namespace tx
