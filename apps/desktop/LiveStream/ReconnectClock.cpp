/*
 * Measures the seconds since the last restart(), or since construction, from an injected uptime
 * source, with a mutex guarding the start time.
 */
#include "ReconnectClock.h"

#include <QMutexLocker>

namespace tx {

namespace {
std::uint64_t nanos(const UptimeClock& uptime) { return static_cast<std::uint64_t>(uptime().count()); }
}  // namespace

MonotonicReconnectClock::MonotonicReconnectClock(UptimeClock uptime)
    : m_uptime(std::move(uptime)), m_startNanos(nanos(m_uptime)) {}

void MonotonicReconnectClock::restart() {
    QMutexLocker lock(&m_lock);
    m_startNanos = nanos(m_uptime);
}

double MonotonicReconnectClock::elapsedSeconds() const {
    QMutexLocker lock(&m_lock);
    const std::uint64_t now = nanos(m_uptime);
    // The values are unsigned, so a reading before the start would wrap to a huge time; it counts
    // as zero.
    return now >= m_startNanos ? static_cast<double>(now - m_startNanos) / 1e9 : 0.0;
}

}  // namespace tx
