#pragma once

#include "Core/Clocks.h"

#include <QMutex>

#include <cstdint>

namespace tx {

// Measures the reconnect window.
class ReconnectClock {
public:
    virtual ~ReconnectClock() = default;
    // The current moment becomes the start of the window.
    virtual void restart() = 0;
    virtual double elapsedSeconds() const = 0;
};

// Over the monotonic uptime clock; safe to use from several threads.
class MonotonicReconnectClock final : public ReconnectClock {
public:
    explicit MonotonicReconnectClock(UptimeClock uptime = systemUptimeClock());

    void restart() override;
    double elapsedSeconds() const override;

private:
    UptimeClock m_uptime;
    mutable QMutex m_lock;
    std::uint64_t m_startNanos = 0;
};

}  // namespace tx
