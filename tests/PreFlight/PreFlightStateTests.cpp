/*
 * Drives the pre-flight state object directly, without a view, through its steps, verdicts,
 * retries, permissions, app choice and credit fetch. The fixture replaces the microphone and
 * screen-capture permissions with scripted objects and records which settings panes are opened,
 * while credits come from the development backend over HTTP. Most checks read the current step
 * together with rail(), which packs the seven rows into a string such as "DDFUUUU". Coroutines are
 * run to their end with QCoro::waitFor, so the checks after them see settled state.
 */
#include "PreFlight/PreFlightState.h"

#include "PreFlightTestSupport.h"
#include "WaitUntil.h"

#include <QSignalSpy>
#include <QTimer>

using namespace tx;
using namespace tx::test;

namespace {

using Kind = PreFlightState::StepKind;
using Row = PreFlightState::RailStep;
using Status = PreFlightState::RailStepStatus;
using Step = PreFlightState::Step;

class PreFlightStateTest : public ::testing::Test {
protected:
    // Members are built in the order of declaration, and state is declared last because it takes
    // dev and prefs and calls seams(), which reads mic and screen. Declared earlier, it would be
    // given pointers that are not set up yet.
    PreFlightStateTest() : state(*dev.service, prefs.store, seams()) {}
    PreFlightSeams seams() {
        PreFlightSeams s;
        s.micAuthorization = mic;
        s.screenCapture = screen;
        // Returns true, as if the pane had opened, and notes its name for the test.
        s.openSettings = [this](const QString& pane) {
            panes.append(pane);
            return true;
        };
        return s;
    }
    // The seven rows as letters: D done, C current, U upcoming, F failed.
    QString rail() const {
        QString letters;
        // The status value is the index into "DCUF", so the letters have to follow the enum's
        // order. A reordered enum would change every expected string in this suite.
        for (int i = 0; i < PreFlightState::kRailStepCount; ++i) letters += QStringLiteral("DCUF")[int(state.railStatus(Row(i)))];
        return letters;
    }
    // Meets what the verdict asks for apart from the credit balance, which each test sets itself.
    // The last call also moves the step on to CreditDisplay.
    void meetEveryCondition() {
        state.setMicGranted(true);
        state.setScreenCaptureGranted(true);
        state.setCaptureComplete(true);
        state.completeBackendRoundTrip(3, true);
    }
    static CreditBalanceResponse balance(CreditThresholdState threshold) {
        CreditBalanceResponse b;
        b.balance = 12500;
        b.packageSize = 20000;
        b.thresholdState = threshold;
        return b;
    }

    DevBackendFixture dev;
    ScratchPreferences prefs;
    std::shared_ptr<ScriptedMicAuthorization> mic = std::make_shared<ScriptedMicAuthorization>();
    std::shared_ptr<ScriptedScreenCapture> screen = std::make_shared<ScriptedScreenCapture>();
    QStringList panes;
    PreFlightState state;
};

TEST_F(PreFlightStateTest, StepsLabelsProgressAndRail) {
    struct Case {
        Step step;
        QString label;
        double progress;
        QString rail;
    };
    // Progress is the row's index over 6: Capturing is the third row, so 2/6. Troubleshooting
    // takes its place from the failed step's name, so "Audio Capture" also gives 2/6 and marks row
    // 3 as failed. The name must match exactly: "credits" belongs to no row, which gives 0 and
    // seven upcoming rows.
    const QList<Case> cases{
        {Step::of(Kind::Permissions), "Step 1 of 7", 0, "CUUUUUU"},
        {Step::of(Kind::ProcessPicker), "Step 2 of 7", 1.0 / 6, "DCUUUUU"},
        {Step::of(Kind::Capturing), "Step 3 of 7", 2.0 / 6, "DDCUUUU"},
        {Step::of(Kind::CreditDisplay), "Step 6 of 7", 5.0 / 6, "DDDDDCU"},
        {Step::troubleshooting("Audio Capture", "m"), "Fixing an issue", 2.0 / 6, "DDFUUUU"},
        {Step::troubleshooting("Audio Playback", "m"), "Fixing an issue", 3.0 / 6, "DDDFUUU"},
        {Step::troubleshooting("Backend Connection", "m"), "Fixing an issue", 4.0 / 6, "DDDDFUU"},
        {Step::troubleshooting("Credits", "m"), "Fixing an issue", 5.0 / 6, "DDDDDFU"},
        {Step::troubleshooting("credits", "m"), "Fixing an issue", 0, "UUUUUUU"},
        {Step::troubleshooting("permissions", "m"), "Fixing an issue", 0, "UUUUUUU"},
    };
    for (const Case& c : cases) {
        state.setCurrentStep(c.step);
        EXPECT_EQ(state.stepProgressLabel(), c.label);
        EXPECT_DOUBLE_EQ(state.overallProgress(), c.progress) << c.label.toStdString();
        EXPECT_EQ(rail(), c.rail) << c.step.failedStep.toStdString();
    }
}

TEST_F(PreFlightStateTest, Verdicts) {
    meetEveryCondition();
    // Low still passes; it is a warning and no reason to fail.
    state.setCreditBalance(balance(CreditThresholdState::Low));
    state.computeVerdict();
    EXPECT_TRUE(state.overallPassed());
    EXPECT_EQ(state.stepProgressLabel(), "Step 7 of 7");
    EXPECT_DOUBLE_EQ(state.overallProgress(), 1);
    // On a passed verdict the last row is the current one, not a done one.
    EXPECT_EQ(rail(), "DDDDDDC");

    // An unprovisioned seat passes as well; among the balances tried here, a missing one and a
    // depleted one fail.
    state.setCreditBalance(balance(CreditThresholdState::Unprovisioned));
    state.computeVerdict();
    EXPECT_TRUE(state.overallPassed());

    // A missing balance fails the verdict and shows as the failed row.
    state.setCreditBalance(std::nullopt);
    state.computeVerdict();
    EXPECT_FALSE(state.overallPassed());
    // When something failed, the last row stays upcoming and the failed row stands out instead.
    EXPECT_EQ(rail(), "DDDDDFU");

    // Recording access missing, the round trip failed, a depleted balance.
    state.setScreenCaptureGranted(false);
    // Leaves the state in troubleshooting, which does not matter: computeVerdict() works from any
    // step.
    state.completeBackendRoundTrip(0, false);
    state.setCreditBalance(balance(CreditThresholdState::Depleted));
    state.computeVerdict();
    EXPECT_FALSE(state.overallPassed());
    // Three F's for three causes. The first row fails on screen capture alone, although the
    // microphone is still granted.
    EXPECT_EQ(rail(), "FDDDFFU");
}

TEST_F(PreFlightStateTest, RetryGoesBackWithoutClearingResults) {
    meetEveryCondition();
    state.setCreditBalance(balance(CreditThresholdState::Depleted));
    // Ten bytes as a marker, to see that the recording survives the retry.
    state.setCapturedRepPCM(QByteArray(10, 'x'));
    state.computeVerdict();
    // The lower-case name matches no step, and such names lead back to the permissions.
    state.retry("permissions");
    EXPECT_EQ(state.currentStep(), Step::of(Kind::Permissions));
    EXPECT_TRUE(state.captureComplete());
    EXPECT_TRUE(state.backendRoundTripOK());
    EXPECT_TRUE(state.creditBalance().has_value());
    EXPECT_EQ(state.capturedRepPCM().size(), 10);

    // Both audio failures lead to a new recording, since a playback that sounded wrong can't be
    // mended by playing it again. The upper-case name shows that matching is exact and that an
    // unknown name falls back to Permissions.
    const QList<std::pair<QString, Kind>> targets{{"Audio Capture", Kind::Capturing},
                                                  {"Audio Playback", Kind::Capturing},
                                                  {"Backend Connection", Kind::BackendRoundTrip},
                                                  {"Credits", Kind::CreditDisplay},
                                                  {"AUDIO CAPTURE", Kind::Permissions}};
    for (const auto& [name, kind] : targets) {
        // Set again on each pass, because a retry that goes to Capturing clears both values.
        state.setCaptureComplete(true);
        state.setCaptureElapsed(12);
        state.retry(name);
        EXPECT_EQ(state.stepKind(), kind) << name.toStdString();
        // Going back to Capturing clears the completion flag and the elapsed time, so the new
        // recording starts from zero. The other targets leave them alone.
        const bool recordsAgain = kind == Kind::Capturing;
        EXPECT_EQ(state.captureComplete(), !recordsAgain) << name.toStdString();
        EXPECT_EQ(state.captureElapsed(), recordsAgain ? 0 : 12) << name.toStdString();
    }
}

TEST_F(PreFlightStateTest, OutcomesOfTheSteps) {
    // A capture that heard no microphone still counts as complete; the failure lies in the step,
    // not in the flag.
    state.completeCaptureStep(false, true);
    EXPECT_TRUE(state.captureComplete());
    EXPECT_EQ(state.currentStep(),
              Step::troubleshooting("Audio Capture",
                                    "No audio detected from your microphone. Check that your mic is connected and not muted."));
    // With the first argument true the run moves on to playback, even though the second is false.
    state.completeCaptureStep(true, false);
    EXPECT_EQ(state.stepKind(), Kind::Playback);
    state.confirmPlayback(false);
    EXPECT_EQ(state.currentStep(),
              Step::troubleshooting("Audio Playback", "Try selecting a different microphone or moving closer to the mic."));
    // Called while the state is in troubleshooting, not in playback, and it moves on all the same.
    state.confirmPlayback(true);
    EXPECT_EQ(state.stepKind(), Kind::BackendRoundTrip);
    state.completeBackendRoundTrip(0, false);
    EXPECT_EQ(
        state.currentStep(),
        Step::troubleshooting("Backend Connection", "Could not reach the Talvoranex server. Check your internet connection."));
    state.completeBackendRoundTrip(3, true);
    EXPECT_EQ(state.stepKind(), Kind::CreditDisplay);
    EXPECT_EQ(state.transcriptChunksReceived(), 3);
    // Operations do their work from any step.
    state.goToStep(Kind::Capturing);
    // Goes from Capturing straight to the verdict, with no check of the steps between.
    state.computeVerdict();
    EXPECT_EQ(state.stepKind(), Kind::Verdict);
}

TEST_F(PreFlightStateTest, PermissionsAskOnlyWhenNeeded) {
    mic->status = AudioAuthorizationStatus::Denied;
    mic->answer = false;
    screen->granted = false;
    screen->grantOnRequest = false;
    // Reads the status without asking the system: the request count below is 1 after the grant
    // that follows, so this call added none.
    state.refreshPermissions();
    EXPECT_FALSE(state.micGranted());
    QCoro::waitFor(state.grantMicPermission());
    EXPECT_EQ(mic->requests, 1);
    EXPECT_FALSE(state.micGranted());
    // The second request. The scripted answer never suspends, so the coroutine has ended when the
    // call returns and the opened pane can be checked at once.
    state.requestMicPermission();  // the view's Allow: a refusal opens the sound settings
    EXPECT_EQ(panes, QStringList{"Privacy_Microphone"});
    EXPECT_FALSE(state.requestScreenCapturePermission());
    EXPECT_TRUE(state.screenCaptureNeedsRelaunch());
    // Has no effect while the permissions are missing.
    state.advanceFromPermissions();
    EXPECT_EQ(state.stepKind(), Kind::Permissions);

    // From here on the scripted request grants access and switches the status to Authorized, so
    // the last grant call finds nothing left to ask.
    mic->answer = true;
    QCoro::waitFor(state.grantMicPermission());
    screen->grantOnRequest = true;
    EXPECT_TRUE(state.requestScreenCapturePermission());
    EXPECT_FALSE(state.screenCaptureNeedsRelaunch());
    QCoro::waitFor(state.grantMicPermission());  // already authorised: no third request
    EXPECT_EQ(mic->requests, 3);
    state.advanceFromPermissions();
    EXPECT_EQ(state.stepKind(), Kind::ProcessPicker);
}

TEST_F(PreFlightStateTest, ChoiceIsRememberedInThePreferences) {
    // Without a list of processes the chosen one stands alone, so the result is {812}. The bundle
    // identifier, name and path go to the preferences; the process ID, which means nothing after a
    // restart, does not.
    state.selectProcess(812, "Example Call", QString("com.example.CallApp"), std::nullopt, QString("/opt/CallApp"));
    EXPECT_EQ(state.selectedProcessPIDs(), QList<qint32>{812});
    EXPECT_EQ(prefs.store.captureTarget(),
              PersistedCaptureTarget::app(QString("com.example.CallApp"), "Example Call", QString("/opt/CallApp")));
    EXPECT_EQ(state.stepKind(), Kind::Capturing);
    // An empty list is kept as an empty list and not replaced by {9}. It also differs from no list
    // at all, which is what skipping the picker leaves.
    state.selectProcess(9, "Solo", std::nullopt, QList<qint32>{}, std::nullopt);
    EXPECT_EQ(state.selectedProcessPIDs(), QList<qint32>{});
    state.skipProcessPicker();
    EXPECT_FALSE(state.selectedProcessPID());
    EXPECT_FALSE(state.selectedProcessPIDs());
    EXPECT_EQ(prefs.store.captureTarget(), PersistedCaptureTarget::micOnly());
}

TEST_F(PreFlightStateTest, EveryAssignmentNotifiesEqualValuesToo) {
    QSignalSpy step(&state, &PreFlightState::currentStepChanged);
    QSignalSpy mic(&state, &PreFlightState::micGrantedChanged);
    QSignalSpy elapsed(&state, &PreFlightState::captureElapsedChanged);
    QSignalSpy rail(&state, &PreFlightState::railChanged);
    // The three assignments repeat the values a new state starts with, so a setter that compared
    // first would send nothing.
    state.setCurrentStep(Step::of(Kind::Permissions));
    state.setMicGranted(false);
    state.updateCaptureProgress(0, 0, 0);
    EXPECT_EQ(step.count(), 1);
    EXPECT_EQ(mic.count(), 1);
    EXPECT_EQ(elapsed.count(), 1);
    // Two rail signals for three assignments, so not every change of a property redraws the rail.
    EXPECT_EQ(rail.count(), 2);
}

TEST_F(PreFlightStateTest, CreditFetch) {
    QCoro::waitFor(state.fetchCredits(dev.seatID()));
    ASSERT_TRUE(state.creditBalance());
    EXPECT_EQ(state.creditBalance()->thresholdState, CreditThresholdState::Ok);
    // A successful fetch stores the balance and leaves the step as it was.
    EXPECT_EQ(state.stepKind(), Kind::Permissions);

    // The body holds text that must not show up in the message below, which names the status
    // alone.
    dev.backend.setFault("GET", "/v1/seats/<arg>/credits", {503, "{\"secret\":1}", {}, false, std::nullopt});
    QCoro::waitFor(state.fetchCredits(dev.seatID()));
    EXPECT_EQ(state.currentStep(),
              Step::troubleshooting("Credits", "Could not fetch credit balance: the server answered HTTP 503."));

    // A fetch cancelled on the way changes nothing.
    state.goToStep(Kind::CreditDisplay);
    // No answer for 5 s, so the cancel at 100 ms falls in the middle of the request. The step was
    // put back to CreditDisplay first, as the failed fetch above had left it in troubleshooting.
    dev.backend.setFault("GET", "/v1/seats/<arg>/credits", {std::nullopt, {}, std::chrono::seconds(5), false, std::nullopt});
    CancelToken cancel;
    QTimer::singleShot(100, [cancel] { cancel.cancel(); });
    QCoro::waitFor(state.fetchCredits(dev.seatID(), cancel));
    EXPECT_EQ(state.stepKind(), Kind::CreditDisplay);
}

TEST(PreFlightCreditFailure, TextsNeverCarryABody) {
    // The texts are written for the person at the screen, so even the reason for a failed decode
    // ("balance") is left out.
    const QList<std::pair<CallSessionFailure, QString>> cases{
        {CallSessionServiceError::http(404, "{\"detail\":\"secret\"}"), "the server answered HTTP 404."},
        {CallSessionServiceError::missingClerkJWT(), "you are not signed in."},
        {CallSessionServiceError::decodeFailed("balance"), "the answer could not be read."},
        {TransportError{TransportError::Kind::NoConnection}, "no connection to the server."},
        {TransportError{TransportError::Kind::TimedOut}, "the request timed out."},
        {TransportError{TransportError::Kind::Failed}, "the request failed."},
    };
    for (const auto& [failure, reason] : cases)
        EXPECT_EQ(PreFlightState::creditFailureText(failure), "Could not fetch credit balance: " + reason);
}

}  // namespace
