/*
 * Raises the opacity of a list of items toward 1 on one clock, which starts with the first entry
 * and stops once the list is empty.
 */
#include "LiveWindow/TranscriptEntrances.h"

#include <algorithm>

namespace tx {

TranscriptEntrances::TranscriptEntrances(QObject* parent) : QAbstractAnimation(parent) {}

void TranscriptEntrances::fadeIn(QQuickItem* item, int durationMs) {
    if (!item) return;
    if (durationMs <= 0) {
        item->setOpacity(1);
        return;
    }
    // Starting runs the clock from 0 at once, so the item must be there first.
    const bool running = state() == Running;
    m_entering.push_back({item, item->opacity(), running ? currentTime() : 0, durationMs});
    if (!running) start();
}

void TranscriptEntrances::updateCurrentTime(int currentTime) {
    std::erase_if(m_entering, [currentTime](const Entrance& entrance) {
        if (!entrance.item) return true;
        // With startedAt 200 and durationMs 400, clock 300 gives t = 0.25; from 0.2 the opacity is
        // then 0.4.
        const qreal t = std::clamp(qreal(currentTime - entrance.startedAt) / entrance.durationMs, qreal(0), qreal(1));
        entrance.item->setOpacity(entrance.from + (1 - entrance.from) * t);
        return t >= 1;
    });
    if (m_entering.empty()) stop();
}

}  // namespace tx
