#pragma once

#include "Platform/SoftwareUpdate/SoftwareUpdater.h"

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

namespace tx {

// The update checks the rep asks for, each with the window it was asked
// from: when the check ends, every window still waiting is answered once, and
// each window's own dialog shows only its answers. A window that asks while a
// check runs joins that check.
class UpdateCheckRequests : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made at start-up")
public:
    explicit UpdateCheckRequests(platform::SoftwareUpdater& updater, QObject* parent = nullptr);

    // A user-initiated check whose answer opens over `window`.
    Q_INVOKABLE void check(QWindow* window);
    // Installing an update means reading its release page.
    Q_INVOKABLE void openReleasePage() { m_updater.openReleasePage(); }

signals:
    void answered(QWindow* window, tx::platform::SoftwareUpdater::CheckOutcome outcome, const QString& displayVersion);

private:
    void checkFinished(platform::SoftwareUpdater::CheckOutcome outcome, const QString& displayVersion);

    platform::SoftwareUpdater& m_updater;
    QList<QPointer<QWindow>> m_waiting;
};

}  // namespace tx
