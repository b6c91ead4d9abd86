#pragma once

#include "ManualClock.h"
#include "WaitUntil.h"

#include "Guidance/CoachingViewModels.h"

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

// The hub's models, each on the manual clock; the hub makes the chips and
// guidance models itself.
inline CoachingModels modelsOn(ManualClock& clock) {
    return {
        .chips = nullptr,
        .transcript = new TranscriptViewModel(clock.wallClock(), 4, 1, clock.sleepFunction()),
        .moveCard = new MoveCardViewModel(std::nullopt, clock.wallClock(), clock.sleepFunction()),
        .breadcrumb = new PhaseBreadcrumbViewModel({}, clock.wallClock()),
        .objectionsSignals = new ObjectionsSignalsViewModel(clock.wallClock(), 8, 10, clock.sleepFunction()),
        .discovery = new DiscoveryViewModel(clock.wallClock()),
        .summary = new EndOfCallSummaryViewModel(clock.wallClock()),
        .guidance = nullptr,
        .intervention = new InterventionViewModel(clock.uptimeClock(), clock.sleepFunction()),
    };
}

}  // namespace tx::test
