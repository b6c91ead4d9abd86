#pragma once

#include "Core/Clocks.h"

#include <QMutex>
#include <QObject>
#include <QTimeZone>

#include <coroutine>
#include <memory>
#include <vector>

namespace tx::test {

// A clock that moves only when the test says so. Sleepers created through
// sleepFunction() resume (on their own thread's event loop) once advance()
// passes their deadline, or with false when their token is cancelled or the
// clock's last copy goes (so no test leaves a sleeping task behind).
class ManualClock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC));

    QDateTime now() const;
    std::chrono::nanoseconds uptime() const;
    void advance(std::chrono::nanoseconds by);
    void advanceSeconds(double seconds) { advance(secondsToDuration(seconds)); }
    std::size_t pendingSleepers() const;
    // Durations requested so far, in order.
    std::vector<std::chrono::nanoseconds> requestedSleeps() const;

    WallClock wallClock();
    UptimeClock uptimeClock();
    SleepFunction sleepFunction();

private:
    struct Sleeper;
    struct State;
    struct SleepAwaiter;
    struct LastCopy;
    static QCoro::Task<bool> sleep(std::shared_ptr<State> state, std::chrono::nanoseconds duration, CancelToken token);
    std::shared_ptr<State> m_state;
    // Counts the clock's copies apart from m_state, which sleeping tasks and
    // the clock functions hold as well.
    std::shared_ptr<LastCopy> m_copies;
};

}  // namespace tx::test
