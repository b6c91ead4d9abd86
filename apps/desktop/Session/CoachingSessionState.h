/*
 * Joins the awaitable C++ side of a live call to a QML window. Work enters through coroutines such
 * as onStart and onStop, or through void request methods for callers that cannot wait, and results
 * come back as fields that announce themselves with a signal. An empty optional stands for nothing
 * to report, and private getters repackage such fields as QVariant for QML. The two banner states
 * have no field of their own and are derived from the connection and capture state when read.
 * m_isStarting, m_isStopping and m_startAbandoned are the state that overlapping starts and stops
 * share, because coroutines on one thread still interleave wherever they suspend.
 */
#pragma once

#include "Audio/CaptureErrors.h"
#include "Backend/CallSessionService.h"
#include "Core/Cancellation.h"
#include "Core/Logging.h"
#include "Guidance/HelpRequestViewModel.h"
#include "LiveStream/AudioUplink.h"
#include "LiveStream/WebSocketClient.h"
#include "Session/AnalysisRequestViewModel.h"
#include "Session/SessionSeams.h"
#include "Shell/FlowSeams.h"
#include "Shell/RepIdentity.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <memory>
#include <optional>
#include <variant>

namespace tx {

// A booking fails with BookedAppointmentError when the controller has no REST client.
using BookingFailure = std::variant<BookedAppointmentError, CallSessionFailure>;
// Has to give text for either alternative, so a type added to BookingFailure needs a sentence here
// too.
QString describe(const BookingFailure& failure);

// The one live-call session controller: gates, starts and stops a call end
// to end (backend call record, live stream, audio pipeline, uplink), keeps
// the call's connection, capture and auto-end state for the live window,
// sends the call's client actions and signs out. One call at a time: a start
// is refused while a call is active, starting or stopping, and a stop during
// a start abandons it. GUI thread only; every assignment to an observed
// field notifies, equal values included.
class CoachingSessionState : public QObject, public PreFlightFlagHolding {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once at start-up")
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(QString repName READ repName NOTIFY repNameChanged)
    Q_PROPERTY(bool hasEventStream READ hasEventStream NOTIFY eventStreamChanged)
    Q_PROPERTY(QVariant lastError READ lastErrorValue NOTIFY lastErrorChanged)
    Q_PROPERTY(QVariant pendingStartRefusal READ pendingStartRefusalValue NOTIFY pendingStartRefusalChanged)
    Q_PROPERTY(bool hasPassedPreFlight READ hasPassedPreFlight WRITE setHasPassedPreFlight NOTIFY hasPassedPreFlightChanged)
    Q_PROPERTY(bool consentAttestedForNextCall READ consentAttestedForNextCall WRITE setConsentAttestedForNextCall NOTIFY
                   consentAttestedForNextCallChanged)
    Q_PROPERTY(bool showEndOfCallSummary READ showEndOfCallSummary NOTIFY showEndOfCallSummaryChanged)
    Q_PROPERTY(bool customerAudioLost READ customerAudioLost NOTIFY customerAudioLostChanged)
    Q_PROPERTY(bool repAudioLost READ repAudioLost NOTIFY repAudioLostChanged)
    Q_PROPERTY(bool captureRecovering READ captureRecovering NOTIFY captureRecoveringChanged)
    Q_PROPERTY(bool captureFailedPermanently READ captureFailedPermanently NOTIFY captureFailedPermanentlyChanged)
    Q_PROPERTY(bool wsReconnecting READ wsReconnecting NOTIFY wsReconnectingChanged)
    Q_PROPERTY(bool wsConnectionLost READ wsConnectionLost NOTIFY wsConnectionLostChanged)
    Q_PROPERTY(QVariant wsTerminalReason READ wsTerminalReasonValue NOTIFY wsTerminalReasonChanged)
    Q_PROPERTY(QVariant coachingErrorMessage READ coachingErrorMessageValue NOTIFY coachingErrorMessageChanged)
    Q_PROPERTY(QVariant currentCallID READ currentCallIDValue NOTIFY currentCallIDChanged)
    Q_PROPERTY(QVariant lastCompletedCallID READ lastCompletedCallIDValue NOTIFY lastCompletedCallIDChanged)
    Q_PROPERTY(tx::AnalysisRequestViewModel* analysisRequest READ analysisRequest CONSTANT)
    Q_PROPERTY(QVariant callStartedAt READ callStartedAtValue NOTIFY callStartedAtChanged)
    Q_PROPERTY(QVariant activeScriptName READ activeScriptNameValue NOTIFY activeScriptNameChanged)
    Q_PROPERTY(QVariant lastCallDuration READ lastCallDurationValue NOTIFY lastCallDurationChanged)
    Q_PROPERTY(QVariant autoEndWarning READ autoEndWarningValue NOTIFY autoEndWarningChanged)
    Q_PROPERTY(bool callEndedByServer READ callEndedByServer NOTIFY callEndedByServerChanged)
    Q_PROPERTY(bool isStarting READ isStarting NOTIFY isStartingChanged)
    Q_PROPERTY(bool isStopping READ isStopping NOTIFY isStoppingChanged)
    Q_PROPERTY(tx::HelpRequestViewModel* helpRequest READ helpRequest CONSTANT)
    Q_PROPERTY(QVariantList pendingRubricItems READ pendingRubricItemsValue NOTIFY pendingRubricItemsChanged)
    Q_PROPERTY(QStringList pendingPhaseNames READ pendingPhaseNames NOTIFY pendingPhaseNamesChanged)
    Q_PROPERTY(QString pendingScriptLanguage READ pendingScriptLanguage NOTIFY pendingScriptLanguageChanged)
    Q_PROPERTY(QVariant capturePID READ capturePIDValue NOTIFY capturePIDChanged)
    Q_PROPERTY(QVariant captureBundleID READ captureBundleIDValue NOTIFY captureBundleIDChanged)
    Q_PROPERTY(QVariant captureProcessName READ captureProcessNameValue NOTIFY captureProcessNameChanged)
    Q_PROPERTY(QVariant capturePIDs READ capturePIDsValue NOTIFY capturePIDsChanged)
    Q_PROPERTY(QVariant captureAppBundlePath READ captureAppBundlePathValue NOTIFY captureAppBundlePathChanged)
    Q_PROPERTY(QVariant defaultScriptID READ defaultScriptIDValue NOTIFY defaultScriptIDChanged)
    Q_PROPERTY(bool hasAudioPipeline READ hasAudioPipeline NOTIFY pipelineChanged)
    Q_PROPERTY(bool hasAudioUplink READ hasAudioUplink NOTIFY audioUplinkChanged)
    Q_PROPERTY(bool hasWSStateTask READ hasWSStateTask NOTIFY wsStateTaskChanged)
    Q_PROPERTY(QVariant connectionBannerState READ connectionBannerStateValue NOTIFY connectionBannerStateChanged)
    Q_PROPERTY(QVariant captureBannerState READ captureBannerStateValue NOTIFY captureBannerStateChanged)
public:
    // As a number Reconnecting is 0, which JavaScript treats as false, so the absence of a banner
    // is carried by an empty optional and never by a zero. Reordering the values changes the
    // numbers that QML sees through Q_ENUM.
    enum class ConnectionBannerState { Reconnecting, ConnectionLost, Throttled, EngineConflict };
    Q_ENUM(ConnectionBannerState)
    enum class CustomerAudioBannerState { Interrupted, Unavailable };
    Q_ENUM(CustomerAudioBannerState)
    enum class AudioCaptureFailureReason { MicPermissionDenied, Other };
    Q_ENUM(AudioCaptureFailureReason)

    // The backend's refusal of a start, with the sentence shown for it.
    struct StartRefusal {
        // Equality covers the sentence as well as the code: two refusals with the same code but
        // different messages are unequal.
        QString code;
        QString message;
        bool operator==(const StartRefusal&) const = default;
    };

    // The backend's pending automatic end of the call.
    struct AutoEndWarning {
        // The typed form of the backend's string; toWire and autoEndReasonFromWire convert between
        // the two, so a new reason has to be added to both.
        enum class Reason { Idle, MaxDuration };
        Reason reason = Reason::Idle;
        // An absolute time and not a countdown, so the time left can be worked out at any later
        // moment without storing a ticking value. Two warnings for the same reason and the same
        // instant compare equal, however many seconds remained when each one arrived.
        QDateTime endsAt;
        bool operator==(const AutoEndWarning&) const = default;
    };

    // One day: 24 * 60 * 60 = 86,400. It is a qint64 like the secondsRemaining of
    // handleAutoEndWarning, so the two compare without narrowing.
    static constexpr qint64 kMaxAutoEndSeconds = 86'400;

    // The services are shared, so the controller keeps them alive together with their other
    // holders. dumpDirectory and interventionTimeout have no field in this class and are available
    // only while the constructor runs. The defaulted seams let a caller replace them without
    // changing the other arguments.
    CoachingSessionState(bool isActive, QString repName, std::shared_ptr<CallSessionService> callSessionService,
                         std::shared_ptr<WebSocketClient> wsClient, std::optional<QUuid> defaultScriptID,
                         std::optional<QString> dumpDirectory, double interventionTimeout,
                         RepIdentityProvider repIdentityProvider, CoachingSessionSeams seams = {}, QObject* parent = nullptr);
    // A destructor cannot co_await, so it cannot wait for the asynchronous stop of a call. A
    // caller that needs the call ended in order has to await onStop or signOut before letting this
    // object go.
    ~CoachingSessionState() override;

    // Static, as are the other conversions here: they depend on their argument alone and can be
    // called without a controller.
    static QString userFacingErrorMessage(const CallSessionFailure& error);
    static QString userFacingErrorMessage(const WSClientError& error);
    // Either part of the name may be missing, and so may the result, so a caller needs a fallback
    // for a representative without a usable name.
    static std::optional<QString> repDisplayName(const std::optional<QString>& firstName, const std::optional<QString>& lastName);
    static QString toWire(AutoEndWarning::Reason reason);
    // The optional leaves room for a string that matches no Reason. toWire needs none, because its
    // input is already one of the enum's values.
    static std::optional<AutoEndWarning::Reason> autoEndReasonFromWire(const QString& raw);

    // Observed fields.
    bool isActive() const { return m_isActive; }
    QString repName() const { return m_repName; }
    // A reference to the field itself, so it shows a later replacement or reset. Code that holds
    // it across a co_await must check again that the optional has a value before using it.
    const std::optional<AsyncQueue<WSInboundEvent>>& eventStream() const { return m_eventStream; }
    bool hasEventStream() const { return m_eventStream.has_value(); }
    std::optional<QString> lastError() const { return m_lastError; }
    std::optional<StartRefusal> pendingStartRefusal() const { return m_pendingStartRefusal; }
    // Public, unlike the setter for lastError, so code outside the controller can put up a refusal
    // or clear it by passing an empty optional.
    void setPendingStartRefusal(std::optional<StartRefusal> refusal);
    bool hasPassedPreFlight() const override { return m_hasPassedPreFlight; }
    // Overrides the setter of PreFlightFlagHolding, so code that knows only that interface can
    // change the flag, and QML reaches the same setter by writing the property.
    void setHasPassedPreFlight(bool passed) override;
    bool consentAttestedForNextCall() const { return m_consentAttestedForNextCall; }
    // This and setHasPassedPreFlight are the only setters QML can reach, through the WRITE part of
    // their properties. The other public setters are for C++ callers, and QML sees those fields as
    // read-only.
    void setConsentAttestedForNextCall(bool attested);
    bool showEndOfCallSummary() const { return m_showEndOfCallSummary; }
    bool customerAudioLost() const { return m_customerAudioLost; }
    bool repAudioLost() const { return m_repAudioLost; }
    bool captureRecovering() const { return m_captureRecovering; }
    bool captureFailedPermanently() const { return m_captureFailedPermanently; }
    bool wsReconnecting() const { return m_wsReconnecting; }
    bool wsConnectionLost() const { return m_wsConnectionLost; }
    std::optional<WSClientError> wsTerminalReason() const { return m_wsTerminalReason; }
    std::optional<QString> coachingErrorMessage() const { return m_coachingErrorMessage; }
    void setCoachingErrorMessage(std::optional<QString> message);
    std::optional<QString> currentCallID() const { return m_currentCallID; }
    std::optional<QString> lastCompletedCallID() const { return m_lastCompletedCallID; }
    // Null when there is no REST client, so callers must check. The property is declared CONSTANT,
    // so QML does not look for a new pointer later and the field must not change once QML can see
    // it.
    AnalysisRequestViewModel* analysisRequest() const { return m_analysisRequest; }
    // Has neither a property nor a signal, so a change is not announced. A reader that keeps a
    // copy has to compare it with a fresh read to learn whether it is still current.
    QUuid summaryGeneration() const { return m_summaryGeneration; }
    std::optional<QDateTime> callStartedAt() const { return m_callStartedAt; }
    std::optional<QString> activeScriptName() const { return m_activeScriptName; }
    void setActiveScriptName(std::optional<QString> name);
    std::optional<double> lastCallDuration() const { return m_lastCallDuration; }
    std::optional<AutoEndWarning> autoEndWarning() const { return m_autoEndWarning; }
    void setAutoEndWarning(std::optional<AutoEndWarning> warning);
    bool callEndedByServer() const { return m_callEndedByServer; }
    bool isStarting() const { return m_isStarting; }
    bool isStopping() const { return m_isStopping; }
    // Exposed as CONSTANT like analysisRequest: replacing the object later would leave QML
    // bindings on the old pointer.
    HelpRequestViewModel* helpRequest() const { return m_helpRequest; }
    QList<DiscoveryRubricEntry> pendingRubricItems() const { return m_pendingRubricItems; }
    QStringList pendingPhaseNames() const { return m_pendingPhaseNames; }
    QString pendingScriptLanguage() const { return m_pendingScriptLanguage; }
    std::optional<qint32> capturePID() const { return m_capturePID; }
    void setCapturePID(std::optional<qint32> pid);
    std::optional<QString> captureBundleID() const { return m_captureBundleID; }
    void setCaptureBundleID(std::optional<QString> bundleID);
    std::optional<QString> captureProcessName() const { return m_captureProcessName; }
    void setCaptureProcessName(std::optional<QString> name);
    // An empty optional and an empty list are different values here, so test has_value() before
    // looking at the size.
    std::optional<QList<qint32>> capturePIDs() const { return m_capturePIDs; }
    void setCapturePIDs(std::optional<QList<qint32>> pids);
    std::optional<QString> captureAppBundlePath() const { return m_captureAppBundlePath; }
    void setCaptureAppBundlePath(std::optional<QString> path);
    std::optional<QUuid> defaultScriptID() const { return m_defaultScriptID; }
    void setDefaultScriptID(std::optional<QUuid> scriptID);
    bool hasAudioPipeline() const { return m_pipeline != nullptr; }
    // Returns a reference to the field, which can be reassigned. Copy the shared_ptr to keep the
    // uplink alive across a suspension; holding the reference alone does not do that.
    const std::shared_ptr<AudioUplink>& audioUplink() const { return m_audioUplink; }
    bool hasAudioUplink() const { return m_audioUplink != nullptr; }
    // The connection watcher is represented by its cancel token, so having a token is what counts
    // as having a task.
    bool hasWSStateTask() const { return m_wsStateTask.has_value(); }

    // Derived banner states.
    std::optional<ConnectionBannerState> connectionBannerState() const;
    // The capture flags are separate bools and several can be true together, while a banner shows
    // one state, so this is the place where they are reduced to a single value or to none.
    std::optional<CustomerAudioBannerState> captureBannerState() const;

    // Call start, stop, end of call and sign-out.
    QCoro::Task<> onStart();
    QCoro::Task<> onStop();
    QCoro::Task<> endCallAndShowSummary();
    QCoro::Task<> signOut();
    Q_INVOKABLE void dismissSummary();
    // The same for the window, which does not wait.
    Q_INVOKABLE void requestStart();
    Q_INVOKABLE void requestEndCall();
    Q_INVOKABLE void requestSignOut();

    // Connection and capture state.
    void applyWSConnectionState(const WSConnectionState& state);
    // Takes the condition as a bool, so the same entry point reports both that the starvation has
    // begun and that it is over.
    void handleBackendAudioStarvation(bool starved);

    // Auto-end warnings, server end and client actions.
    void handleAutoEndWarning(const QString& reason, qint64 secondsRemaining, const QDateTime& now);
    void markCallEndedByServer();
    // The reason is taken by value because this is a coroutine: a reference could dangle once the
    // body suspends and the caller's string is gone, while a copy lives in the coroutine frame.
    // The other coroutines here that take data follow the same rule.
    QCoro::Task<> handleCallEndedByServer(QString reason);
    Q_INVOKABLE void acknowledgeAutoEndWarning();
    Q_INVOKABLE void keepCallGoing();
    Q_INVOKABLE void requestHelp();

    // Booking passthroughs for the end-of-call screen.
    QCoro::Task<tl::expected<BookedAppointmentDTO, BookingFailure>> confirmAppointment(CreateBookedAppointmentRequest request);
    // An empty result carries no cause, unlike confirmAppointment, so a caller cannot tell from it
    // why there is nothing to show. The same holds for fetchCalcomConnection.
    QCoro::Task<std::optional<ProposedAppointmentResponseDTO>> fetchProposedAppointment();
    QCoro::Task<std::optional<CalcomConnectionStatus>> fetchCalcomConnection();

    const CoachingSessionSeams& seams() const { return m_seams; }
    // The call's network objects share the live-stream client's executor
    // thread: its uplink, and the root view's event router. None without a client.
    std::shared_ptr<ExecutorThread> liveCallThread() const;

signals:
    // These signals mean that a field was assigned, not that it differs. A slot that must act only
    // on a real change has to compare the value with the one it saw last.
    void isActiveChanged();
    void repNameChanged();
    // Serves hasEventStream, so it can fire while that bool stays true, for example when one
    // stream replaces another. pipelineChanged, audioUplinkChanged and wsStateTaskChanged stand in
    // the same relation to their has properties.
    void eventStreamChanged();
    void lastErrorChanged();
    void pendingStartRefusalChanged();
    void hasPassedPreFlightChanged();
    void consentAttestedForNextCallChanged();
    void showEndOfCallSummaryChanged();
    void customerAudioLostChanged();
    void repAudioLostChanged();
    void captureRecoveringChanged();
    void captureFailedPermanentlyChanged();
    void wsReconnectingChanged();
    void wsConnectionLostChanged();
    void wsTerminalReasonChanged();
    void coachingErrorMessageChanged();
    void currentCallIDChanged();
    void lastCompletedCallIDChanged();
    void callStartedAtChanged();
    void activeScriptNameChanged();
    void lastCallDurationChanged();
    void autoEndWarningChanged();
    void callEndedByServerChanged();
    void isStartingChanged();
    void isStoppingChanged();
    void pendingRubricItemsChanged();
    void pendingPhaseNamesChanged();
    void pendingScriptLanguageChanged();
    void capturePIDChanged();
    void captureBundleIDChanged();
    void captureProcessNameChanged();
    void capturePIDsChanged();
    void captureAppBundlePathChanged();
    void defaultScriptIDChanged();
    void pipelineChanged();
    void audioUplinkChanged();
    void wsStateTaskChanged();
    // The banner state is computed and has no setter, so whatever changes one of its inputs has to
    // emit this too, or a QML binding keeps showing the old banner. captureBannerStateChanged
    // follows the same rule.
    void connectionBannerStateChanged();
    void captureBannerStateChanged();

private:
    // Tells stop() who is asking. A stop from outside during a start abandons that start, whereas
    // FailedStart marks the start's own failure path, which must not wait for the start to finish,
    // since it would be waiting for itself.
    enum class StopCaller { Anyone, FailedStart };

    QCoro::Task<> runStart();
    QCoro::Task<> startAudio();
    QCoro::Task<> stop(StopCaller caller);
    // Takes a flag together with the signal that announces it, for example m_isStopping with
    // isStoppingChanged. The pair must match, or the waiter is never woken by the change it needs.
    // The flag has to be read again after each signal, because a signal is also sent when the
    // value stays the same.
    QCoro::Task<> waitWhile(bool CoachingSessionState::*flag, void (CoachingSessionState::*changed)());
    // An empty result means nothing stands in the way of a start; otherwise the string says why it
    // is refused. It is const and not a coroutine, so nothing else on the GUI thread can run
    // between its checks.
    std::optional<QString> startGateRefusal() const;
    // Takes the shared_ptr by value, so the subscription can hold its own share of the client for
    // as long as it listens.
    void subscribeToWSConnectionState(std::shared_ptr<WebSocketClient> client);
    void wireCaptureCallbacks(AudioPipeline& pipeline);
    QCoro::Task<> failStartDueToAudio(AudioCaptureError error);
    // The ID is passed by value, so the record being ended stays the same even if m_currentCallID
    // is cleared or replaced while the request is under way.
    QCoro::Task<> endCallRecord(QString callID);
    std::shared_ptr<AudioUplink> makeUplink();

    // T is deduced from both the field and the value, so the two types must match exactly: for
    // m_lastError pass a std::optional<QString>, since a plain QString or std::nullopt does not
    // compile. The field must be written before the signal goes out, because directly connected
    // slots run at once and read the getter.
    template <typename T>
    void assign(T& field, T value, void (CoachingSessionState::*changed)());
    void setIsActive(bool active);
    void setRepName(QString name);
    void setEventStream(std::optional<AsyncQueue<WSInboundEvent>> stream);
    void setLastError(std::optional<QString> text);
    void setShowEndOfCallSummary(bool shown);
    void setCustomerAudioLost(bool lost);
    void setRepAudioLost(bool lost);
    void setCaptureRecovering(bool recovering);
    void setCaptureFailedPermanently(bool failed);
    void setWSReconnecting(bool reconnecting);
    void setWSConnectionLost(bool lost);
    void setWSTerminalReason(std::optional<WSClientError> reason);
    void setCurrentCallID(std::optional<QString> callID);
    void setLastCompletedCallID(std::optional<QString> callID);
    void setCallStartedAt(std::optional<QDateTime> at);
    void setLastCallDuration(std::optional<double> seconds);
    void setCallEndedByServer(bool ended);
    void setIsStarting(bool starting);
    void setIsStopping(bool stopping);
    void setPendingRubricItems(QList<DiscoveryRubricEntry> items);
    void setPendingPhaseNames(QStringList names);
    void setPendingScriptLanguage(QString language);
    void setPipeline(std::shared_ptr<AudioPipeline> pipeline);
    void setAudioUplink(std::shared_ptr<AudioUplink> uplink);
    void setWSStateTask(std::optional<CancelToken> task);

    // QML has no type for std::optional, so these getters wrap the optional and structured fields
    // in a QVariant for the properties. C++ callers use the typed getters above instead.
    QVariant lastErrorValue() const;
    QVariant pendingStartRefusalValue() const;
    QVariant wsTerminalReasonValue() const;
    QVariant coachingErrorMessageValue() const;
    QVariant currentCallIDValue() const;
    QVariant lastCompletedCallIDValue() const;
    QVariant callStartedAtValue() const;
    QVariant activeScriptNameValue() const;
    QVariant lastCallDurationValue() const;
    QVariant autoEndWarningValue() const;
    QVariantList pendingRubricItemsValue() const;
    QVariant capturePIDValue() const;
    QVariant captureBundleIDValue() const;
    QVariant captureProcessNameValue() const;
    QVariant capturePIDsValue() const;
    QVariant captureAppBundlePathValue() const;
    QVariant defaultScriptIDValue() const;
    QVariant connectionBannerStateValue() const;
    QVariant captureBannerStateValue() const;

    // Observed, in the order of the controller's table.
    bool m_isActive;
    QString m_repName;
    std::optional<AsyncQueue<WSInboundEvent>> m_eventStream;
    std::optional<QString> m_lastError;
    std::optional<StartRefusal> m_pendingStartRefusal;
    bool m_hasPassedPreFlight = false;
    bool m_consentAttestedForNextCall = false;
    bool m_showEndOfCallSummary = false;
    bool m_customerAudioLost = false;
    bool m_repAudioLost = false;
    bool m_captureRecovering = false;
    bool m_captureFailedPermanently = false;
    // Nothing in the types stops this and m_wsConnectionLost from both being true.
    // connectionBannerState() settles which of them is shown.
    bool m_wsReconnecting = false;
    bool m_wsConnectionLost = false;
    std::optional<WSClientError> m_wsTerminalReason;
    std::optional<QString> m_coachingErrorMessage;
    std::optional<QString> m_currentCallID;
    std::optional<QString> m_lastCompletedCallID;
    AnalysisRequestViewModel* m_analysisRequest = nullptr;  // a child; none without a REST client
    // Starts as a fresh random ID, so it differs from a null QUuid from the beginning. Only
    // equality with an earlier copy carries meaning; the values have no order.
    QUuid m_summaryGeneration = QUuid::createUuid();
    std::optional<QDateTime> m_callStartedAt;
    std::optional<QString> m_activeScriptName;
    std::optional<double> m_lastCallDuration;
    std::optional<AutoEndWarning> m_autoEndWarning;
    bool m_callEndedByServer = false;
    bool m_isStopping = false;
    // QObject deletes its children in its own destructor, which runs after the fields of this
    // class are gone. Unless it is deleted earlier, this object outlives them and must not reach
    // back into the controller from its destructor.
    HelpRequestViewModel* m_helpRequest = nullptr;  // a child
    QList<DiscoveryRubricEntry> m_pendingRubricItems;
    QStringList m_pendingPhaseNames;
    QString m_pendingScriptLanguage = QStringLiteral("en");
    std::optional<qint32> m_capturePID;
    std::optional<QString> m_captureBundleID;
    std::optional<QString> m_captureProcessName;
    std::optional<QList<qint32>> m_capturePIDs;
    std::optional<QString> m_captureAppBundlePath;
    Logger m_logger{"coaching-session"};
    std::shared_ptr<CallSessionService> m_callSessionService;
    std::shared_ptr<WebSocketClient> m_wsClient;
    std::optional<QUuid> m_defaultScriptID;
    std::shared_ptr<AudioPipeline> m_pipeline;
    std::shared_ptr<AudioUplink> m_audioUplink;
    std::optional<CancelToken> m_wsStateTask;
    RepIdentityProvider m_repIdentityProvider;

    // One call at a time.
    bool m_isStarting = false;
    // Running on one thread does not make a start atomic: at each suspension the GUI thread can
    // handle a stop. The start learns of it only by reading this flag after it resumes, so a new
    // co_await in the start path needs a check behind it.
    bool m_startAbandoned = false;
    // Complements the flag above: the flag is noticed only when the start reads it, while a token
    // can be handed to the work being awaited.
    CancelToken m_startCancel;

    CoachingSessionSeams m_seams;
};

using ConnectionBannerState = CoachingSessionState::ConnectionBannerState;
using CustomerAudioBannerState = CoachingSessionState::CustomerAudioBannerState;
using AudioCaptureFailureReason = CoachingSessionState::AudioCaptureFailureReason;

// Separate from the BookingFailure overload; the argument's type selects between them. A new
// AudioCaptureFailureReason value needs its text here.
QString describe(AudioCaptureFailureReason reason);

}  // namespace tx
