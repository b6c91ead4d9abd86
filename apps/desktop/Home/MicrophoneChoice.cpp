/*
 * Joins the stored microphone id with a snapshot of the input devices to produce the menu and the
 * shown name. Preferences come from the constructor or the first capture model, and selectMic()
 * writes back to them.
 */
#include "MicrophoneChoice.h"

#include <QVariantMap>

namespace tx {

MicrophoneChoice::MicrophoneChoice(QObject* parent) : QObject(parent), m_devices(&AudioInputDevices::available) {}

MicrophoneChoice::MicrophoneChoice(PreferencesStoring& preferences, DeviceSource devices, QObject* parent)
    : QObject(parent), m_devices(std::move(devices)) {
    adopt(preferences);
}

void MicrophoneChoice::setCapture(CaptureTargetViewModel* capture) {
    if (m_capture == capture) return;
    m_capture = capture;
    // Only the first capture model supplies preferences; a later one leaves the store and the
    // selection as they are.
    if (capture && !m_preferences) adopt(capture->preferences());
    emit captureChanged();
}

void MicrophoneChoice::adopt(PreferencesStoring& preferences) {
    m_preferences = &preferences;
    m_selectedMicUID = preferences.repMicDeviceUID().value_or(QString());
    emit selectedMicUIDChanged();
    emit selectionShown();
}

QString MicrophoneChoice::selectedMicName() const {
    if (!m_selectedMicUID.isEmpty())
        for (const auto& device : m_inputDevices)
            if (device.id == m_selectedMicUID) return device.name;
    // Also reached when the chosen device is not in the snapshot. The id is kept, so its name
    // returns once a reload finds the device, and meanwhile no menu row is marked selected.
    return QStringLiteral("System Default");
}

QVariantList MicrophoneChoice::menuItems() const {
    QVariantList items{
        QVariantMap{{"id", QString()}, {"title", QStringLiteral("System Default")}, {"selected", m_selectedMicUID.isEmpty()}}};
    for (const auto& device : m_inputDevices)
        items.append(QVariantMap{{"id", device.id}, {"title", device.name}, {"selected", device.id == m_selectedMicUID}});
    return items;
}

void MicrophoneChoice::reloadDevices() {
    m_inputDevices = m_devices ? m_devices() : QList<AudioInputDevice>();
    emit selectionShown();
}

void MicrophoneChoice::selectMic(const QString& uid) {
    m_selectedMicUID = uid;
    // Before any preferences are adopted the choice lives only in memory, and adopt() replaces it.
    if (m_preferences) m_preferences->setRepMicDeviceUID(uid.isEmpty() ? std::nullopt : std::optional(uid));
    emit selectedMicUIDChanged();
    emit selectionShown();
}

}  // namespace tx
