#pragma once

#include "Platform/SoftwareUpdate/SoftwareUpdater.h"

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <optional>

namespace tx {

// The version of an update the updater found, for the home header and the
// settings pane. The updater may report on any thread; the version changes
// only on the main thread, at its next turn.
class UpdateAvailabilityModel : public QObject, public platform::SoftwareUpdaterDelegate {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made at start-up")
    // The empty text while no update is known.
    Q_PROPERTY(QString availableVersion READ availableVersionText NOTIFY availableVersionChanged)
public:
    using QObject::QObject;

    const std::optional<QString>& availableVersion() const { return m_availableVersion; }
    QString availableVersionText() const { return m_availableVersion.value_or(QString()); }

    void didFindValidUpdate(const QString& displayVersion) override;
    void didNotFindUpdate() override;

signals:
    void availableVersionChanged();

private:
    void setAvailableVersion(std::optional<QString> version);

    std::optional<QString> m_availableVersion;
};

// The updater as QML sees it, for its check outcomes by name
// (SoftwareUpdater.UpdateAvailable, .UpToDate, .Failed).
struct SoftwareUpdaterForeign {
    Q_GADGET
    QML_FOREIGN(tx::platform::SoftwareUpdater)
    QML_NAMED_ELEMENT(SoftwareUpdater)
    QML_UNCREATABLE("made at start-up")
};

// The "Check for Updates…" command's state: mirrors whether the updater can
// start a check now (its current value at once, then every change). The
// command asks through UpdateCheckRequests, for the window it is in.
class CheckForUpdatesViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made for an updater")
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
public:
    explicit CheckForUpdatesViewModel(platform::SoftwareUpdater& updater, QObject* parent = nullptr);

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }

signals:
    void canCheckForUpdatesChanged();

private:
    void setCanCheckForUpdates(bool canCheck);

    bool m_canCheckForUpdates = false;
};

}  // namespace tx
