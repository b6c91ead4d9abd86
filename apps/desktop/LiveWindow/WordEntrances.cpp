/*
 * Raises the opacity of a list of words toward 1 on one clock, started by the first entry and
 * stopped when none is left.
 */
#include "LiveWindow/WordEntrances.h"

#include <algorithm>

namespace tx {

WordEntrances::WordEntrances(QObject* parent) : QAbstractAnimation(parent) {}

void WordEntrances::fadeIn(QQuickItem* word, int durationMs) {
    if (!word) return;
    if (durationMs <= 0) {
        word->setOpacity(1);
        return;
    }
    // Starting runs the clock from 0 at once, so the word must be there first.
    const bool running = state() == Running;
    // A word joining while the clock stands at 500 keeps 500 as its zero point, so its fade still
    // takes its full durationMs.
    m_entering.push_back({word, word->opacity(), running ? currentTime() : 0, durationMs});
    if (!running) start();
}

void WordEntrances::updateCurrentTime(int currentTime) {
    std::erase_if(m_entering, [currentTime](const Entrance& entrance) {
        if (!entrance.word) return true;
        const qreal t = std::clamp(qreal(currentTime - entrance.startedAt) / entrance.durationMs, qreal(0), qreal(1));
        entrance.word->setOpacity(entrance.from + (1 - entrance.from) * t);
        return t >= 1;
    });
    if (m_entering.empty()) stop();
}

}  // namespace tx
