/*
 * Runs the home models against a live sound server, with real child processes as audio clients.
 * One test drives the capture picker through listing, choosing, quitting and restarting an
 * application; the other drives starting a call and its refusal. Processes take time to appear in
 * or vanish from the server, so the tests wait on the client list before they refresh a model or
 * start a call.
 */
#include "../HomeTestSupport.h"
#include "PulseServer.h"

#include <QProcess>

namespace tx::test {

// From PulseTest.h, whose printer of texts the service tests' support already defines.
PulseServer& pulseServer();
QString appRoot();

namespace {

// The home models over the sound server's real clients: a call application
// (CallApp, installed with a desktop entry) and a plain player.
class HomePulseTest : public HomeTest {
public:
    void SetUp() override {
        // A fatal failure here returns before the base fixture is set up, and gtest then skips the
        // test body.
        ASSERT_TRUE(pulseServer().isRunning()) << pulseServer().errorText().toStdString();
        HomeTest::SetUp();
        realProcesses = true;
    }
    void TearDown() override {
        app.kill();
        // A player is started in one test only; waiting after the kill keeps the QProcess from
        // being destroyed while its child still runs.
        if (player.state() != QProcess::NotRunning) {
            player.kill();
            player.waitForFinished();
        }
        HomeTest::TearDown();
    }
    // Returns once the finder sees the new process, because an earlier refresh could miss it. The
    // check is EXPECT since gtest's ASSERT macros need a function returning void.
    qint32 playCallApp() {
        const auto pid = static_cast<qint32>(app.play(pulseServer().speechFile(4)));
        EXPECT_TRUE(waitUntil([&] { return hasClient(pid); }, 5000));
        return pid;
    }
    bool listsPid(qint64 pid) const {
        return std::any_of(capture.pickerApps().begin(), capture.pickerApps().end(),
                           [&](const AudioProcessGroup& g) { return g.pids().contains(static_cast<qint32>(pid)); });
    }
    // Asks the process finder directly, not the model under test, so a wait does not depend on the
    // picker's filtering.
    static bool hasClient(qint32 pid) {
        const auto all = ProcessAudioFinder::runningAudioProcesses(false);
        return std::any_of(all.begin(), all.end(), [&](const AudioProcess& p) { return p.pid == pid; });
    }

    CallApp app{pulseServer(), appRoot()};
    QProcess player;
    // Must stay above capture, whose initializer takes its sleep function. The tests leave this
    // clock unadvanced and call refresh() themselves, so the two-second interval costs no real
    // time.
    ManualClock pollClock;
    CaptureTargetViewModel capture{preferences, {}, {}, std::chrono::seconds(2), pollClock.sleepFunction()};
};

const QString kAppName = QStringLiteral("Example Call");  // its desktop entry's name

TEST_F(HomePulseTest, PickerListsTheCallAppAndFollowsItThroughAQuitAndARestart) {
    player.setProcessEnvironment(pulseServer().environment());
    player.start(QStringLiteral("paplay"), {pulseServer().speechFile(4)});
    ASSERT_TRUE(player.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return hasClient(static_cast<qint32>(player.processId())); }, 5000));

    capture.refresh();
    EXPECT_TRUE(capture.pickerApps().isEmpty());  // a plain player is no call application
    EXPECT_EQ(capture.status(), CaptureStatus::noneChosen());
    capture.setShowAllSources(true);
    EXPECT_TRUE(listsPid(player.processId()));
    capture.setShowAllSources(false);

    const qint32 first = playCallApp();
    capture.refresh();
    ASSERT_EQ(capture.pickerApps().size(), 1);
    EXPECT_EQ(capture.pickerApps().first().name, kAppName);
    capture.selectPickerApp(0);
    ASSERT_EQ(capture.status().kind, CaptureStatus::Kind::Ready);
    EXPECT_EQ(capture.status().group->pids(), QList<qint32>{first});
    // What is stored is identifier, name and directory, with no process id, so the choice can
    // outlast the process it was made from.
    EXPECT_EQ(preferences.captureTarget(), PersistedCaptureTarget::app(QStringLiteral("com.example.CallApp"), kAppName,
                                                                       appRoot() + QLatin1Char('/') + CallApp::directoryName()));
    capture.setShowAllSources(true);
    EXPECT_TRUE(listsPid(player.processId()) && listsPid(first));
    capture.setShowAllSources(false);
    EXPECT_FALSE(listsPid(player.processId()));

    // Quit: not running (no application scope carries its identifier here).
    app.kill();
    // The refresh below expects "not running", so the old client must first have left the server's
    // list.
    ASSERT_TRUE(waitUntil([&] { return !hasClient(first); }, 5000));
    capture.refresh();
    EXPECT_EQ(capture.status(), CaptureStatus::notRunning(kAppName));
    EXPECT_TRUE(capture.pickerApps().isEmpty());

    // Back as a new process: found again by its directory.
    const qint32 second = playCallApp();
    capture.refresh();
    ASSERT_EQ(capture.status().kind, CaptureStatus::Kind::Ready);
    // The group holds the new pid alone: the first process has not lingered in it.
    EXPECT_EQ(capture.status().group->pids(), QList<qint32>{second});
}

TEST_F(HomePulseTest, StartFindsTheRunningCallAppAndRefusesAKilledOne) {
    flow->setScreen(AppFlowState::AppScreen::home());
    readyToStart();
    const qint32 pid = playCallApp();
    capture.refresh();
    capture.selectPickerApp(0);

    QCoro::waitFor(home->startCall());
    ASSERT_TRUE(session->isActive());
    EXPECT_EQ(session->capturePIDs(), QList<qint32>{pid});
    EXPECT_EQ(session->captureBundleID(), QStringLiteral("com.example.CallApp"));
    endCall();
    // Back to the home screen, so that the last check can show that a refused start leaves the
    // screen unchanged.
    flow->setScreen(AppFlowState::AppScreen::home());

    // The test does not refresh capture between this kill and startCall(), so the refusal does not
    // lean on a refresh made here.
    app.kill();
    ASSERT_TRUE(waitUntil([&] { return !hasClient(pid); }, 5000));
    readyToStart();
    QCoro::waitFor(home->startCall());
    EXPECT_FALSE(session->isActive());
    ASSERT_TRUE(home->startRefusal());
    EXPECT_EQ(home->startRefusal()->message,
              kAppName + QStringLiteral(" isn't running. Open it before starting, or choose another app."));
    EXPECT_EQ(flow->screen(), AppFlowState::AppScreen::home());
}

}  // namespace
}  // namespace tx::test
