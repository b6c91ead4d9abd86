#pragma once

#include "Audio/Pulse/AudioInputDevices.h"
#include "Home/CaptureTargetViewModel.h"
#include "Shell/PreferencesStore.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>

#include <functional>

namespace tx {

// The call setup card's microphone menu. One per card: the stored choice is
// read when the card is built and from then on only this menu changes it;
// the device list is read each time the card comes on screen.
class MicrophoneChoice : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(tx::CaptureTargetViewModel* capture READ capture WRITE setCapture NOTIFY captureChanged)
    Q_PROPERTY(QString selectedMicUID READ selectedMicUID NOTIFY selectedMicUIDChanged)
    Q_PROPERTY(QString selectedMicName READ selectedMicName NOTIFY selectionShown)
    // [{id, title, selected}], "System Default" first with an empty id.
    Q_PROPERTY(QVariantList menuItems READ menuItems NOTIFY selectionShown)
public:
    using DeviceSource = std::function<QList<AudioInputDevice>()>;

    explicit MicrophoneChoice(QObject* parent = nullptr);
    MicrophoneChoice(PreferencesStoring& preferences, DeviceSource devices, QObject* parent = nullptr);

    // Takes its preferences from the capture model, which keeps the call's
    // other audio choice in the same store.
    CaptureTargetViewModel* capture() const { return m_capture; }
    void setCapture(CaptureTargetViewModel* capture);
    void setDeviceSource(DeviceSource devices) { m_devices = std::move(devices); }

    const QString& selectedMicUID() const { return m_selectedMicUID; }
    QString selectedMicName() const;
    QVariantList menuItems() const;
    const QList<AudioInputDevice>& inputDevices() const { return m_inputDevices; }

    // Re-reads the device list; the card coming on screen.
    Q_INVOKABLE void reloadDevices();
    // Empty text is the system default and removes the stored choice.
    Q_INVOKABLE void selectMic(const QString& uid);

    void classBegin() override {}
    void componentComplete() override { reloadDevices(); }

signals:
    void captureChanged();
    void selectedMicUIDChanged();
    void selectionShown();

private:
    void adopt(PreferencesStoring& preferences);

    QPointer<CaptureTargetViewModel> m_capture;
    PreferencesStoring* m_preferences = nullptr;
    DeviceSource m_devices;
    QString m_selectedMicUID;
    QList<AudioInputDevice> m_inputDevices;
};

}  // namespace tx
