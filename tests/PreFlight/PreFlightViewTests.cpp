/*
 * Runs the pre-flight screens as a person would, with a QML view, a real sound server, real audio
 * processes and the development backend behind them. Clicks and key presses go into the view, and
 * the tests wait for the state object to reach a step before they check texts, focus or stored
 * results. Nearly everything is asynchronous, so waitUntil() stands between an action and its
 * check. Tests that take the sound server away unload its socket module and restart the server
 * before they end. Some tests enter at a later step by setting the state directly. The last test
 * needs neither sound nor backend and checks where the capsule buttons accept a press.
 */
#include "FocusWalk.h"
#include "PreFlight/CallAppPicker.h"
#include "PreFlight/PreFlightState.h"
#include "PreFlight/ServerCheckStep.h"
#include "PreFlight/SupportMail.h"
#include "PreFlightTestSupport.h"
#include "PulseTest.h"
#include "Shell/AppFlowState.h"
#include "Shell/DeviceFingerprint.h"
#include "ViewTestSupport.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QJSValue>
#include <QProcess>
#include <QTimer>

// Pulls in the QML modules' static plugins, which a linker may otherwise leave out. The macro
// stands outside the namespaces because it declares functions that live in the global one.
Q_IMPORT_QML_PLUGIN(Talvoranex_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_PreFlightPlugin)

using namespace tx;
using namespace tx::test;
using namespace std::chrono_literals;

namespace {

using Kind = PreFlightState::StepKind;

// Stands in for the flag that a completed pre-flight sets; the test reads it after the run.
struct SessionFlag final : PreFlightFlagHolding {
    bool passed = false;
    bool hasPassedPreFlight() const override { return passed; }
    void setHasPassedPreFlight(bool value) override { passed = value; }
};

// Records what a sink plays, from its monitor.
class MonitorRecorder {
public:
    // A sink's monitor source carries what the sink plays, so recording it shows that sound really
    // reached the output. The format matches what loudest() expects: 16 kHz, one channel, 16-bit
    // samples.
    MonitorRecorder(PulseServer& server, const QString& sink) {
        m_recorder.setProcessEnvironment(server.environment());
        m_recorder.start(QStringLiteral("parec"),
                         {QStringLiteral("--device=") + sink + QStringLiteral(".monitor"), QStringLiteral("--raw"),
                          QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"), QStringLiteral("--channels=1"),
                          QStringLiteral("--latency-msec=20")});
        m_recorder.waitForStarted(5000);
    }
    ~MonitorRecorder() {
        // The recorder runs until it is stopped. Waiting afterwards lets the process end before
        // its QProcess goes.
        m_recorder.kill();
        m_recorder.waitForFinished(3000);
    }
    // The loudest 50 ms heard so far.
    double loudest() {
        // Adds what has arrived since the last call, so the result can rise from call to call but
        // not fall.
        m_recorded += m_recorder.readAllStandardOutput();
        double level = 0;
        // 1600 bytes are 800 samples, or 50 ms at 16 kHz. A shorter rest at the end is left for a
        // later call, when more has arrived.
        for (qsizetype at = 0; at + 1600 <= m_recorded.size(); at += 1600) level = std::max(level, rms(m_recorded.mid(at, 1600)));
        return level;
    }

private:
    QProcess m_recorder;
    QByteArray m_recorded;
};

class PreFlightViewTest : public PulseTest {
protected:
    // The capture runs long enough for the server check's ten seconds.
    PreFlightSeams seams() {
        // Starts from the real system seams, so audio and permissions go through the sound server;
        // the limits and the settings launcher are replaced.
        PreFlightSeams s = PreFlightSeams::system();
        s.captureLimit = 14s;
        // Short, so that a silent server is given up on quickly: two attempts of 1.5 s and the 100
        // ms between them take a little over 3 s.
        s.roundTripDeadline = 1500ms;
        s.roundTripRetryDelay = 100ms;
        s.pickerRefreshInterval = 300ms;
        // Reads soundSettingsInstalled when called, so a test can change it after the state was
        // made.
        s.openSettings = [this](const QString& pane) {
            openedPanes.append(pane);
            return soundSettingsInstalled;
        };
        return s;
    }
    std::unique_ptr<PreFlightState> makeState() { return std::make_unique<PreFlightState>(*dev.service, prefs.store, seams()); }
    // The default of 15 s is barely above the 14 s capture limit, so waits that span a whole
    // capture pass 20000.
    bool waitForStep(PreFlightState& state, Kind kind, int ms = 15000) {
        return waitUntil([&] { return state.stepKind() == kind; }, ms);
    }
    // Shown and active, so that key presses reach it.
    static void activate(LoadedView& view) {
        view.window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view.window));
    }
    // Names the item that has the focus when it fails, since a bare "false" would not tell where
    // the keyboard went.
    static ::testing::AssertionResult focusLandsIn(LoadedView& view, const QString& name) {
        if (waitUntil([&] { return focusIsIn(view.window, name); }, 3000)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the focus is in " << qPrintable(focusedNames(view.window).join(' '));
    }

    DevBackendFixture dev;
    ScratchPreferences prefs;
    QStringList openedPanes;
    bool soundSettingsInstalled = true;
};

TEST_F(PreFlightViewTest, AWholeRunPassesAndRecordsThePass) {
    SessionFlag session;
    AppFlowState flow(prefs.store, session, PreFlightState::factory(*dev.service, prefs.store, [this] { return seams(); }),
                      [] { return DeviceFingerprint::current(); });
    flow.resolveEntry(QStringLiteral("user_dev_rep"));
    // Stored before the run begins, as the choice made on Home would be. The path must be the one
    // the test application plays from, or the picker can't match the two.
    prefs.store.setCaptureTarget(PersistedCaptureTarget::app(QStringLiteral("com.example.CallApp"),
                                                             QStringLiteral("Example Call"),
                                                             appRoot() + QLatin1Char('/') + CallApp::directoryName()));
    flow.beginPreFlight(true);
    auto* state = qobject_cast<PreFlightState*>(flow.activePreFlight());
    ASSERT_TRUE(state);

    // Must be playing before the picker opens, because the picker lists applications that play
    // sound.
    CallApp callApp(server(), appRoot());
    ASSERT_NE(callApp.play(server().speechFile(8)), 0);

    LoadedView view("PreFlightView.qml", {{"state", QVariant::fromValue(state)}});
    // Connects the view's completion to the flow, so the click on Start at the end goes through
    // completePreFlight.
    view.root->setProperty("onComplete", QVariant::fromValue(view.action(&flow, "completePreFlight")));
    ASSERT_TRUE(waitUntil([&] { return state->micGranted() && state->screenCaptureGranted(); }))
        << state->micGranted() << state->screenCaptureGranted();
    // This view was given no exit action, and the way home stays hidden.
    // PlaybackAnswerAndOtherTroubleshooting sets one and clicks the button.
    EXPECT_FALSE(view.find("backToHome")->property("visible").toBool());
    view.screenshot("1-permissions");
    ASSERT_TRUE(view.click("continueButton"));
    ASSERT_TRUE(waitForStep(*state, Kind::ProcessPicker));

    auto* picker = view.findType<CallAppPicker>();
    ASSERT_TRUE(picker);
    // Looks the group up afresh on each call, because the picker refreshes its list every 300 ms.
    // It returns a copy, so nothing points into a list that has been replaced.
    const auto callGroup = [&]() -> std::optional<AudioProcessGroup> {
        for (const auto& group : picker->groups())
            if (group.appBundlePath && group.appBundlePath->endsWith(CallApp::directoryName())) return group;
        return std::nullopt;
    };
    // The application chosen on Home is selected once it plays.
    ASSERT_TRUE(waitUntil([&] { return callGroup().has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return picker->selectedGroupID() == callGroup()->id(); }));
    view.screenshot("2-picker");
    // Speech into the sink the test microphone records.
    const Speaker speech(server(), QStringLiteral("paplay"), QStringLiteral("micsink"), server().speechFile(8));
    ASSERT_TRUE(view.click("continueButton"));
    ASSERT_TRUE(waitForStep(*state, Kind::Capturing));
    // The capture gets all processes of the chosen group, not just one.
    EXPECT_EQ(state->selectedProcessPIDs(), callGroup()->pids());

    // The voice meter follows the microphone while the call application plays too.
    auto* voiceWord = view.find("repMeter")->findChild<QObject*>("levelWord");
    ASSERT_TRUE(waitUntil([&] { return voiceWord->property("text").toString() != "Quiet"; }, 15000));
    view.screenshot("3-capture-voice");
    ASSERT_TRUE(waitUntil([&] { return state->captureElapsed() > 4; }, 15000));
    view.screenshot("3-capture");
    // The capture runs up to its 14 s limit, so this wait is longer than the default.
    ASSERT_TRUE(waitForStep(*state, Kind::Playback, 20000))
        << state->failureMessage().toStdString() << " " << speech.errors().toStdString();
    // Ten seconds of audio, the least the server check accepts.
    EXPECT_GE(state->capturedRepPCM().size(), 320000);
    view.screenshot("4-playback");

    // The call application has to be silent from here on; otherwise its sound would reach the
    // monitor and pass for the playback.
    callApp.kill();
    MonitorRecorder speakers(server(), "speakers");
    ASSERT_TRUE(view.click("playButton"));
    EXPECT_TRUE(waitUntil([&] { return speakers.loudest() > 0.01; }, 8000)) << speakers.loudest();
    view.screenshot("4-playback-playing");
    ASSERT_TRUE(view.click("yesButton"));
    ASSERT_TRUE(waitForStep(*state, Kind::BackendRoundTrip));
    view.screenshot("5-server-testing");
    auto* check = view.findType<ServerCheckStep>();
    ASSERT_TRUE(check);
    ASSERT_TRUE(waitUntil([&] { return check->succeeded(); }));
    view.screenshot("5-server-verified");
    // The seat comes out of the server check, and the credit step needs it to know whose balance
    // to fetch.
    EXPECT_EQ(state->preFlightSeatID(), dev.seatID());
    ASSERT_TRUE(view.click("continueButton"));
    ASSERT_TRUE(waitForStep(*state, Kind::CreditDisplay));
    ASSERT_TRUE(waitUntil([&] { return state->hasCreditBalance(); }));
    view.screenshot("6-credits");
    ASSERT_TRUE(view.click("continueButton"));
    ASSERT_TRUE(waitForStep(*state, Kind::Verdict));
    EXPECT_TRUE(state->overallPassed());
    view.screenshot("7-verdict-passed");

    // Completing clears the flow's active pre-flight, so the state pointer is not used after this
    // click.
    ASSERT_TRUE(view.click("startButton"));
    EXPECT_EQ(flow.activePreFlight(), nullptr);
    // Passes are stored by user and device, so the lookup needs the user named at resolveEntry()
    // and the same fingerprint.
    const auto passes = prefs.store.preFlightPasses("user_dev_rep", DeviceFingerprint::current());
    ASSERT_EQ(passes.size(), 1);
    EXPECT_EQ(passes.first().seatID, dev.seatID());
    EXPECT_TRUE(session.passed);
    const auto& record = dev.backend.state().preFlightRecords.last();
    EXPECT_EQ(record.status, "passed");
    EXPECT_EQ(record.deviceFingerprint, DeviceFingerprint::current());
}

TEST_F(PreFlightViewTest, SilentMicrophoneEndsOnAudioCapture) {
    auto state = makeState();
    LoadedView view("PreFlightView.qml",
                    {{"state", QVariant::fromValue(state.get())}, {"onExit", QVariant::fromValue(QJSValue())}});
    // Goes straight to the capture with the microphone alone. No Speaker runs in this test, so the
    // microphone hears nothing.
    state->skipProcessPicker();
    ASSERT_TRUE(waitForStep(*state, Kind::Troubleshooting, 20000));
    EXPECT_EQ(state->failedStep(), "Audio Capture");
    EXPECT_EQ(state->failureMessage(), "No audio detected from your microphone. Check that your mic is connected and not muted.");
    EXPECT_EQ(view.find("stepLabel")->property("text").toString(), "Fixing an issue");
    view.screenshot("troubleshooting-audio-capture");
    // No mail program here: the address shows, to copy.
    ASSERT_TRUE(view.click("contactSupport"));
    auto* popup = view.find<QObject>("supportAddressPopup");
    ASSERT_TRUE(popup);
    // The popup exists before it is shown, so finding it is not enough; its opened property tells
    // when it is really there.
    ASSERT_TRUE(waitUntil([&] { return popup->property("opened").toBool(); }, 2000));
    EXPECT_TRUE(view.find<QObject>("supportAddress")->property("text").toString().endsWith(SupportMail::address()));
    view.screenshot("troubleshooting-support-address");
    ASSERT_TRUE(view.click("copySupportAddress"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), SupportMail::address());
    ASSERT_TRUE(view.click("retryButton"));
    // The retry goes to the recording and not to the start of the run.
    EXPECT_EQ(state->stepKind(), Kind::Capturing);
}

TEST_F(PreFlightViewTest, CallAppGoneBeforeTheCapture) {
    auto state = makeState();
    CallApp callApp(server(), appRoot());
    // A process ID that was real a moment ago and whose process is then ended, as when a person
    // quits the application after choosing it.
    const qint32 pid = qint32(callApp.play(server().speechFile()));
    callApp.kill();
    LoadedView view("PreFlightView.qml", {{"state", QVariant::fromValue(state.get())}});
    state->selectProcess(pid, "CallApp", std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(waitForStep(*state, Kind::Troubleshooting));
    EXPECT_EQ(state->failureMessage(), "The selected app is no longer running. Go back and pick another.");
    view.screenshot("troubleshooting-call-app-gone");
}

TEST_F(PreFlightViewTest, SoundServerGoneEndsOnAudioCapture) {
    // Made while the server can still be reached, so the server is lost between the creation of
    // the state and the capture.
    auto state = makeState();
    // Without its socket the server is out of reach, as a crashed one would be.
    server().pactl({"unload-module", "module-native-protocol-unix"});
    // Asks through the same socket, so a failing answer proves that new clients can't connect any
    // more.
    ASSERT_TRUE(waitUntil([&] { return !server().pactl({"info"}).has_value(); }));
    LoadedView view("PreFlightView.qml", {{"state", QVariant::fromValue(state.get())}});
    state->skipProcessPicker();
    ASSERT_TRUE(waitForStep(*state, Kind::Troubleshooting, 20000));
    EXPECT_EQ(state->failedStep(), "Audio Capture");
    // Checks that there is some message, without tying the test to the sound library's wording.
    EXPECT_FALSE(state->failureMessage().isEmpty());
    view.screenshot("troubleshooting-sound-server-gone");
    // Undoes the unload above, which cut off everything that talks to this server.
    restartPulseServer();
}

// With no sound server and no sound settings program, "Allow" says that none is installed.
TEST_F(PreFlightViewTest, AllowWithoutASoundServerOrSoundSettingsSaysSo) {
    server().pactl({"unload-module", "module-native-protocol-unix"});
    ASSERT_TRUE(waitUntil([&] { return !server().pactl({"info"}).has_value(); }));
    soundSettingsInstalled = false;
    auto state = makeState();
    LoadedView view("PreFlightView.qml", {{"state", QVariant::fromValue(state.get())}});
    // The notice may not have been created when the first check runs, so the lookup is repeated
    // and guarded against null.
    ASSERT_TRUE(
        waitUntil([&] { return view.find("noSoundServer") && view.find("noSoundServer")->property("visible").toBool(); }));
    auto* notice = view.find<QQuickItem>("settingsNotice");
    ASSERT_TRUE(notice);
    // Hidden until Allow has failed to open anything, so its appearance below is due to the click.
    EXPECT_FALSE(notice->isVisible());
    // Looked up within its own row, so that the click goes to the call-audio button.
    auto* allowCallAudio = view.find("screenRow")->findChild<QObject*>("allowButton");
    ASSERT_TRUE(allowCallAudio);
    QMetaObject::invokeMethod(allowCallAudio, "clicked");
    // The launcher was asked for the pane even though it then returned false; it is this false
    // that brings up the notice.
    EXPECT_EQ(openedPanes, QStringList{"Privacy_ScreenCapture"});
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible(); }, 2000));
    EXPECT_EQ(notice->property("text").toString(), platform::PermissionsProbe::noSettingsProgramNotice());
    view.screenshot("1-permissions-no-sound-settings");
    restartPulseServer();
}

TEST_F(PreFlightViewTest, LeavingTheCaptureStopsItWithoutAVerdict) {
    auto state = makeState();
    const Speaker speech(server(), QStringLiteral("paplay"), QStringLiteral("micsink"), server().speechFile(8));
    LoadedView view("PreFlightView.qml", {{"state", QVariant::fromValue(state.get())}});
    state->skipProcessPicker();
    // The capture must really be running before it is left, or there would be no streams to take
    // down.
    ASSERT_TRUE(waitUntil([&] { return state->captureElapsed() > 1; }));
    ASSERT_TRUE(view.click("backButton"));
    EXPECT_EQ(state->stepKind(), Kind::ProcessPicker);
    // Leaving counts as neither a success nor a failure: the flag stays off and no troubleshooting
    // appears.
    EXPECT_FALSE(state->captureComplete());
    // The capture's streams are gone from the sound server.
    EXPECT_TRUE(waitUntil(
        [&] {
            return !server().pactl({"list", "short", "source-outputs"}).value_or("x").contains("mic");
        },
        5000));
    // The condition is never true, so this just lets 300 ms pass. A verdict from the stopped
    // capture that arrived late would change the step in that time.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(state->stepKind(), Kind::ProcessPicker);
    view.screenshot("2-picker-waiting");
}

// The server check's outcome for each scripted answer, in the screen.
TEST_F(PreFlightViewTest, ServerCheckAnswers) {
    // Whatever the server did wrong, the person sees the same failed step. SilentFirstAttempt ends
    // as verified, because the retry hides the first timeout.
    const QList<std::pair<dev::PreFlightScenario, QString>> cases{
        {dev::PreFlightScenario::Create500, "Backend Connection"},
        {dev::PreFlightScenario::Create401, "Backend Connection"},
        {dev::PreFlightScenario::HandshakeRefused, "Backend Connection"},
        {dev::PreFlightScenario::CompleteBeforeTranscript, "Backend Connection"},
        {dev::PreFlightScenario::Silent, "Backend Connection"},
        {dev::PreFlightScenario::SilentFirstAttempt, "verified"},
    };
    for (const auto& [scenario, outcome] : cases) {
        SCOPED_TRACE(dev::toWire(scenario).toStdString());
        dev.stream->setScenario(scenario);
        // A new state and view for each case, so no result of the case before is carried over.
        auto state = makeState();
        state->setCapturedRepPCM(tone(12));
        LoadedView view("PreFlightView.qml", {{"state", QVariant::fromValue(state.get())}});
        state->goToStep(Kind::BackendRoundTrip);
        auto* check = view.findType<ServerCheckStep>();
        // Waits for either ending: the step leaves the server check on a failure and stays on it
        // with succeeded() on a pass.
        ASSERT_TRUE(waitUntil([&] { return state->stepKind() != Kind::BackendRoundTrip || (check && check->succeeded()); }));
        EXPECT_EQ(state->stepKind() == Kind::Troubleshooting ? state->failedStep() : QString("verified"), outcome);
        if (scenario == dev::PreFlightScenario::Create500) view.screenshot("troubleshooting-backend-connection");
    }
}

TEST_F(PreFlightViewTest, TooShortARecordingGoesBackToTheCapture) {
    auto state = makeState();
    // 5 s are 160000 bytes, half of the 320000 the check needs.
    state->setCapturedRepPCM(tone(5));
    LoadedView view("PreFlightView.qml", {{"state", QVariant::fromValue(state.get())}});
    state->goToStep(Kind::BackendRoundTrip);
    ASSERT_TRUE(waitForStep(*state, Kind::Troubleshooting));
    // Filed under the capture and not under the connection, so that Retry leads to a new
    // recording, the one thing that can help.
    EXPECT_EQ(state->failedStep(), "Audio Capture");
    EXPECT_EQ(state->failureMessage(), "The recording is too short for the server check. Record again for the full 30 seconds.");
    // The recording is refused before the backend is asked for a record.
    EXPECT_TRUE(dev.backend.state().preFlightRecords.isEmpty());
}

TEST_F(PreFlightViewTest, CreditStates) {
    struct Case {
        QString name;
        QByteArray body;  // none: the seeded balance
        QString pill;
        QString caption;
        bool verdictPasses;
    };
    // The caption adds the period's size when the answer has a package_size, with a separator for
    // thousands: 20000 shows as "20,000". Low and unprovisioned pass the verdict, depleted does
    // not.
    const QList<Case> cases{
        {"credits-ok", R"({"balance":12500,"package_size":20000,"threshold_state":"ok"})", "CREDITS OK",
         "credits remaining · 20,000 per period", true},
        {"credits-low", R"({"balance":40,"threshold_state":"low"})", "CREDITS LOW", "credits remaining", true},
        {"credits-depleted", R"({"balance":-3,"package_size":500,"threshold_state":"depleted"})", "DEPLETED",
         "credits remaining · 500 per period", false},
        {"credits-unprovisioned", R"({"balance":0,"threshold_state":"unprovisioned"})", "NOT PROVISIONED", "credits remaining",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The fault mechanism with status 200 serves as a scripted answer in place of the seeded
        // balance.
        dev.backend.setFault("GET", "/v1/seats/<arg>/credits", {200, c.body, {}, false, std::nullopt});
        auto state = makeState();
        // Meets the other conditions of the verdict, so the credit state alone decides it.
        state->setMicGranted(true);
        state->setScreenCaptureGranted(true);
        state->setCaptureComplete(true);
        state->completeBackendRoundTrip(3, true);
        // Set before the step is entered, since a step without a seat shows the no-seat group and
        // fetches nothing.
        state->setPreFlightSeatID(dev.seatID());
        LoadedView view("PreFlightView.qml", {{"state", QVariant::fromValue(state.get())}});
        state->goToStep(Kind::CreditDisplay);
        ASSERT_TRUE(waitUntil([&] { return state->hasCreditBalance(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(view.find("pillText")->property("text").toString(), c.pill);
        EXPECT_EQ(view.find("caption")->property("text").toString(), c.caption);
        view.screenshot(c.name);
        ASSERT_TRUE(view.click("continueButton"));
        EXPECT_EQ(state->overallPassed(), c.verdictPasses);
        if (!c.verdictPasses) view.screenshot("7-verdict-failed");
    }
}

TEST_F(PreFlightViewTest, CreditFailuresAndNoSeat) {
    auto state = makeState();
    LoadedView view("PreFlightView.qml", {{"state", QVariant::fromValue(state.get())}});
    state->goToStep(Kind::CreditDisplay);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.find("noSeatGroup")->property("visible").toBool());
    view.screenshot("6-credits-no-seat");
    // Continue works without a seat, so a person is not stuck here; the missing balance then fails
    // the verdict.
    ASSERT_TRUE(view.click("continueButton"));
    EXPECT_FALSE(state->overallPassed());
    EXPECT_EQ(state->railStatus(PreFlightState::RailStep::Credits), PreFlightState::RailStepStatus::Failed);

    // Holds the answer back for 3 s, which keeps the step in its loading state long enough to look
    // at it.
    dev.backend.setFault("GET", "/v1/seats/<arg>/credits", {std::nullopt, {}, 3s, false, 1});
    state->setPreFlightSeatID(dev.seatID());
    state->goToStep(Kind::CreditDisplay);
    QCoreApplication::processEvents();
    // While the balance is on its way Continue is off, so the verdict can't be reached before the
    // answer.
    EXPECT_FALSE(view.find("continueButton")->property("enabled").toBool());
    view.screenshot("6-credits-loading");
    // Makes sure the request has reached the backend, so that Back leaves a fetch that is really
    // under way.
    ASSERT_TRUE(waitUntil([&] { return dev.backend.journal().size() == 1; }));
    ASSERT_TRUE(view.click("backButton"));

    dev.backend.setFault("GET", "/v1/seats/<arg>/credits", {503, "{}", {}, false, 1});
    // Entering the step again starts a new fetch, which gets the 503 set just above.
    state->goToStep(Kind::CreditDisplay);
    ASSERT_TRUE(waitForStep(*state, Kind::Troubleshooting));
    EXPECT_EQ(state->failureMessage(), "Could not fetch credit balance: the server answered HTTP 503.");
    view.screenshot("troubleshooting-credits");
}

TEST_F(PreFlightViewTest, PlaybackAnswerAndOtherTroubleshooting) {
    auto state = makeState();
    state->setCapturedRepPCM(tone(3));
    LoadedView view("PreFlightView.qml", {{"state", QVariant::fromValue(state.get())}});
    // Any object with an invokable method would do; a timer has one whose effect can be read back
    // through isActive().
    QTimer exited;  // its start() stands for the exit action
    // Long enough not to fire during the test. It repeats anyway, so isActive() would stay true.
    exited.setInterval(1h);
    view.root->setProperty("onExit", QVariant::fromValue(view.action(&exited, "start")));
    state->goToStep(Kind::Playback);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.find("duration")->property("text").toString(), "0:03");
    ASSERT_TRUE(view.click("noButton"));
    ASSERT_TRUE(waitForStep(*state, Kind::Troubleshooting));
    EXPECT_EQ(state->failedStep(), "Audio Playback");
    view.screenshot("troubleshooting-audio-playback");
    // A failed step with an unknown name must still give a usable screen, including the way home
    // clicked below.
    state->setCurrentStep(PreFlightState::Step::troubleshooting("Something else", "An unknown failure."));
    view.screenshot("troubleshooting-unknown");
    // An optional run can be left from any step, troubleshooting too.
    ASSERT_TRUE(view.click("backToHome"));
    EXPECT_TRUE(exited.isActive());
}

// Each step starts with the keyboard on its primary action, or on its first
// control while that action is not ready; Space moves on. The ring shows
// once a key moves the focus, not before.
TEST_F(PreFlightViewTest, EachStepHandsTheKeyboardToItsPrimaryAction) {
    auto state = makeState();
    CallApp callApp(server(), appRoot());
    ASSERT_NE(callApp.play(server().speechFile(8)), 0);
    LoadedView view("PreFlightView.qml", {{"state", QVariant::fromValue(state.get())}});
    activate(view);
    ASSERT_TRUE(waitUntil([&] { return state->micGranted() && state->screenCaptureGranted(); }));
    ASSERT_TRUE(focusLandsIn(view, "continueButton"));
    view.screenshot("keyboard-1-permissions");

    // The picker: nothing chosen yet, so the first application's row.
    press(view.window, Qt::Key_Space);
    ASSERT_TRUE(waitForStep(*state, Kind::ProcessPicker));
    // Any row will do, as the order of applications is not the subject here. The rows share the
    // prefix and differ in what follows it.
    const auto onARow = [&] {
        const QStringList names = focusedNames(view.window);
        return std::any_of(names.begin(), names.end(), [](const QString& name) { return name.startsWith("processRow_"); });
    };
    ASSERT_TRUE(waitUntil(onARow, 3000)) << qPrintable(focusedNames(view.window).join(' '));
    EXPECT_FALSE(focusRingShown(view.window)) << "an unchosen row must not look chosen";
    auto* picker = view.findType<CallAppPicker>();
    ASSERT_TRUE(picker);
    // Space on the row chooses it, without the mouse; before this press nothing was selected.
    press(view.window, Qt::Key_Space);
    EXPECT_TRUE(picker->hasSelection());
    view.screenshot("keyboard-2-picker-row-chosen");
    ASSERT_TRUE(tabTo(view.window, "continueButton"));

    // Gives playback a recording to play and skips the capture, which has no primary action to
    // test here.
    state->setCapturedRepPCM(tone(3));
    state->goToStep(Kind::Playback);
    ASSERT_TRUE(focusLandsIn(view, "playButton"));
    view.screenshot("keyboard-4-playback");

    // No seat: the credit step's Continue at once, and Space on it gives the verdict's retry.
    state->goToStep(Kind::CreditDisplay);
    ASSERT_TRUE(focusLandsIn(view, "continueButton"));
    // With no balance the verdict fails, so the button that takes the keyboard next is the retry
    // and not Start.
    press(view.window, Qt::Key_Space);
    ASSERT_TRUE(waitForStep(*state, Kind::Verdict));
    ASSERT_TRUE(focusLandsIn(view, "retryButton"));
    EXPECT_FALSE(focusRingShown(view.window)) << "Space and Return move no focus";
    view.screenshot("keyboard-7-verdict-retry");
    // One step away and one back ends on the same button, but now a key has moved the focus, so
    // the ring appears.
    press(view.window, Qt::Key_Tab);
    press(view.window, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(focusLandsIn(view, "retryButton"));
    EXPECT_TRUE(focusRingShown(view.window));
    view.screenshot("keyboard-8-verdict-retry-after-tab");
}

// Without a sound server the step starts on the microphone's Allow. A refused
// call-audio Allow offers "Check again" (nothing to relaunch); once the server
// runs, it reads both rows again and the keyboard moves on to Continue.
TEST_F(PreFlightViewTest, WithoutASoundServerCheckAgainReadsThePermissionsAgain) {
    server().pactl({"unload-module", "module-native-protocol-unix"});
    ASSERT_TRUE(waitUntil([&] { return !server().pactl({"info"}).has_value(); }));
    auto state = makeState();
    LoadedView view("PreFlightView.qml", {{"state", QVariant::fromValue(state.get())}});
    activate(view);
    // The row is named and not the button, since focusLandsIn() accepts focus on something inside
    // it.
    ASSERT_TRUE(focusLandsIn(view, "micRow"));
    ASSERT_TRUE(tabTo(view.window, "screenRow"));
    press(view.window, Qt::Key_Space);
    EXPECT_EQ(openedPanes, QStringList{"Privacy_ScreenCapture"});
    auto* hint = view.find<QQuickItem>("checkAgainHint");
    ASSERT_TRUE(hint && hint->isVisible());
    auto* checkAgain = view.find("checkAgainButton");
    ASSERT_TRUE(checkAgain);
    // The button's text depends on the case: relaunching would not help when the sound server is
    // what is missing.
    EXPECT_EQ(checkAgain->property("text").toString(), "Check again");
    view.screenshot("1-permissions-check-again");

    // The server comes back before the button is pressed, so a new reading has something better to
    // find.
    restartPulseServer();
    ASSERT_TRUE(tabTo(view.window, "checkAgainButton"));
    press(view.window, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return state->micGranted() && state->screenCaptureGranted(); }, 5000));
    // With both permissions granted the hint has done its work and goes away.
    EXPECT_FALSE(hint->isVisible());
    EXPECT_TRUE(focusLandsIn(view, "continueButton"));
    view.screenshot("1-permissions-checked-again");
}

// The support address pop-up takes the keyboard and hands it back to
// "Contact support" when Escape closes it.
TEST_F(PreFlightViewTest, SupportAddressPopupTakesAndReturnsTheKeyboard) {
    // The view is loaded on its own with the two texts it shows, so no state object or sound
    // server takes part.
    LoadedView view("TroubleshootingView.qml",
                    {{"failedStep", QStringLiteral("Audio Capture")}, {"message", QStringLiteral("No audio detected.")}});
    activate(view);
    ASSERT_TRUE(tabTo(view.window, "contactSupport"));
    press(view.window, Qt::Key_Space);
    auto* popup = view.find<QObject>("supportAddressPopup");
    // The null check comes first, because the lambda would otherwise read from a popup that was
    // not found.
    ASSERT_TRUE(popup && waitUntil([&] { return popup->property("opened").toBool(); }, 2000));
    EXPECT_TRUE(focusLandsIn(view, "copySupportAddress"));
    view.screenshot("troubleshooting-support-address-keyboard");
    press(view.window, Qt::Key_Escape);
    // Waits for the popup to be gone from view, as the focus goes back when it closes.
    ASSERT_TRUE(waitUntil([&] { return !popup->property("visible").toBool(); }, 2000));
    EXPECT_TRUE(focusLandsIn(view, "contactSupport"));
}

// The kit's capsule buttons take a press on the capsule only: in a corner of
// their rectangle, beyond the round end, a click goes past them; in the
// insets beside the label it still presses.
TEST(PreFlightCapsuleButtons, PressOnlyOnTheCapsule) {
    // Both styles are held to the same rule, each in a view of its own.
    for (const char* style : {"Primary", "Secondary"}) {
        SCOPED_TRACE(style);
        LoadedView view(QStringLiteral("PreFlight%1ButtonStyle.qml").arg(QLatin1StringView(style)), {{"text", QStringLiteral("Yes, sounds good")}},
                        QSize(240, 80));
        ASSERT_TRUE(view.root);
        QQuickItem& button = *view.root;
        // Takes the button's natural size, so that its right and bottom edges are known and the
        // spots can be worked out from them.
        button.setSize(QSizeF(button.implicitWidth(), button.implicitHeight()));
        const double w = button.width();
        const double h = button.height();
        // Half of the left padding lies between the capsule's edge and the label, on either side.
        const double inset = button.property("leftPadding").toDouble() / 2;
        // The type is known here just as a QQuickItem, so the signal is named by string. The count
        // runs over all four spots of a style.
        QSignalSpy clicks(&button, SIGNAL(clicked()));
        struct Spot {
            const char* name;
            QPointF at;
            bool presses;
        };
        // The corners are inside the rectangle but outside the rounded end. For a height of 40,
        // the end is a circle of radius 20 around (20, 20), and (1, 1) lies about 27 away from its
        // centre.
        const Spot spots[] = {
            {"top-left corner", {1, 1}, false},
            {"bottom-right corner", {w - 1, h - 1}, false},
            {"inset before the label", {inset, h / 2}, true},
            {"inset after the label", {w - inset, h / 2}, true},
        };
        int expected = 0;
        for (const Spot& spot : spots) {
            SCOPED_TRACE(spot.name);
            QTest::mousePress(&view.window, Qt::LeftButton, {}, spot.at.toPoint());
            // Checked between press and release: a press in the corner must not even light the
            // button up.
            EXPECT_EQ(button.property("pressed").toBool(), spot.presses);
            if (spot.presses) {
                waitUntil([] { return false; }, 150);  // the pressed fill's fade
                view.screenshot(QStringLiteral("capsule-%1-pressed").arg(QString::fromLatin1(style).toLower()));
            }
            QTest::mouseRelease(&view.window, Qt::LeftButton, {}, spot.at.toPoint());
            // A running total, 0, 0, 1, 2 over the four spots, so a stray click in a corner shows
            // up at once.
            expected += spot.presses ? 1 : 0;
            EXPECT_EQ(clicks.size(), expected);
        }
    }
}

}  // namespace
