#pragma once

#include "Core/Cancellation.h"
#include "Core/Clocks.h"
#include "Core/SerialExecutor.h"
#include "Home/HomeReadiness.h"
#include "Shell/PreferencesStore.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>

namespace tx {

// Finds the process group of a remembered call application: by bundle path,
// then bundle identifier, then group name, then any process's name.
namespace CaptureTargetResolution {
std::optional<AudioProcessGroup> resolve(const PersistedCaptureTarget& target, const QList<AudioProcessGroup>& groups);
}

// Whether an application with this identifier runs: a process whose systemd
// application scope or service carries it (the identifier the sound-server
// layer gives processes without a desktop entry's directory).
bool isApplicationRunning(const std::optional<QString>& bundleID);

// The customer-audio picker's model: the applications it offers, the
// show-all switch and the remembered choice's status. Main thread only;
// lives for the whole process. The poll lists the sound server's clients,
// groups them and resolves the choice on a thread of its own; the main thread
// only applies what changed.
class CaptureTargetViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made at start-up")
    Q_PROPERTY(QVariantMap status READ statusValue NOTIFY statusChanged)
    Q_PROPERTY(QVariantList pickerApps READ pickerAppsValue NOTIFY pickerAppsChanged)
    Q_PROPERTY(bool showAllSources READ showAllSources WRITE setShowAllSources NOTIFY showAllSourcesChanged)
public:
    // Every sound-server client; the model picks the call applications itself.
    using ProcessList = std::function<QList<AudioProcess>()>;
    using BundleRunning = std::function<bool(const std::optional<QString>& bundleID)>;

    explicit CaptureTargetViewModel(PreferencesStoring& preferences, ProcessList processList = {},
                                    BundleRunning isBundleRunning = {},
                                    std::chrono::milliseconds pollCadence = std::chrono::seconds(2),
                                    SleepFunction sleep = systemSleep(), QObject* parent = nullptr);
    ~CaptureTargetViewModel() override;

    const CaptureStatus& status() const { return m_status; }
    const QList<AudioProcessGroup>& pickerApps() const { return m_pickerApps; }
    bool showAllSources() const { return m_showAllSources; }
    PreferencesStoring& preferences() const { return m_preferences; }
    // Every assignment refreshes, also of the value already held.
    void setShowAllSources(bool show);

    void select(const AudioProcessGroup& group);
    Q_INVOKABLE void selectPickerApp(int index);
    Q_INVOKABLE void selectMicOnly();

    // Refreshes at once, then every poll cadence, until `cancel`.
    QCoro::Task<> pollLoop(CancelToken cancel);
    // One tick of the poll: reads on the listing thread, then applies here.
    QCoro::Task<> refreshInBackground();
    // Lists and applies at once, after the user's own choices.
    void refresh();

    QVariantMap statusValue() const { return toVariant(m_status); }
    QVariantList pickerAppsValue() const;

signals:
    void statusChanged();
    void pickerAppsChanged();
    void showAllSourcesChanged();

private:
    // What one listing shows, for the choice and switch it was read with.
    struct Reading {
        bool showAllSources = false;
        std::optional<PersistedCaptureTarget> target;
        QList<AudioProcessGroup> pickerApps;
        CaptureStatus status;
    };
    // Pure: runs on the listing thread for the poll.
    static Reading read(const QList<AudioProcess>& running, bool showAllSources,
                        std::optional<PersistedCaptureTarget> target, const BundleRunning& isBundleRunning);
    void apply(Reading reading);

    PreferencesStoring& m_preferences;
    ProcessList m_processList;
    BundleRunning m_isBundleRunning;
    std::chrono::milliseconds m_pollCadence;
    SleepFunction m_sleep;
    CaptureStatus m_status;
    QList<AudioProcessGroup> m_pickerApps;
    bool m_showAllSources = false;
    std::shared_ptr<ExecutorThread> m_listingThread = std::make_shared<ExecutorThread>("capture-targets");
    QObject* m_listingContext;  // lives on m_listingThread
};

}  // namespace tx
