#pragma once

#include "ManualClock.h"
#include "WaitUntil.h"

#include <QCoreApplication>

namespace tx::test {

// Runs what is posted to this thread: woken and cancelled timers take
// their last step (a step may post one more).
inline void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Moves the clock and lets the timers it wakes act.
inline void advanceAndSettle(ManualClock& clock, double seconds) {
    clock.advanceSeconds(seconds);
    settle();
}

}  // namespace tx::test
