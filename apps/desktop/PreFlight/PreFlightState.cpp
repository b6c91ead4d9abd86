/*
 * Holds the state of one pre-flight run: what each check found, the current step, and the progress
 * display derived from both. The operations store a result through a setter and then change the
 * step; a failed check leads to a troubleshooting step that names what failed, and retry maps that
 * name back to a step. computeVerdict combines the stored results at the end. Rail statuses are
 * not stored but worked out on request, so each setter whose value feeds them also emits
 * railChanged.
 */
#include "PreFlightState.h"

#include "Core/SerialExecutor.h"

#include <QPointer>

namespace tx {

namespace {

// The order matters: a step's index here is compared with the integer value of a RailStep in
// railStatus, so both have to run in the same sequence. Troubleshooting is left out because it has
// no place of its own.
constexpr std::array kPlainSteps{PreFlightState::StepKind::Permissions,      PreFlightState::StepKind::ProcessPicker,
                                 PreFlightState::StepKind::Capturing,        PreFlightState::StepKind::Playback,
                                 PreFlightState::StepKind::BackendRoundTrip, PreFlightState::StepKind::CreditDisplay,
                                 PreFlightState::StepKind::Verdict};

// The step's progress value (0 to 6); its number is one more. None for troubleshooting.
std::optional<int> progressValue(PreFlightState::StepKind kind) {
    for (int i = 0; i < int(kPlainSteps.size()); ++i)
        if (kPlainSteps[i] == kind) return i;
    return std::nullopt;
}

}  // namespace

PreFlightState::PreFlightState(CallSessionService& callSessionService, PreferencesStoring& preferencesStore, PreFlightSeams seams,
                               QObject* parent)
    : PreFlightRun(parent),
      m_callSessionService(callSessionService),
      m_preferencesStore(preferencesStore),
      m_seams(std::move(seams)) {}

// The service and the store are captured by reference and must outlive the factory and the runs it
// makes. seams is called anew for each run, so runs do not share one PreFlightSeams object.
AppFlowState::PreFlightFactory PreFlightState::factory(CallSessionService& callSessionService,
                                                       PreferencesStoring& preferencesStore,
                                                       std::function<PreFlightSeams()> seams) {
    return [&callSessionService, &preferencesStore, seams = std::move(seams)]() -> std::unique_ptr<PreFlightRun> {
        return std::make_unique<PreFlightState>(callSessionService, preferencesStore, seams());
    };
}

// Setters: every assignment notifies.

void PreFlightState::setCurrentStep(Step step) {
    m_currentStep = std::move(step);
    emit currentStepChanged();
    emit railChanged();
}

void PreFlightState::setMicGranted(bool granted) {
    m_micGranted = granted;
    emit micGrantedChanged();
    emit railChanged();
}

void PreFlightState::setScreenCaptureGranted(bool granted) {
    m_screenCaptureGranted = granted;
    emit screenCaptureGrantedChanged();
    // Also announced by setScreenCaptureRequested, so a change of either flag refreshes the
    // relaunch hint.
    emit screenCaptureNeedsRelaunchChanged();
    emit railChanged();
}

void PreFlightState::setScreenCaptureRequested(bool requested) {
    m_screenCaptureRequested = requested;
    emit screenCaptureRequestedChanged();
    emit screenCaptureNeedsRelaunchChanged();
}

void PreFlightState::setRepLevelRMS(float level) {
    m_repLevelRMS = level;
    emit repLevelRMSChanged();
}

void PreFlightState::setCustomerLevelRMS(float level) {
    m_customerLevelRMS = level;
    emit customerLevelRMSChanged();
}

void PreFlightState::setCaptureElapsed(double seconds) {
    m_captureElapsed = seconds;
    emit captureElapsedChanged();
}

void PreFlightState::setCaptureComplete(bool complete) {
    m_captureComplete = complete;
    emit captureCompleteChanged();
    emit railChanged();
}

void PreFlightState::setTranscriptChunksReceived(int count) {
    m_transcriptChunksReceived = count;
    emit transcriptChunksReceivedChanged();
}

void PreFlightState::setBackendRoundTripOK(bool ok) {
    m_backendRoundTripOK = ok;
    emit backendRoundTripOKChanged();
    emit railChanged();
}

void PreFlightState::setCapturedRepPCM(QByteArray pcm) {
    m_capturedRepPCM = std::move(pcm);
    emit capturedRepPCMChanged();
}

// Notifies for each appended frame, so listeners should do little work per signal while recording.
void PreFlightState::appendCapturedRepPCM(const QByteArray& frame) {
    m_capturedRepPCM.append(frame);
    emit capturedRepPCMChanged();
}

void PreFlightState::setPreFlightSeatID(std::optional<QString> seatID) {
    m_preFlightSeatID = std::move(seatID);
    emit preFlightSeatIDChanged();
}

void PreFlightState::setCreditBalance(std::optional<CreditBalanceResponse> balance) {
    m_creditBalance = std::move(balance);
    emit creditBalanceChanged();
    emit railChanged();
}

void PreFlightState::setOverallPassed(bool passed) {
    m_overallPassed = passed;
    emit overallPassedChanged();
    emit railChanged();
}

// An invalid QVariant stands for both a missing balance and a balance without a package size.
QVariant PreFlightState::creditPackageSize() const {
    if (!m_creditBalance || !m_creditBalance->packageSize) return {};
    return QVariant::fromValue(*m_creditBalance->packageSize);
}

PreFlightState::CreditThreshold PreFlightState::creditThreshold() const {
    // A balance that has not arrived reads as Ok here, although creditConditionHolds treats it as
    // failing. Use that method, not this one, to decide whether the run passes.
    if (!m_creditBalance) return CreditThreshold::Ok;
    switch (m_creditBalance->thresholdState) {
        case CreditThresholdState::Ok: return CreditThreshold::Ok;
        case CreditThresholdState::Low: return CreditThreshold::Low;
        case CreditThresholdState::Depleted: return CreditThreshold::Depleted;
        case CreditThresholdState::Unprovisioned: return CreditThreshold::Unprovisioned;
    }
    return CreditThreshold::Ok;
}

// Derived values.

QString PreFlightState::stepProgressLabel() const {
    const auto progress = progressValue(m_currentStep.kind);
    if (!progress) return QStringLiteral("Fixing an issue");
    return QStringLiteral("Step %1 of %2").arg(*progress + 1).arg(kRailStepCount);
}

// Spreads the steps evenly from 0 to 1: with seven of them, Playback has index 3 and gives 3 / 6 =
// 0.5. Troubleshooting takes the position of the step that failed, so the bar does not jump back;
// an unknown name gives 0.
double PreFlightState::overallProgress() const {
    constexpr int n = kRailStepCount;
    if (n < 2) return 0;
    if (const auto progress = progressValue(m_currentStep.kind)) return double(*progress) / (n - 1);
    const auto row = railStep(m_currentStep.failedStep);
    return row ? double(int(*row)) / (n - 1) : 0;
}

// Names without a row of their own give no value; callers then fall back to zero progress or an
// all-upcoming rail.
std::optional<PreFlightState::RailStep> PreFlightState::railStep(const QString& failedStep) {
    if (failedStep == kAudioCapture) return RailStep::MicTest;
    if (failedStep == kAudioPlayback) return RailStep::Playback;
    if (failedStep == kBackendConnection) return RailStep::Server;
    if (failedStep == kCredits) return RailStep::Credits;
    return std::nullopt;
}

// Works from its arguments alone, so a row's status can be computed for any step and set of
// failures without changing the object.
PreFlightState::RailStepStatus PreFlightState::railStatus(RailStep row, const Step& step,
                                                          const std::set<RailStep>& failedAtVerdict) {
    const int r = int(row);
    // Compares the row with position k: with k = 3, rows 0 to 2 are Done, row 3 is Current and the
    // later ones are Upcoming.
    const auto position = [r](int k) {
        return r < k ? RailStepStatus::Done : r == k ? RailStepStatus::Current : RailStepStatus::Upcoming;
    };
    switch (step.kind) {
        case StepKind::Verdict:
            // At the verdict, failures come from the stored results and not from the position. If
            // only Server failed, Credits after it is still Done, while AllSet goes back to
            // Upcoming.
            if (failedAtVerdict.contains(row)) return RailStepStatus::Failed;
            if (row == RailStep::AllSet) return failedAtVerdict.empty() ? RailStepStatus::Current : RailStepStatus::Upcoming;
            return RailStepStatus::Done;
        case StepKind::Troubleshooting: {
            const auto failed = railStep(step.failedStep);
            if (!failed) return RailStepStatus::Upcoming;
            const auto status = position(int(*failed));
            // The row that would be Current is the one that failed. For a playback problem the
            // rows before Playback stay Done and those after it stay Upcoming.
            return status == RailStepStatus::Current ? RailStepStatus::Failed : status;
        }
        // Dereferencing relies on each remaining kind being listed in kPlainSteps. A new StepKind
        // must be added there or get its own case, or this reads an empty optional.
        default: return position(*progressValue(step.kind));
    }
}

PreFlightState::RailStepStatus PreFlightState::railStatus(RailStep row) const {
    return railStatus(row, m_currentStep, failedRailStepsAtVerdict());
}

QVariantList PreFlightState::railStatuses() const {
    // The set is the same for all rows, so it is built once and not again in each railStatus call.
    const auto failed = failedRailStepsAtVerdict();
    QVariantList statuses;
    for (int i = 0; i < kRailStepCount; ++i)
        statuses.append(QVariant::fromValue(int(railStatus(RailStep(i), m_currentStep, failed))));
    return statuses;
}

// Low and Unprovisioned balances pass; only Depleted or no balance at all fails.
bool PreFlightState::creditConditionHolds() const {
    return m_creditBalance && m_creditBalance->thresholdState != CreditThresholdState::Depleted;
}

// Empty unless the run stands at a failed verdict. There is no test for Playback, because the
// user's answer is not stored as a result; it only moves the step.
std::set<PreFlightState::RailStep> PreFlightState::failedRailStepsAtVerdict() const {
    std::set<RailStep> failed;
    if (m_currentStep.kind != StepKind::Verdict || m_overallPassed) return failed;
    if (!m_micGranted || !m_screenCaptureGranted) failed.insert(RailStep::Permissions);
    if (!m_captureComplete) failed.insert(RailStep::MicTest);
    if (!m_backendRoundTripOK) failed.insert(RailStep::Server);
    // A missing balance fails the verdict, so it shows as failed too.
    if (!creditConditionHolds()) failed.insert(RailStep::Credits);
    return failed;
}

// Operations.

QCoro::Task<> PreFlightState::grantMicPermission() {
    QPointer<PreFlightState> self(this);
    auto authorization = m_seams.micAuthorization;
    // Access already granted is recorded without a request, so the coroutine finishes without
    // suspending.
    if (authorization->authorizationStatus() == AudioAuthorizationStatus::Authorized) {
        setMicGranted(true);
        co_return;
    }
    auto request = authorization->requestAccess();
    const bool granted = co_await request;
    // The user may take long to answer, and the run can be destroyed meanwhile; the pointer is
    // tested before the result is stored.
    if (self) self->setMicGranted(granted);
}

void PreFlightState::requestMicPermission() {
    // A refusal sends the user to where access is granted, as the step's footnote promises.
    startDetached([](QPointer<PreFlightState> self) -> QCoro::Task<> {
        // The first use of self needs no test, because the call comes from the living object.
        // After the co_await it does.
        auto granting = self->grantMicPermission();
        co_await granting;
        if (self && !self->micGranted()) self->openSettings(QStringLiteral("Privacy_Microphone"));
    }(this));
}

bool PreFlightState::requestScreenCapturePermission() {
    // Marked as requested before the request is made, so a refusal is already known to be an
    // answer when the grant flag changes.
    setScreenCaptureRequested(true);
    setScreenCaptureGranted(m_seams.screenCapture->request());
    return m_screenCaptureGranted;
}

// Reads the present state through authorizationStatus and preflight instead of the request calls,
// so it can pick up access changed elsewhere.
void PreFlightState::refreshPermissions() {
    setMicGranted(m_seams.micAuthorization->authorizationStatus() == AudioAuthorizationStatus::Authorized);
    setScreenCaptureGranted(m_seams.screenCapture->preflight());
}

void PreFlightState::advanceFromPermissions() {
    if (m_micGranted && m_screenCaptureGranted) setCurrentStep(Step::of(StepKind::ProcessPicker));
}

void PreFlightState::selectProcess(qint32 pid, const QString& name, const std::optional<QString>& bundleID,
                                   const std::optional<QList<qint32>>& pids, const std::optional<QString>& appBundlePath) {
    m_selectedProcessPID = pid;
    emit selectedProcessPIDChanged();
    // Without a list the selection is the one process: pid 42 gives {42}. A list that is passed in
    // is kept as it is, even if empty.
    m_selectedProcessPIDs = pids ? *pids : QList<qint32>{pid};
    emit selectedProcessPIDsChanged();
    m_selectedProcessName = name;
    emit selectedProcessNameChanged();
    m_selectedProcessBundleID = bundleID;
    emit selectedProcessBundleIDChanged();
    // Saves the bundle ID, name and path but no process IDs, which the system assigns afresh when
    // the application starts again.
    m_preferencesStore.setCaptureTarget(PersistedCaptureTarget::app(bundleID, name, appBundlePath));
    // The step changes last, so that whatever starts on Capturing finds the selection already in
    // place. skipProcessPicker keeps the same order.
    setCurrentStep(Step::of(StepKind::Capturing));
}

// Clears all four selection fields, so nothing from an earlier choice is left beside the stored
// microphone-only target.
void PreFlightState::skipProcessPicker() {
    m_selectedProcessPID.reset();
    emit selectedProcessPIDChanged();
    m_selectedProcessPIDs.reset();
    emit selectedProcessPIDsChanged();
    m_selectedProcessName.reset();
    emit selectedProcessNameChanged();
    m_selectedProcessBundleID.reset();
    emit selectedProcessBundleIDChanged();
    m_preferencesStore.setCaptureTarget(PersistedCaptureTarget::micOnly());
    setCurrentStep(Step::of(StepKind::Capturing));
}

void PreFlightState::updateCaptureProgress(double elapsed, float repRMS, float customerRMS) {
    setCaptureElapsed(elapsed);
    setRepLevelRMS(repRMS);
    setCustomerLevelRMS(customerRMS);
}

// Only the microphone decides the next step. Sound from the call application is not required,
// which also lets a run that skipped the picker go on.
void PreFlightState::completeCaptureStep(bool repPresent, bool /*customerPresent*/) {
    setCaptureComplete(true);
    if (repPresent)
        setCurrentStep(Step::of(StepKind::Playback));
    else
        setCurrentStep(Step::troubleshooting(
            kAudioCapture,
            QStringLiteral("No audio detected from your microphone. Check that your mic is connected and not muted.")));
}

// PlaybackStep calls this once it has awaited the stop of the sound, so the next step does not
// begin over playback.
void PreFlightState::confirmPlayback(bool heardClearly) {
    if (heardClearly)
        setCurrentStep(Step::of(StepKind::BackendRoundTrip));
    else
        setCurrentStep(Step::troubleshooting(
            kAudioPlayback, QStringLiteral("Try selecting a different microphone or moving closer to the mic.")));
}

void PreFlightState::completeBackendRoundTrip(int transcriptChunks, bool success) {
    // The count and the flag are stored before the step changes and also on failure, replacing
    // those of an earlier try.
    setTranscriptChunksReceived(transcriptChunks);
    setBackendRoundTripOK(success);
    if (success)
        setCurrentStep(Step::of(StepKind::CreditDisplay));
    else
        setCurrentStep(Step::troubleshooting(
            kBackendConnection, QStringLiteral("Could not reach the Talvoranex server. Check your internet connection.")));
}

// Builds one sentence from a fixed opening and a reason: a backend error with status 503 ends in
// "the server answered HTTP 503." Only the status number is taken from the error.
QString PreFlightState::creditFailureText(const CallSessionFailure& failure) {
    struct Reason {
        QString operator()(const CallSessionServiceError& e) const {
            switch (e.kind) {
                case CallSessionServiceError::Kind::Http:
                case CallSessionServiceError::Kind::Backend: return QStringLiteral("the server answered HTTP %1.").arg(e.status);
                case CallSessionServiceError::Kind::MissingClerkJWT: return QStringLiteral("you are not signed in.");
                case CallSessionServiceError::Kind::DecodeFailed: return QStringLiteral("the answer could not be read.");
                case CallSessionServiceError::Kind::InvalidWSURL: return QStringLiteral("the request failed.");
            }
            return QStringLiteral("the request failed.");
        }
        QString operator()(const TransportError& e) const {
            switch (e.kind) {
                case TransportError::Kind::NoConnection: return QStringLiteral("no connection to the server.");
                case TransportError::Kind::TimedOut: return QStringLiteral("the request timed out.");
                default: return QStringLiteral("the request failed.");
            }
        }
    };
    return QStringLiteral("Could not fetch credit balance: ") + std::visit(Reason{}, failure);
}

QCoro::Task<> PreFlightState::fetchCredits(QString seatID, CancelToken cancel) {
    QPointer<PreFlightState> self(this);
    auto fetch = m_callSessionService.getCredits(seatID, cancel);
    auto answer = co_await fetch;
    if (!self) co_return;
    // Success stores the balance but leaves the step alone; moving on from the credit display is
    // up to the caller.
    if (answer) {
        // A late balance is still stored.
        self->setCreditBalance(*answer);
        co_return;
    }
    // The caller gave up on this fetch, so its error must not pull the user from the present step
    // into troubleshooting.
    if (cancel.isCancelled()) co_return;
    self->setCurrentStep(Step::troubleshooting(kCredits, creditFailureText(answer.error())));
}

void PreFlightState::computeVerdict() {
    // The result is set before the step becomes Verdict. In the other order the rail would be
    // drawn once from the outcome of an earlier verdict.
    setOverallPassed(creditConditionHolds() && m_micGranted && m_screenCaptureGranted && m_captureComplete &&
                     m_backendRoundTripOK);
    setCurrentStep(Step::of(StepKind::Verdict));
}

void PreFlightState::retry(const QString& fromStep) {
    // A playback problem also returns to Capturing, because judging the sound again needs a new
    // recording. The completion flag is cleared so that the old capture cannot count towards the
    // verdict.
    if (fromStep == kAudioCapture || fromStep == kAudioPlayback) {
        setCurrentStep(Step::of(StepKind::Capturing));
        setCaptureComplete(false);
        setCaptureElapsed(0);
    } else if (fromStep == kBackendConnection) {
        setCurrentStep(Step::of(StepKind::BackendRoundTrip));
    } else if (fromStep == kCredits) {
        setCurrentStep(Step::of(StepKind::CreditDisplay));
    } else {
        // Any other name starts again at the first step.
        setCurrentStep(Step::of(StepKind::Permissions));
    }
}

void PreFlightState::goToStep(StepKind kind) {
    // Troubleshooting is ignored because it needs a failed step and a text, which a bare kind
    // cannot carry.
    if (kind != StepKind::Troubleshooting) setCurrentStep(Step::of(kind));
}

void PreFlightState::openSettings(const QString& pane) {
    if (!m_seams.openSettings) return;
    const QString notice = m_seams.openSettings(pane) ? QString() : platform::PermissionsProbe::noSettingsProgramNotice();
    // Unlike the setters above, this notifies only on a real change. A successful opening clears
    // an earlier notice, and repeated failures with the same text emit once.
    if (notice == m_settingsNotice) return;
    m_settingsNotice = notice;
    emit settingsNoticeChanged();
}

}  // namespace tx
