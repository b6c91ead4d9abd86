/*
 * Carries the updater's reports to the screens: each report is posted to the model's own thread,
 * and the change signal goes out only when the value differs. The command's view model takes the
 * updater's current state first, then follows its signal.
 */
#include "Shell/UpdateAvailabilityModel.h"

#include <QMetaObject>

namespace tx {

void UpdateAvailabilityModel::didFindValidUpdate(const QString& displayVersion) {
    // The text is captured by value because the caller's reference may be gone when the queued
    // call runs.
    QMetaObject::invokeMethod(
        this, [this, displayVersion] { setAvailableVersion(displayVersion); }, Qt::QueuedConnection);
}

void UpdateAvailabilityModel::didNotFindUpdate() {
    QMetaObject::invokeMethod(
        this, [this] { setAvailableVersion(std::nullopt); }, Qt::QueuedConnection);
}

void UpdateAvailabilityModel::setAvailableVersion(std::optional<QString> version) {
    if (version == m_availableVersion) return;
    m_availableVersion = std::move(version);
    emit availableVersionChanged();
}

CheckForUpdatesViewModel::CheckForUpdatesViewModel(platform::SoftwareUpdater& updater, QObject* parent)
    : QObject(parent), m_canCheckForUpdates(updater.canCheckForUpdates()) {
    connect(&updater, &platform::SoftwareUpdater::canCheckForUpdatesChanged, this,
            &CheckForUpdatesViewModel::setCanCheckForUpdates);
}

void CheckForUpdatesViewModel::setCanCheckForUpdates(bool canCheck) {
    if (canCheck == m_canCheckForUpdates) return;
    m_canCheckForUpdates = canCheck;
    emit canCheckForUpdatesChanged();
}

}  // namespace tx
