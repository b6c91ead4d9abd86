/*
 * Supplies the fixture shared by tests of the Home models, and a generator of script listings.
 * `SetUp` builds the view model over callbacks that read the fixture's fields when called, so a
 * test can change a permission, the process list or the time zone without rebuilding anything. A
 * typical test signs in, starts a run, waits for the tiles and then reads them or the backend's
 * request journal.
 */
#pragma once

#include "../Session/SessionTestSupport.h"
#include "ManualClock.h"
#include "WaitUntil.h"

#include "Audio/Pulse/ProcessAudioFinder.h"
#include "Backend/BackendHealthService.h"
#include "Home/CaptureTargetViewModel.h"
#include "Home/HomeViewModel.h"
#include "Home/ScriptSelectionViewModel.h"
#include "Shell/AppFlowState.h"
#include "Shell/PreferencesStore.h"

#include <QJsonArray>
#include <QSettings>
#include <QTemporaryDir>

namespace tx::test {

inline const QString kUser = QStringLiteral("user_dev_rep");
inline const QString kFingerprint = QStringLiteral("fp-this-machine");

// The home models over the in-process development backend, the real REST
// client and session controller, a settings file of their own and a manual
// clock for the health loop's waits.
class HomeTest : public LiveCallTest {
public:
    // The base class goes first because the backend, network, session and service used below come
    // from it. `home` is built last, over `flow` and `health`.
    void SetUp() override {
        LiveCallTest::SetUp();
        health = std::make_unique<BackendHealthService>(backend.baseUrl(), &network);
        // The pre-flight factory returns a null pointer, so no run can be made through it. The
        // fingerprint is the one `storePass` writes, which lets stored passes match this machine.
        flow = std::make_unique<AppFlowState>(
            preferences, *session, [] { return std::unique_ptr<PreFlightRun>(); }, [] { return kFingerprint; },
            clock.wallClock());
        HomeViewModel::Seams seams;
        seams.deviceFingerprint = [] { return kFingerprint; };
        seams.processList = [this] { return realProcesses ? ProcessAudioFinder::runningAudioProcesses(false) : processes; };
        seams.micGranted = [this] { return micGranted; };
        seams.screenGranted = [this] { return screenGranted; };
        // Records the pane asked for and answers whether a settings program exists, so a test can
        // play both outcomes.
        seams.openSettings = [this](const QString& pane) {
            openedPanes.append(pane);
            return soundSettingsInstalled;
        };
        seams.timeZoneIdentifier = [this] { return timeZone; };
        // Sleep and current time come from the same clock, so pauses and dates move together.
        seams.sleep = clock.sleepFunction();
        seams.now = clock.wallClock();
        home = std::make_unique<HomeViewModel>(*session, *flow, *service, *health, preferences, seams);
    }
    // Cancels the run while its models still exist, then takes them down in reverse order of
    // construction, before the base class.
    void TearDown() override {
        cancelRun();
        home.reset();
        flow.reset();
        LiveCallTest::TearDown();
    }

    void signIn() { flow->resolveEntry(kUser); }
    void storePass(const QString& seatID, const QDateTime& at) {
        preferences.setPreFlightPass({seatID, kFingerprint, at}, kUser);
    }
    // Ends the run before it and takes a new token, since the old one stays cancelled. Calling
    // this twice acts like leaving Home and coming back.
    void startRun() {
        cancelRun();
        runCancel = CancelToken();
        startDetached(home->run(runCancel));
    }
    void cancelRun() { runCancel.cancel(); }
    // Waits until every tile of the first screen has left loading.
    bool waitLoaded() {
        // A failed tile counts as done too, so callers still have to check which state it reached.
        return waitUntil([this] {
            return !home->seat().isLoading() && !home->credits().isLoading() && !home->recentCalls().isLoading() &&
                   !home->bookedAppointments().isLoading() && !home->today().isLoading() && !home->health().isLoading();
        });
    }
    // Counts whole entries equal to `line`, such as "GET /healthz"; a partial path gives 0.
    qsizetype requests(const QString& line) const { return backend.journal().count(line); }

    ManualClock clock;
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    UserDefaultsPreferencesStore preferences{settings};
    std::unique_ptr<BackendHealthService> health;
    std::unique_ptr<AppFlowState> flow;
    std::unique_ptr<HomeViewModel> home;
    QList<AudioProcess> processes;
    bool realProcesses = false;  // the sound server's clients instead of `processes`
    bool micGranted = true;
    bool screenGranted = true;
    QStringList openedPanes;
    bool soundSettingsInstalled = true;
    QString timeZone = QStringLiteral("Europe/Berlin");
    CancelToken runCancel;
};

// `count` listed scripts with fresh IDs; the one at `coachableAt` is coachable.
inline QJsonArray generatedScripts(int count, int coachableAt = -1) {
    QJsonArray scripts;
    for (int i = 0; i < count; ++i) {
        // The ID is derived from the index, so it is unique within a list and the same on the next
        // call.
        QJsonObject s{{QStringLiteral("id"), QUuid::createUuidV5(QUuid(), QString::number(i)).toString(QUuid::WithoutBraces)},
                      {QStringLiteral("name"), QStringLiteral("Script %1").arg(i)},
                      {QStringLiteral("call_type"), QStringLiteral("discovery")},
                      {QStringLiteral("language"), QStringLiteral("en")},
                      {QStringLiteral("version"), 1}};
        // The default of -1 matches no index, so no script gets the two IDs that make it
        // coachable.
        if (i == coachableAt) {
            s.insert(QStringLiteral("methodology_id"),
                     QUuid::createUuidV5(QUuid(), QStringLiteral("m")).toString(QUuid::WithoutBraces));
            s.insert(QStringLiteral("objection_catalog_id"),
                     QUuid::createUuidV5(QUuid(), QStringLiteral("o")).toString(QUuid::WithoutBraces));
        }
        scripts.append(s);
    }
    return scripts;
}

}  // namespace tx::test
