#include "Shell/UpdateCheckRequests.h"

#include <utility>

namespace tx {

UpdateCheckRequests::UpdateCheckRequests(platform::SoftwareUpdater& updater, QObject* parent)
    : QObject(parent), m_updater(updater) {
    connect(&updater, &platform::SoftwareUpdater::userCheckFinished, this, &UpdateCheckRequests::checkFinished);
}

void UpdateCheckRequests::check(QWindow* window) {
    if (!window) return;
    // Waiting before asking: without a feed the answer comes during the call.
    if (!m_waiting.contains(window)) m_waiting.append(window);
    if (!m_updater.checkForUpdates()) m_waiting.removeOne(window);  // not started: no answer will come
}

void UpdateCheckRequests::checkFinished(platform::SoftwareUpdater::CheckOutcome outcome, const QString& displayVersion) {
    for (const QPointer<QWindow>& window : std::exchange(m_waiting, {}))
        if (window) emit answered(window, outcome, displayVersion);
}

}  // namespace tx
