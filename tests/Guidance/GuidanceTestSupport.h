#pragma once

#include "ManualClock.h"
#include "WaitUntil.h"

#include <QCoreApplication>

namespace tx::test {

// Moves the clock and lets the woken timers run their last step.
inline void advanceAndSettle(ManualClock& clock, double seconds) {
    clock.advanceSeconds(seconds);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

inline void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace tx::test
