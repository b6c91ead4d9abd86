/*
 * Holds the data of one pre-flight run and offers it to QML as properties, while C++ callers read
 * the same values through typed getters. The screen is a single Step value; step kind, failed
 * step, message, progress label and overall progress all share its one change signal. Levels,
 * captured audio, seat and credit balance sit in fields of their own, so a result stays readable
 * after the screen that produced it is gone. Values that follow from others, such as the relaunch
 * flag, are computed at each read instead of being stored.
 */
#pragma once

#include "Backend/CallSessionService.h"
#include "PreFlight/PreFlightSeams.h"
#include "Shell/AppFlowState.h"
#include "Shell/FlowSeams.h"
#include "Shell/PreferencesStore.h"

#include <QtQml/qqmlregistration.h>
#include <QByteArray>
#include <QList>
#include <QVariantList>

#include <optional>
#include <set>

namespace tx {

// The one model of a pre-flight run: the seven steps of the check, a
// troubleshooting screen for a failed step, and every result gathered on the
// way. Main thread only; every assignment notifies, an equal value too.
class PreFlightState : public PreFlightRun {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made per run by the screen flow")
    Q_PROPERTY(StepKind stepKind READ stepKind NOTIFY currentStepChanged)
    Q_PROPERTY(QString failedStep READ failedStep NOTIFY currentStepChanged)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY currentStepChanged)
    Q_PROPERTY(QString stepProgressLabel READ stepProgressLabel NOTIFY currentStepChanged)
    Q_PROPERTY(double overallProgress READ overallProgress NOTIFY currentStepChanged)
    Q_PROPERTY(bool micGranted READ micGranted WRITE setMicGranted NOTIFY micGrantedChanged)
    Q_PROPERTY(
        bool screenCaptureGranted READ screenCaptureGranted WRITE setScreenCaptureGranted NOTIFY screenCaptureGrantedChanged)
    Q_PROPERTY(bool screenCaptureRequested READ screenCaptureRequested WRITE setScreenCaptureRequested NOTIFY
                   screenCaptureRequestedChanged)
    Q_PROPERTY(bool screenCaptureNeedsRelaunch READ screenCaptureNeedsRelaunch NOTIFY screenCaptureNeedsRelaunchChanged)
    Q_PROPERTY(QString selectedProcessName READ selectedProcessNameText NOTIFY selectedProcessNameChanged)
    Q_PROPERTY(float repLevelRMS READ repLevelRMS WRITE setRepLevelRMS NOTIFY repLevelRMSChanged)
    Q_PROPERTY(float customerLevelRMS READ customerLevelRMS WRITE setCustomerLevelRMS NOTIFY customerLevelRMSChanged)
    Q_PROPERTY(double captureElapsed READ captureElapsed WRITE setCaptureElapsed NOTIFY captureElapsedChanged)
    Q_PROPERTY(bool captureComplete READ captureComplete WRITE setCaptureComplete NOTIFY captureCompleteChanged)
    Q_PROPERTY(int transcriptChunksReceived READ transcriptChunksReceived NOTIFY transcriptChunksReceivedChanged)
    Q_PROPERTY(bool backendRoundTripOK READ backendRoundTripOK NOTIFY backendRoundTripOKChanged)
    Q_PROPERTY(qsizetype capturedRepBytes READ capturedRepBytes NOTIFY capturedRepPCMChanged)
    Q_PROPERTY(bool hasSeatID READ hasSeatID NOTIFY preFlightSeatIDChanged)
    Q_PROPERTY(bool hasCreditBalance READ hasCreditBalance NOTIFY creditBalanceChanged)
    Q_PROPERTY(qint64 creditBalanceValue READ creditBalanceValue NOTIFY creditBalanceChanged)
    // The package size, or undefined.
    Q_PROPERTY(QVariant creditPackageSize READ creditPackageSize NOTIFY creditBalanceChanged)
    Q_PROPERTY(CreditThreshold creditThreshold READ creditThreshold NOTIFY creditBalanceChanged)
    Q_PROPERTY(bool overallPassed READ overallPassed NOTIFY overallPassedChanged)
    // One status per rail row, in row order.
    Q_PROPERTY(QVariantList railStatuses READ railStatuses NOTIFY railChanged)
    // Set when opening the sound settings found no program to start; empty otherwise.
    Q_PROPERTY(QString settingsNotice READ settingsNotice NOTIFY settingsNoticeChanged)

public:
    // The first seven values stand in the same order as the seven RailStep rows. Troubleshooting
    // comes last and has no row, so a position taken from this enum is a valid rail index only
    // from 0 to 6.
    enum class StepKind {
        Permissions,
        ProcessPicker,
        Capturing,
        Playback,
        BackendRoundTrip,
        CreditDisplay,
        Verdict,
        Troubleshooting
    };
    Q_ENUM(StepKind)
    enum class RailStep { Permissions, CallApp, MicTest, Playback, Server, Credits, AllSet };
    Q_ENUM(RailStep)
    enum class RailStepStatus { Done, Current, Upcoming, Failed };
    Q_ENUM(RailStepStatus)
    enum class CreditThreshold { Ok, Low, Depleted, Unprovisioned };
    Q_ENUM(CreditThreshold)

    static constexpr int kRailStepCount = 7;
    // These names are plain text because they travel inside Step::failedStep, where QML reads
    // them. The server check, for example, sends kAudioCapture when the recording is too short.
    // railStep() takes the same kind of text, so use the constants instead of retyping the words.
    static inline const QString kAudioCapture = QStringLiteral("Audio Capture");
    static inline const QString kAudioPlayback = QStringLiteral("Audio Playback");
    static inline const QString kBackendConnection = QStringLiteral("Backend Connection");
    static inline const QString kCredits = QStringLiteral("Credits");

    // The screen now shown; troubleshooting carries the failed-step name and the message.
    struct Step {
        // A default Step is therefore the permissions screen with no failure texts, which is where
        // a new model starts.
        StepKind kind = StepKind::Permissions;
        QString failedStep;
        QString message;
        // Both texts are left empty, so a move to a plain step also clears the failure shown
        // before it.
        static Step of(StepKind kind) { return {kind, {}, {}}; }
        static Step troubleshooting(QString failedStep, QString message) {
            return {StepKind::Troubleshooting, std::move(failedStep), std::move(message)};
        }
        // Compares kind and both texts, so two troubleshooting steps with different messages count
        // as different.
        bool operator==(const Step&) const = default;
    };

    // The service and the store are kept by reference and must outlive the model; the seams are
    // kept by value.
    PreFlightState(CallSessionService& callSessionService, PreferencesStoring& preferencesStore,
                   PreFlightSeams seams = PreFlightSeams::system(), QObject* parent = nullptr);

    // The screen flow's maker of one model per run.
    static AppFlowState::PreFlightFactory factory(CallSessionService& callSessionService, PreferencesStoring& preferencesStore,
                                                  std::function<PreFlightSeams()> seams = &PreFlightSeams::system);

    CallSessionService& callSessionService() const { return m_callSessionService; }
    PreferencesStoring& preferencesStore() const { return m_preferencesStore; }
    // Refers to the model's own member, so it dies with the model. A coroutine must finish with it
    // before its first suspension or copy what it needs.
    const PreFlightSeams& seams() const { return m_seams; }

    // Fields.
    const Step& currentStep() const { return m_currentStep; }
    // The signal that follows does more than refresh views: a running ServerCheckStep listens to
    // it and cancels its work once the kind is no longer BackendRoundTrip.
    void setCurrentStep(Step step);
    StepKind stepKind() const { return m_currentStep.kind; }
    QString failedStep() const { return m_currentStep.failedStep; }
    QString failureMessage() const { return m_currentStep.message; }
    bool micGranted() const { return m_micGranted; }
    void setMicGranted(bool granted);
    bool screenCaptureGranted() const { return m_screenCaptureGranted; }
    void setScreenCaptureGranted(bool granted);
    bool screenCaptureRequested() const { return m_screenCaptureRequested; }
    void setScreenCaptureRequested(bool requested);
    // Empty means that no process is selected, so callers must test it before use; no number is
    // set aside to mean "none".
    std::optional<qint32> selectedProcessPID() const { return m_selectedProcessPID; }
    std::optional<QList<qint32>> selectedProcessPIDs() const { return m_selectedProcessPIDs; }
    std::optional<QString> selectedProcessName() const { return m_selectedProcessName; }
    // QML gets an empty string both when nothing is selected and when the name itself is empty.
    // C++ code that must tell these apart uses selectedProcessName().
    QString selectedProcessNameText() const { return m_selectedProcessName.value_or(QString()); }
    std::optional<QString> selectedProcessBundleID() const { return m_selectedProcessBundleID; }
    float repLevelRMS() const { return m_repLevelRMS; }
    void setRepLevelRMS(float level);
    float customerLevelRMS() const { return m_customerLevelRMS; }
    void setCustomerLevelRMS(float level);
    double captureElapsed() const { return m_captureElapsed; }
    void setCaptureElapsed(double seconds);
    bool captureComplete() const { return m_captureComplete; }
    void setCaptureComplete(bool complete);
    int transcriptChunksReceived() const { return m_transcriptChunksReceived; }
    bool backendRoundTripOK() const { return m_backendRoundTripOK; }
    // Refers to the live buffer, which the next append or set changes. Code that keeps the sample
    // across a suspension needs its own QByteArray, which is cheap because Qt shares the data
    // until one side writes.
    const QByteArray& capturedRepPCM() const { return m_capturedRepPCM; }
    void setCapturedRepPCM(QByteArray pcm);
    void appendCapturedRepPCM(const QByteArray& frame);
    // Counts bytes, neither samples nor seconds.
    qsizetype capturedRepBytes() const { return m_capturedRepPCM.size(); }
    std::optional<QString> preFlightSeatID() const override { return m_preFlightSeatID; }
    // The server check calls this for each record it creates, before that attempt goes on, so
    // after a second attempt the seat is that of the second record.
    void setPreFlightSeatID(std::optional<QString> seatID);
    bool hasSeatID() const { return m_preFlightSeatID.has_value(); }
    const std::optional<CreditBalanceResponse>& creditBalance() const { return m_creditBalance; }
    void setCreditBalance(std::optional<CreditBalanceResponse> balance);
    bool hasCreditBalance() const { return m_creditBalance.has_value(); }
    // Gives 0 both for a missing balance and for a real balance of 0. Check hasCreditBalance()
    // first when the difference matters.
    qint64 creditBalanceValue() const { return m_creditBalance ? m_creditBalance->balance : 0; }
    QVariant creditPackageSize() const;
    CreditThreshold creditThreshold() const;
    bool overallPassed() const override { return m_overallPassed; }

    // Derived values.
    QString stepProgressLabel() const;
    double overallProgress() const;
    // With requested true and granted false this is true; once granted turns true it is false
    // again. It rests on two fields, so a change to either must be followed by
    // screenCaptureNeedsRelaunchChanged, or QML keeps the old value.
    bool screenCaptureNeedsRelaunch() const { return m_screenCaptureRequested && !m_screenCaptureGranted; }
    RailStepStatus railStatus(RailStep row) const;
    QVariantList railStatuses() const;
    // The result is optional because any text can be passed in, and callers must handle the case
    // of no row.
    static std::optional<RailStep> railStep(const QString& failedStep);
    // Takes the step and the failed rows as arguments and is static, so the answer depends on no
    // model and can be worked out for any combination.
    static RailStepStatus railStatus(RailStep row, const Step& step, const std::set<RailStep>& failedAtVerdict);
    // Whether the verdict's credit condition holds (present and not depleted).
    bool creditConditionHolds() const;

    // Operations.
    QCoro::Task<> grantMicPermission();
    Q_INVOKABLE bool requestScreenCapturePermission();
    Q_INVOKABLE void refreshPermissions();
    Q_INVOKABLE void advanceFromPermissions();
    // Not invokable, because the optional arguments are C++ types: bundle ID, process list and
    // bundle path may each be absent. Views that have no process to offer can call
    // skipProcessPicker().
    void selectProcess(qint32 pid, const QString& name, const std::optional<QString>& bundleID,
                       const std::optional<QList<qint32>>& pids, const std::optional<QString>& appBundlePath);
    Q_INVOKABLE void skipProcessPicker();
    void updateCaptureProgress(double elapsed, float repRMS, float customerRMS);
    void completeCaptureStep(bool repPresent, bool customerPresent);
    Q_INVOKABLE void confirmPlayback(bool heardClearly);
    // The server check calls this with its chunk count and true when the user continues after a
    // pass, or with 0 and false when the round trip fails. A cancelled check and a too short
    // recording do not come through here.
    Q_INVOKABLE void completeBackendRoundTrip(int transcriptChunks, bool success);
    // A cancelled fetch changes nothing.
    QCoro::Task<> fetchCredits(QString seatID, CancelToken cancel = {});
    Q_INVOKABLE void computeVerdict();
    Q_INVOKABLE void retry(const QString& fromStep);

    // For the views: a plain step (Back actions), and the microphone request.
    Q_INVOKABLE void goToStep(tx::PreFlightState::StepKind kind);
    Q_INVOKABLE void requestMicPermission();
    Q_INVOKABLE void openSettings(const QString& pane);
    QString settingsNotice() const { return m_settingsNotice; }

    // "Could not fetch credit balance: " and what went wrong, never a body.
    static QString creditFailureText(const CallSessionFailure& failure);

signals:
    void currentStepChanged();
    void micGrantedChanged();
    void screenCaptureGrantedChanged();
    void screenCaptureRequestedChanged();
    void screenCaptureNeedsRelaunchChanged();
    // The signals for the process ID, the process list and the bundle ID belong to no property, so
    // only code that connects to them directly hears them.
    void selectedProcessPIDChanged();
    void selectedProcessPIDsChanged();
    void selectedProcessNameChanged();
    void selectedProcessBundleIDChanged();
    void repLevelRMSChanged();
    void customerLevelRMSChanged();
    void captureElapsedChanged();
    void captureCompleteChanged();
    void transcriptChunksReceivedChanged();
    void backendRoundTripOKChanged();
    void capturedRepPCMChanged();
    void preFlightSeatIDChanged();
    // Serves four properties: presence, value, package size and threshold. All four come from the
    // one stored response, so they must be announced together.
    void creditBalanceChanged();
    void overallPassedChanged();
    // Separate from currentStepChanged because a row's status depends on the failed rows as well
    // as on the step. A change to either has to be announced here.
    void railChanged();
    void settingsNoticeChanged();

private:
    // Gives the rows in the form that the static railStatus() takes as failedAtVerdict.
    std::set<RailStep> failedRailStepsAtVerdict() const;
    // This setter and the next two are private, and their properties have no WRITE, so chunk
    // count, round-trip result and verdict change only through the model's own operations.
    void setTranscriptChunksReceived(int count);
    void setBackendRoundTripOK(bool ok);
    void setOverallPassed(bool passed);

    CallSessionService& m_callSessionService;
    PreferencesStoring& m_preferencesStore;
    PreFlightSeams m_seams;

    Step m_currentStep;
    bool m_micGranted = false;
    bool m_screenCaptureGranted = false;
    bool m_screenCaptureRequested = false;
    // The four selection fields are separate optionals; a present but empty process list is not
    // the same as no list.
    std::optional<qint32> m_selectedProcessPID;
    std::optional<QList<qint32>> m_selectedProcessPIDs;
    std::optional<QString> m_selectedProcessName;
    std::optional<QString> m_selectedProcessBundleID;
    float m_repLevelRMS = 0;
    float m_customerLevelRMS = 0;
    double m_captureElapsed = 0;
    bool m_captureComplete = false;
    int m_transcriptChunksReceived = 0;
    bool m_backendRoundTripOK = false;
    QByteArray m_capturedRepPCM;
    std::optional<QString> m_preFlightSeatID;
    std::optional<CreditBalanceResponse> m_creditBalance;
    bool m_overallPassed = false;
    QString m_settingsNotice;
};

}  // namespace tx
