#pragma once

#include "Cancellation.h"

#include <QDateTime>

#include <chrono>
#include <functional>

namespace tx {

// Injected time seams: models and services take these as members with the
// system defaults, tests pass fakes.
using WallClock = std::function<QDateTime()>;                   // current date, UTC
using UptimeClock = std::function<std::chrono::nanoseconds()>;  // monotonic system uptime
// Sleeps for the duration; resolves false when cancelled before it elapsed.
using SleepFunction = std::function<QCoro::Task<bool>(std::chrono::nanoseconds, CancelToken)>;

QDateTime systemNow();
std::chrono::nanoseconds systemUptime();

inline WallClock systemWallClock() { return &systemNow; }
inline UptimeClock systemUptimeClock() { return &systemUptime; }
inline SleepFunction systemSleep() { return &cancellableSleep; }

// Seconds from the wire or configuration to a duration; NaN or
// negative values become zero, huge ones are clamped (no UB on conversion).
std::chrono::nanoseconds secondsToDuration(double seconds);
double durationToSeconds(std::chrono::nanoseconds duration);

}  // namespace tx
