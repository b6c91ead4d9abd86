#pragma once

#include "Platform/SoftwareUpdate/UpdateFeed.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVersionNumber>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QSettings;

namespace tx::platform {

// Receives the outcome of every completed check. May be called on any thread
// by other updaters; this one calls it on its own thread.
class SoftwareUpdaterDelegate {
public:
    virtual ~SoftwareUpdaterDelegate() = default;
    virtual void didFindValidUpdate(const QString& displayVersion) = 0;
    virtual void didNotFindUpdate() = 0;
};

// Checks the release feed of the build (an https address; plain http only to
// this machine). It never downloads or runs code: installing a found update
// means opening its release page in the browser.
class SoftwareUpdater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE setAutomaticallyChecksForUpdates NOTIFY
                   automaticallyChecksForUpdatesChanged)
public:
    enum class CheckOutcome { UpdateAvailable, UpToDate, Failed };
    Q_ENUM(CheckOutcome)

    struct Options {
        QUrl feedURL;  // empty: every check finds nothing
        QVersionNumber runningVersion;
        QSettings* settings = nullptr;  // holds the automatic-check setting
        QNetworkAccessManager* network = nullptr;
        std::function<void(const QUrl&)> openURL;  // default: the desktop's browser
        std::chrono::milliseconds automaticCheckInterval = std::chrono::hours(24);
        std::chrono::milliseconds requestTimeout = std::chrono::seconds(30);
    };

    explicit SoftwareUpdater(Options options, QObject* parent = nullptr);
    ~SoftwareUpdater() override;

    void setDelegate(SoftwareUpdaterDelegate* delegate) { m_delegate = delegate; }

    // From here on checks can start; runs the automatic schedule when it is on.
    void startUpdater();

    bool canCheckForUpdates() const { return m_started && !m_reply && !m_checking; }
    // A check the user asked for: its outcome is also reported through
    // userCheckFinished. Asked while a check runs, it joins that check, which
    // then reports once. False, and nothing happens, before the updater starts.
    bool checkForUpdates();
    // A check nobody waits for; dropped while another runs.
    void checkForUpdatesInBackground();

    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool enabled);

    // The page of the update found by the last check, if any.
    std::optional<QUrl> releasePage() const { return m_found ? std::optional(m_found->releasePage) : std::nullopt; }
    Q_INVOKABLE void openReleasePage();

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void automaticallyChecksForUpdatesChanged(bool enabled);
    void userCheckFinished(tx::platform::SoftwareUpdater::CheckOutcome outcome, const QString& displayVersion);

private:
    void startCheck(bool userInitiated);
    void finishCheck(std::optional<UpdateItem> found, bool failed);
    void onReplyFinished();
    void applySchedule();
    void notifyCanCheck(bool before);

    Options m_options;
    SoftwareUpdaterDelegate* m_delegate = nullptr;
    QTimer m_schedule;
    QPointer<QNetworkReply> m_reply;
    std::optional<UpdateItem> m_found;
    bool m_started = false;
    bool m_checking = false;
    bool m_userAsked = false;     // the running check reports through userCheckFinished
    bool m_feedTooLarge = false;  // the running check's reply was stopped for its size
};

}  // namespace tx::platform
