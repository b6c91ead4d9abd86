/*
 * Runs a coached call from start to summary: it creates the call record at the backend, connects
 * the WebSocket client, starts capture and feeds its frames to the uplink. A stop undoes this in
 * the order uplink, pipeline, record, connection. The steps are coroutines sharing member flags,
 * so code that still needs the object after a wait first checks that it exists. A stop that meets
 * a running start marks it abandoned, waits for it to settle and cleans up what it stored. State
 * changes go through setters that emit a signal.
 */
#include "Session/CoachingSessionState.h"

#include "Audio/CaptureTarget.h"
#include "Core/SerialExecutor.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QPointer>
#include <QVariantMap>

#include <algorithm>

namespace tx {
namespace {

// Both are in nanoseconds, 5 s and 2 s, and makeUplink hands them to the uplink.
constexpr std::uint64_t kHeartbeatIntervalNanos = 5'000'000'000ULL;
constexpr std::uint64_t kAutoResumeDelayNanos = 2'000'000'000ULL;

template <typename T>
QVariant optionalValue(const std::optional<T>& value) {
    // An empty optional becomes an invalid QVariant, which QML sees as undefined, so a binding can
    // tell "not set" from a real zero or empty text.
    return value ? QVariant::fromValue(*value) : QVariant();
}

QString statusSentence(int status) {
    // 401 and 403 point the user to the sign-in and seat. Another status, say 500, gives "Backend
    // error (500). Try again in a moment."
    if (status == 401 || status == 403)
        return QStringLiteral("Backend rejected the call request (%1). Check your sign-in + seat.").arg(status);
    return QStringLiteral("Backend error (%1). Try again in a moment.").arg(status);
}

// The case and its payload, for log lines.
QString caseText(const WSClientError& error) {
    using Kind = WSClientError::Kind;
    switch (error.kind) {
        case Kind::Disconnected:
            return error.closeCode ? QStringLiteral("disconnected(closeCode: %1)").arg(*error.closeCode)
                                   : QStringLiteral("disconnected(closeCode: nil)");
        case Kind::ConnectionFailed: return QStringLiteral("connectionFailed(%1)").arg(error.message);
        case Kind::Unauthorized: return QStringLiteral("unauthorized");
        case Kind::Throttled: return QStringLiteral("throttled");
        case Kind::EngineConflict: return QStringLiteral("engineConflict");
        case Kind::Replaced: return QStringLiteral("replaced");
        case Kind::InvalidURL: break;
    }
    // InvalidURL leaves the switch by break and ends here, which also gives the function a return
    // value for a kind outside the enum.
    return QStringLiteral("invalidURL");
}

// The general text for failures without wording of their own. It sends the reader to the logs
// because runStart writes the detailed cause there.
const QString kCouldNotStart = QStringLiteral("Couldn't start the call. See logs.");

// Free coroutines: their arguments live in the coroutine frame, so the
// operations that wrap them may be copied or dropped while they run.
QCoro::Task<tl::expected<AnalysisRequestResult, CallSessionFailure>> requestAnalysis(std::shared_ptr<CallSessionService> service,
                                                                                     QUuid callID, QUuid requestID,
                                                                                     CancelToken cancel) {
    // The shared pointer in this frame keeps the service alive until the answer is in, even if the
    // controller has gone by then.
    auto requesting = service->requestAnalysis(callID, requestID, std::move(cancel));
    co_return co_await requesting;
}

QCoro::Task<bool> sendHelpRequest(std::shared_ptr<WebSocketClient> client) {
    auto sending = client->sendClientEvent(QStringLiteral("help_request"), JSONPayload{});
    const auto sent = co_await sending;
    // The error is reduced to false here, so the help model learns whether the event was sent but
    // not why it failed.
    co_return sent.has_value();
}

// Runs `work` on the GUI thread while the controller exists; callable from any thread.
std::function<void()> onGuiThread(QPointer<CoachingSessionState> controller, std::function<void(CoachingSessionState&)> work) {
    return [controller, work = std::move(work)] {
        // The application object is the context, so the queued call runs on its thread, whichever
        // thread the callback came from.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [controller, work] {
                // Tested when the queued call is delivered, because the controller may be
                // destroyed between the callback and that moment.
                if (controller) work(*controller);
            },
            Qt::QueuedConnection);
    };
}

}  // namespace

QString describe(const BookingFailure& failure) {
    // A booking error reads as serviceUnavailable whatever its value. std::get below then relies
    // on the variant holding a CallSessionFailure.
    if (std::holds_alternative<BookedAppointmentError>(failure)) return QStringLiteral("serviceUnavailable");
    return describe(std::get<CallSessionFailure>(failure));
}

QString describe(AudioCaptureFailureReason reason) {
    return reason == AudioCaptureFailureReason::MicPermissionDenied ? QStringLiteral("micPermissionDenied")
                                                                    : QStringLiteral("other");
}

CoachingSessionState::CoachingSessionState(bool isActive, QString repName, std::shared_ptr<CallSessionService> callSessionService,
                                           std::shared_ptr<WebSocketClient> wsClient, std::optional<QUuid> defaultScriptID,
                                           std::optional<QString> /*dumpDirectory: the uplink never dumps*/,
                                           double interventionTimeout, RepIdentityProvider repIdentityProvider,
                                           CoachingSessionSeams seams, QObject* parent)
    : QObject(parent),
      m_isActive(isActive),
      m_repName(std::move(repName)),
      m_callSessionService(std::move(callSessionService)),
      m_wsClient(std::move(wsClient)),
      m_defaultScriptID(defaultScriptID),
      m_repIdentityProvider(std::move(repIdentityProvider)),
      m_seams(std::move(seams)) {
    // Without a service there is no analysis model, so code that uses m_analysisRequest checks it
    // for null first. The request captures the service and not this object, so a send already
    // under way does not depend on the controller.
    if (m_callSessionService)
        m_analysisRequest = new AnalysisRequestViewModel(
            [service = m_callSessionService](QUuid callID, QUuid requestID, CancelToken cancel) {
                return requestAnalysis(service, callID, requestID, std::move(cancel));
            },
            this);
    // Made with or without a service, which is why runStart and stop use it without a null check.
    // Like the analysis model it is a child of this object and is deleted with it.
    m_helpRequest = new HelpRequestViewModel(interventionTimeout, m_seams.uptime, m_seams.sleep, this);
}

CoachingSessionState::~CoachingSessionState() = default;

// ---------------------------------------------------------------- texts

QString CoachingSessionState::userFacingErrorMessage(const CallSessionFailure& failure) {
    const auto* error = std::get_if<CallSessionServiceError>(&failure);
    // A failure that is not a service error has no wording for the user and gets the general text.
    if (!error) return kCouldNotStart;
    using Kind = CallSessionServiceError::Kind;
    switch (error->kind) {
        case Kind::Backend:
            // The two codes with advice of their own are tested before the status. A
            // consent_required answer sent with status 403 thus gives the consent text, not the
            // sign-in one; an unknown code falls through to the status sentence.
            if (error->code == QLatin1StringView("script_not_coachable"))
                return error->detail + QStringLiteral(" Ask your manager to finish it in the dashboard, or pick another script.");
            if (error->code == QLatin1StringView("consent_required"))
                return QStringLiteral(
                    "Recording consent isn't set up for this organization yet. Ask your account owner "
                    "to set it in the Talvoranex dashboard under Settings.");
            return statusSentence(error->status);
        case Kind::Http: return statusSentence(error->status);
        case Kind::DecodeFailed: return QStringLiteral("Couldn't read the backend response.");
        case Kind::InvalidWSURL: return QStringLiteral("Backend returned an unexpected WebSocket URL.");
        case Kind::MissingClerkJWT: return QStringLiteral("Sign in required. Please sign in to continue.");
    }
    return kCouldNotStart;
}

// The kind of connection failure is not shown to the user; runStart logs it through caseText.
QString CoachingSessionState::userFacingErrorMessage(const WSClientError&) { return kCouldNotStart; }

std::optional<QString> CoachingSessionState::repDisplayName(const std::optional<QString>& firstName,
                                                            const std::optional<QString>& lastName) {
    return tx::repDisplayName(firstName, lastName);
}

QString CoachingSessionState::toWire(AutoEndWarning::Reason reason) {
    return reason == AutoEndWarning::Reason::MaxDuration ? QStringLiteral("max_duration") : QStringLiteral("idle");
}

// The reverse of toWire for its two reasons. An unknown string gives nullopt, so the caller has to
// choose what to do with it.
std::optional<CoachingSessionState::AutoEndWarning::Reason> CoachingSessionState::autoEndReasonFromWire(const QString& raw) {
    if (raw == QLatin1StringView("idle")) return AutoEndWarning::Reason::Idle;
    if (raw == QLatin1StringView("max_duration")) return AutoEndWarning::Reason::MaxDuration;
    return std::nullopt;
}

// ---------------------------------------------------------------- start

void CoachingSessionState::requestStart() { startDetached(onStart()); }
// Like requestStart, these let a caller that cannot co_await begin the work. They return without
// an outcome; it shows through the properties and their signals.
void CoachingSessionState::requestEndCall() { startDetached(endCallAndShowSummary()); }
void CoachingSessionState::requestSignOut() { startDetached(signOut()); }

QCoro::Task<> CoachingSessionState::onStart() {
    // Two starts cannot overlap: isStarting goes up below before the first wait, so a second call
    // on this thread is turned away here.
    if (m_isActive || m_isStarting || m_isStopping) co_return;
    QPointer<CoachingSessionState> self(this);
    // The flag and the token are renewed before isStarting goes up. An earlier stop may have left
    // the flag set and the old token cancelled, and a stop that sees this start running must reach
    // the new token.
    m_startAbandoned = false;
    m_startCancel = CancelToken();
    setIsStarting(true);
    auto starting = runStart();
    co_await starting;
    // Lowering the flag is what releases a stop waiting in waitWhile, so it comes after everything
    // runStart does, including the teardown after an audio failure.
    if (self) setIsStarting(false);
}

std::optional<QString> CoachingSessionState::startGateRefusal() const {
    // Without a service the gates do not apply. With one, the pre-flight check is reported first
    // when both conditions are missing.
    if (!m_callSessionService) return std::nullopt;
    if (!m_hasPassedPreFlight) return QStringLiteral("Complete the pre-flight check before starting a call.");
    if (!m_consentAttestedForNextCall)
        return QStringLiteral("Go back Home and confirm you'll announce that the call is recorded, then start it.");
    return std::nullopt;
}

QCoro::Task<> CoachingSessionState::runStart() {
    // Closes the last summary and drops its analysis request. The new summary generation also
    // keeps an end-of-call flow still in flight from opening its summary over this call.
    dismissSummary();
    setLastError(std::nullopt);
    setPendingStartRefusal(std::nullopt);
    // These three are the defaults the call runs with if it has no script or the script's context
    // cannot be fetched: no rubric items, no phase names and "en".
    setPendingRubricItems({});
    setPendingPhaseNames({});
    setPendingScriptLanguage(QStringLiteral("en"));
    m_helpRequest->resetForNewCall();
    setLastCallDuration(std::nullopt);
    setWSReconnecting(false);
    setWSConnectionLost(false);
    setWSTerminalReason(std::nullopt);

    // The gate comes after the clears above, so a refused start still closes the old summary, and
    // the refusal is the one error left showing. The refusal leaves isActive down.
    if (auto refusal = startGateRefusal()) {
        setLastError(refusal);
        co_return;
    }
    // With the service or the client missing, the session goes active on its own, with no call
    // record, connection or audio.
    if (!m_callSessionService || !m_wsClient) {
        setIsActive(true);
        setCallStartedAt(m_seams.now());
        co_return;
    }

    QPointer<CoachingSessionState> self(this);
    // Copies taken before the first wait: the frame keeps the service and client alive, and the
    // script used for creation and for the context fetch is the same even if the default changes
    // meanwhile.
    const auto service = m_callSessionService;
    const auto client = m_wsClient;
    const CancelToken cancel = m_startCancel;
    const std::optional<QUuid> scriptID = m_defaultScriptID;

    auto creating = service->startCall(scriptID, m_consentAttestedForNextCall, cancel);
    const auto created = co_await creating;
    if (!self) co_return;
    // Checked before the error branch, so a creation that failed because the stop cancelled the
    // token shows no error to the user.
    if (m_startAbandoned) {
        // The waiting stop ends the record.
        if (created) setCurrentCallID(created->callID);
        co_return;
    }
    if (!created) {
        std::optional<StartRefusal> refusal;
        const QString text = userFacingErrorMessage(created.error());
        // A refusal needs a backend code. Other kinds, such as an HTTP or decode failure, leave it
        // empty and show just the text.
        if (const auto* error = std::get_if<CallSessionServiceError>(&created.error());
            error && error->kind == CallSessionServiceError::Kind::Backend)
            refusal = StartRefusal{error->code, text};
        m_logger.error(QStringLiteral("Start Call failed: %1").arg(Log::priv(describe(created.error()))));
        setLastError(text);
        if (refusal) setPendingStartRefusal(refusal);
        co_return;
    }

    // One attestation covers one created call. It is used up after creation succeeds, so a start
    // that failed above can be tried again without a new confirmation.
    setConsentAttestedForNextCall(false);
    // Stored before the next wait, so a stop that comes in during the script fetch or the connect
    // finds the record it has to end.
    setCurrentCallID(created->callID);
    if (m_repIdentityProvider)
        if (const auto name = m_repIdentityProvider().resolvedName()) setRepName(*name);
    m_logger.info(
        QStringLiteral("Call created: %1 script=%2")
            .arg(created->callID, scriptID ? scriptID->toString(QUuid::WithoutBraces).toUpper() : QStringLiteral("<none>")));

    if (scriptID) {
        auto fetching = service->fetchScriptRuntimeContext(*scriptID, cancel);
        const auto context = co_await fetching;
        // Nothing to undo on this path: the call ID is already stored, and the waiting stop ends
        // the record with it.
        if (!self || m_startAbandoned) co_return;
        if (context) {
            setPendingRubricItems(context->rubricItems);
            setPendingPhaseNames(context->phaseNames);
            setPendingScriptLanguage(context->language);
            m_logger.info(QStringLiteral("Script runtime context loaded: rubric_items=%1 phases=%2")
                              .arg(context->rubricItems.size())
                              .arg(context->phaseNames.size()));
        } else {
            // Not fatal. The start goes on with the empty lists and the "en" set at the top of
            // this method.
            m_logger.error(QStringLiteral("Script runtime context fetch failed: %1 — falling back to defaults")
                               .arg(Log::priv(describe(context.error()))));
        }
    }

    auto connecting = client->connect(created->callID, created->sessionToken);
    auto stream = co_await connecting;
    if (!self || m_startAbandoned) co_return;  // the waiting stop disconnects the client
    if (!stream) {
        // The backend made a record nobody will use: end it now.
        m_logger.error(QStringLiteral("Start Call failed: %1").arg(Log::priv(caseText(stream.error()))));
        setLastError(userFacingErrorMessage(stream.error()));
        // Cleared before the wait below, so a stop that comes in while the record is being ended
        // finds no call ID and does not end the same record a second time.
        setCurrentCallID(std::nullopt);
        auto ending = endCallRecord(created->callID);
        co_await ending;
        co_return;
    }

    // The stream is in place before isActive goes up, so a handler of isActiveChanged can already
    // read from it.
    setEventStream(*stream);
    setIsActive(true);
    setCallStartedAt(m_seams.now());
    subscribeToWSConnectionState(client);

    // Without capture the start is complete here, with a live connection and no audio. Otherwise
    // isStarting stays up through startAudio, although the call is already active.
    if (!m_seams.canCaptureCallAudio) co_return;
    auto audio = startAudio();
    co_await audio;
}

QCoro::Task<> CoachingSessionState::startAudio() {
    QPointer<CoachingSessionState> self(this);
    const std::shared_ptr<AudioPipeline> pipeline = m_seams.makePipeline();
    std::optional<QList<qint32>> processIDs = m_capturePIDs;
    // The list wins over the single PID. With no list and m_capturePID 4321 the result is {4321};
    // with neither, processIDs stays empty and the pipeline starts with the microphone alone.
    if (!processIDs && m_capturePID) processIDs = QList<qint32>{*m_capturePID};

    // Wired before start, so a loss of audio while the pipeline is coming up is reported too.
    wireCaptureCallbacks(*pipeline);
    // The first process ID serves as the target's main one, so the list must have an entry. An
    // empty list sets no target but is still passed to start.
    if (processIDs && !processIDs->isEmpty())
        pipeline->setCaptureTarget(
            CaptureTarget(processIDs->first(), *processIDs, m_captureBundleID, m_captureProcessName, m_captureAppBundlePath));
    auto starting = pipeline->start(processIDs);
    auto frames = co_await starting;
    if (!self || m_startAbandoned) {
        // A stop came in meanwhile: this pipeline was never stored.
        if (frames) {
            auto stopping = pipeline->stop();
            co_await stopping;
        }
        co_return;
    }
    if (!frames) {
        // The call is already active and connected at this point, so a failure here needs a full
        // stop and not just a message.
        auto failing = failStartDueToAudio(frames.error());
        co_await failing;
        co_return;
    }
    // Nothing waits between storing the pipeline and storing the uplink, so a stop released after
    // this start finds both and can take them down in order.
    setPipeline(pipeline);
    m_logger.info(QStringLiteral("Audio pipeline started for live call (%1)")
                      .arg(processIDs ? QStringLiteral("pids=") + formatProcessIDs(*processIDs) : QStringLiteral("mic-only")));

    const std::shared_ptr<AudioUplink> uplink = makeUplink();
    uplink->start(*frames);
    setAudioUplink(uplink);
    m_logger.info(QStringLiteral("Audio uplink started — emitting audio.chunk events"));
}

std::shared_ptr<AudioUplink> CoachingSessionState::makeUplink() {
    // The uplink sends through the client, on the client's thread: the client lives at least as long.
    const std::shared_ptr<WebSocketClient> client = m_wsClient;
    // Needs a client, which runStart has checked before it comes to audio. The deleter's capture
    // is what holds the client: that reference outlasts the delete, so the uplink can still use
    // the client in its destructor.
    return std::shared_ptr<AudioUplink>(new AudioUplink(*client, kHeartbeatIntervalNanos, kAutoResumeDelayNanos, std::nullopt,
                                                        m_seams.now, m_seams.sleep, client->executorThread()),
                                        [client](AudioUplink* uplink) { delete uplink; });
}

std::shared_ptr<ExecutorThread> CoachingSessionState::liveCallThread() const {
    return m_wsClient ? m_wsClient->executorThread() : nullptr;
}

void CoachingSessionState::subscribeToWSConnectionState(std::shared_ptr<WebSocketClient> client) {
    // The earlier follower is ended first, so two of them do not apply states to the same flags.
    if (m_wsStateTask) m_wsStateTask->cancel();
    const CancelToken token;
    const AsyncQueue<WSConnectionState> states = client->stateStream();
    // Cancelling ends the wait for the next state at once.
    token.onCancel([states] { states.finish(); });
    // The lambda captures nothing on purpose. Captures live in the lambda object, which is gone
    // when this function returns, while parameters are copied into the coroutine frame and last as
    // long as the loop.
    auto follow = [](QPointer<CoachingSessionState> self, std::shared_ptr<WebSocketClient> /*held*/,
                     AsyncQueue<WSConnectionState> states, CancelToken token) -> QCoro::Task<> {
        for (;;) {
            const std::optional<WSConnectionState> state = co_await states.next();
            // An empty result means the stream has finished. The token is checked as well, so a
            // state that was already handed over when the cancel came is not applied.
            if (!state || token.isCancelled()) co_return;
            if (self) self->applyWSConnectionState(*state);
        }
    };
    startDetached(follow(this, std::move(client), states, token));
    setWSStateTask(token);
}

// ---------------------------------------------------------------- stop

QCoro::Task<> CoachingSessionState::onStop() {
    // As an ordinary caller this waits for a running start to settle before it tears down.
    auto stopping = stop(StopCaller::Anyone);
    co_await stopping;
}

QCoro::Task<> CoachingSessionState::waitWhile(bool CoachingSessionState::*flag, void (CoachingSessionState::*changed)()) {
    QPointer<CoachingSessionState> self(this);
    // The flag is read again after the signal, because the setters emit even when the value stays
    // the same. If the flag is already down, nothing is awaited.
    while (self && self->*flag) {
        auto signal = qCoro(this, changed);
        co_await signal;
    }
}

QCoro::Task<> CoachingSessionState::stop(StopCaller caller) {
    // A second stop returns at once and does not wait for the first. A caller that needs the
    // teardown finished has to wait on isStopping itself, as signOut does.
    if (m_isStopping) co_return;
    QPointer<CoachingSessionState> self(this);
    setIsStopping(true);
    // A failed start calls stop from inside the start. Waiting for isStarting there would hang,
    // since the start is itself waiting for this stop.
    if (caller == StopCaller::Anyone && m_isStarting) {
        // The start tidies what it has not stored yet; what it stored goes below.
        m_startAbandoned = true;
        // The token reaches the call creation and the script fetch. connect and the audio start do
        // not take it, so the wait below lasts until those have answered.
        m_startCancel.cancel();
        auto settling = waitWhile(&CoachingSessionState::m_isStarting, &CoachingSessionState::isStartingChanged);
        co_await settling;
        if (!self) co_return;
    }

    // Read after the start has settled, because an abandoned start may have stored its call ID
    // during the wait.
    const std::optional<QString> stoppedCallID = m_currentCallID;
    m_helpRequest->resetForNewCall();
    m_logger.info(QStringLiteral("Stopping call session"));

    // The follower ends before the disconnect below, so that closing the connection does not raise
    // a reconnecting or connection-lost banner.
    if (m_wsStateTask) m_wsStateTask->cancel();
    setWSStateTask(std::nullopt);

    // The uplink goes first, because it takes frames from the pipeline and sends them through the
    // client; both are still up while it stops. The local shared pointer keeps it alive across the
    // wait.
    if (const std::shared_ptr<AudioUplink> uplink = m_audioUplink) {
        auto stopping = uplink->stop();
        co_await stopping;
        if (!self) co_return;
        setAudioUplink(nullptr);
    }
    if (m_seams.canCaptureCallAudio) {
        if (const std::shared_ptr<AudioPipeline> pipeline = m_pipeline) {
            auto stopping = pipeline->stop();
            co_await stopping;
            if (!self) co_return;
            setPipeline(nullptr);
        }
    }
    // The flag is read here, after the waits above, so a server end reported while this stop is
    // running still prevents the end request.
    if (!m_callEndedByServer && m_callSessionService && m_currentCallID) {
        auto ending = endCallRecord(*m_currentCallID);
        co_await ending;
        if (!self) co_return;
    }
    // Runs whether or not the call went active, since an abandoned start may have connected the
    // client without storing its stream.
    if (const std::shared_ptr<WebSocketClient> client = m_wsClient) {
        auto disconnecting = client->disconnect();
        co_await disconnecting;
        if (!self) co_return;
    }

    // No waits from here to the end, so the resets are not interleaved with other coroutines.
    // Handlers of the signals do run in between.
    setIsActive(false);
    setEventStream(std::nullopt);
    // Clears an error too, so a caller that wants to report why it stopped must set its text after
    // the stop, as failStartDueToAudio does.
    setLastError(std::nullopt);
    setCustomerAudioLost(false);
    setRepAudioLost(false);
    setCaptureRecovering(false);
    setCaptureFailedPermanently(false);
    setWSReconnecting(false);
    setWSConnectionLost(false);
    setWSTerminalReason(std::nullopt);
    setCoachingErrorMessage(std::nullopt);
    setAutoEndWarning(std::nullopt);
    setCallEndedByServer(false);
    // Becomes empty when this stop had no call, so a later booking or proposal does not pick up an
    // older call's ID.
    setLastCompletedCallID(stoppedCallID);
    setCurrentCallID(std::nullopt);
    setCallStartedAt(std::nullopt);
    // Comes last, because this signal resumes a waiting signOut, which should find the session
    // already reset.
    setIsStopping(false);
}

QCoro::Task<> CoachingSessionState::endCallRecord(QString callID) {
    // Service and logger are copied up front, so nothing after the wait touches this object and no
    // existence check is needed.
    const std::shared_ptr<CallSessionService> service = m_callSessionService;
    const Logger logger = m_logger;
    auto ending = service->endCall(callID);
    const auto ended = co_await ending;
    // A failure is logged and not passed on, so a stop goes on to disconnect even when the backend
    // could not be told.
    if (!ended)
        logger.error(
            QStringLiteral("endCall failed; call may record ended_disconnect: %1").arg(Log::priv(describe(ended.error()))));
}

QCoro::Task<> CoachingSessionState::endCallAndShowSummary() {
    if (m_isStopping) co_return;
    QPointer<CoachingSessionState> self(this);
    // Read before the stop. A dismissal, new start or sign-out during the wait replaces the
    // generation, and then the summary stays closed.
    const QUuid generation = m_summaryGeneration;
    // Taken before the stop, which clears the start time. A call of 90,500 ms gives 90.5 seconds;
    // without a start time the duration stays empty.
    setLastCallDuration(m_callStartedAt ? std::optional(m_callStartedAt->msecsTo(m_seams.now()) / 1000.0) : std::nullopt);
    auto stopping = onStop();
    co_await stopping;
    if (!self || m_summaryGeneration != generation) co_return;
    setShowEndOfCallSummary(true);
    if (m_lastCompletedCallID && m_analysisRequest) {
        const QUuid callID = QUuid::fromString(*m_lastCompletedCallID);
        // Only the standard text form counts as a call's UUID.
        if (!callID.isNull() && callID.toString(QUuid::WithoutBraces).compare(*m_lastCompletedCallID, Qt::CaseInsensitive) == 0)
            m_analysisRequest->prepare(callID);
    }
}

QCoro::Task<> CoachingSessionState::signOut() {
    QPointer<CoachingSessionState> self(this);
    // Besides closing the summary this changes the generation, so an end-of-call flow that is
    // still stopping will not open one after the sign-out.
    dismissSummary();
    // The call record is ended while the session token still holds.
    auto stopped = waitWhile(&CoachingSessionState::m_isStopping, &CoachingSessionState::isStoppingChanged);
    co_await stopped;
    if (!self) co_return;
    auto stopping = onStop();
    co_await stopping;
    if (!self) co_return;
    if (m_seams.signOut) {
        // Copied because the failure is logged before the check that the controller still exists.
        const Logger logger = m_logger;
        auto signingOut = m_seams.signOut();
        const auto signedOut = co_await signingOut;
        if (!signedOut) logger.error(QStringLiteral("Sign-out failed: %1").arg(Log::priv(signedOut.error())));
        if (!self) co_return;
    }
    // Reached even when the sign-out failed. Whoever starts the next call has to pass the
    // pre-flight check and confirm the announcement again.
    setHasPassedPreFlight(false);
    setConsentAttestedForNextCall(false);
    setShowEndOfCallSummary(false);
}

void CoachingSessionState::dismissSummary() {
    // endCallAndShowSummary compares this value after its wait, so a new one makes a summary still
    // on its way stay closed.
    m_summaryGeneration = QUuid::createUuid();
    setShowEndOfCallSummary(false);
    if (m_analysisRequest) m_analysisRequest->cancel();
}

// ---------------------------------------------------------------- connection and capture

void CoachingSessionState::applyWSConnectionState(const WSConnectionState& state) {
    // Once the server has ended the call, the connection going down is expected and must not show
    // as a lost connection.
    if (m_callEndedByServer) return;
    using Kind = WSConnectionState::Kind;
    // The warning goes when the link does, since both the acknowledgement and the request to keep
    // going travel over this connection.
    if (state.kind == Kind::Reconnecting || state.kind == Kind::Failed) setAutoEndWarning(std::nullopt);
    // One state sets both flags. Reconnecting gives true and false, Failed gives false and true,
    // and another kind clears both and the reason, which takes the banner away.
    setWSReconnecting(state.kind == Kind::Reconnecting);
    setWSConnectionLost(state.kind == Kind::Failed);
    setWSTerminalReason(state.kind == Kind::Failed ? state.error : std::nullopt);
    if (state.kind == Kind::Reconnecting)
        m_logger.info(QStringLiteral("WS reconnecting (attempt %1)").arg(state.attempt));
    else if (state.kind == Kind::Failed)
        m_logger.error(
            QStringLiteral("WS connection lost: %1").arg(state.error ? caseText(*state.error) : QStringLiteral("unknown")));
}

std::optional<ConnectionBannerState> CoachingSessionState::connectionBannerState() const {
    // A lost connection outranks reconnecting. Throttled and EngineConflict have banners of their
    // own; another reason, or none, gives the general one.
    if (m_wsConnectionLost) {
        if (m_wsTerminalReason && m_wsTerminalReason->kind == WSClientError::Kind::Throttled)
            return ConnectionBannerState::Throttled;
        if (m_wsTerminalReason && m_wsTerminalReason->kind == WSClientError::Kind::EngineConflict)
            return ConnectionBannerState::EngineConflict;
        return ConnectionBannerState::ConnectionLost;
    }
    if (m_wsReconnecting) return ConnectionBannerState::Reconnecting;
    return std::nullopt;
}

std::optional<CustomerAudioBannerState> CoachingSessionState::captureBannerState() const {
    // Permanent failure outranks an interruption, so it shows even while customerAudioLost is
    // still set.
    if (m_captureFailedPermanently) return CustomerAudioBannerState::Unavailable;
    // Either flag is enough: a starvation report from the backend sets customerAudioLost alone,
    // without a recovery in the pipeline.
    if (m_captureRecovering || m_customerAudioLost) return CustomerAudioBannerState::Interrupted;
    return std::nullopt;
}

void CoachingSessionState::wireCaptureCallbacks(AudioPipeline& pipeline) {
    const QPointer<CoachingSessionState> self(this);
    // The callbacks go through onGuiThread because the setters emit signals and write members that
    // the GUI thread reads. They hold a QPointer, so the pipeline does not keep the controller
    // alive.
    pipeline.setCustomerAudioLostCallback(onGuiThread(self, [](CoachingSessionState& s) {
        s.setCustomerAudioLost(true);
        s.setCaptureRecovering(true);
    }));
    pipeline.setCustomerAudioRecoveredCallback(onGuiThread(self, [](CoachingSessionState& s) {
        s.setCustomerAudioLost(false);
        s.setCaptureRecovering(false);
    }));
    // customerAudioLost is left as it is, as the audio has not come back; captureBannerState puts
    // the permanent failure first.
    pipeline.setCapturePermanentlyFailedCallback(onGuiThread(self, [](CoachingSessionState& s) {
        s.setCaptureRecovering(false);
        s.setCaptureFailedPermanently(true);
    }));
    pipeline.setRepAudioLostCallback(onGuiThread(self, [](CoachingSessionState& s) { s.setRepAudioLost(true); }));
    pipeline.setRepAudioRecoveredCallback(onGuiThread(self, [](CoachingSessionState& s) { s.setRepAudioLost(false); }));
}

void CoachingSessionState::handleBackendAudioStarvation(bool starved) {
    // A report routed after the stop would open the next call with a stale banner.
    if (!m_isActive) return;
    // captureRecovering is not touched, so a report of false hides the banner only if the pipeline
    // is not recovering on its own account.
    setCustomerAudioLost(starved);
    if (!m_seams.canCaptureCallAudio || !m_pipeline) return;
    // The pipeline is passed as a parameter, so the frame keeps it alive until the notice is done,
    // even if a stop clears m_pipeline meanwhile.
    auto notify = [](std::shared_ptr<AudioPipeline> pipeline, bool starved) -> QCoro::Task<> {
        auto notifying = pipeline->notifyBackendStarvation(starved);
        co_await notifying;
    };
    startDetached(notify(m_pipeline, starved));
}

QCoro::Task<> CoachingSessionState::failStartDueToAudio(AudioCaptureError error) {
    QPointer<CoachingSessionState> self(this);
    const auto reason = std::holds_alternative<MicPermissionDeniedError>(error) ? AudioCaptureFailureReason::MicPermissionDenied
                                                                                : AudioCaptureFailureReason::Other;
    m_logger.error(QStringLiteral("Audio pipeline failed to start (reason: %1); tearing down — no audio means no "
                                  "coaching: %2")
                       .arg(describe(reason), Log::priv(describe(error))));
    // The start is still running: this stop must not wait for it.
    auto stopping = stop(StopCaller::FailedStart);
    co_await stopping;
    if (!self) co_return;
    // Set after the stop, which clears lastError; set earlier, the text would be gone before the
    // user saw it.
    setLastError(reason == AudioCaptureFailureReason::MicPermissionDenied
                     ? QStringLiteral("Microphone access is required to be coached. Grant access in your sound "
                                      "settings, then start the call again.")
                     : QStringLiteral("Audio capture couldn't start, so coaching can't run for this call. Check your "
                                      "audio devices and try again."));
}

// ---------------------------------------------------------------- auto-end and client actions

void CoachingSessionState::handleAutoEndWarning(const QString& reason, qint64 secondsRemaining, const QDateTime& now) {
    if (!m_isActive || m_callEndedByServer) return;
    // Read before the new warning is stored, so a repeated warning moves the deadline without
    // asking for attention again.
    const bool first = !m_autoEndWarning;
    // Anything but max_duration counts as idle, an unknown reason included, so the user still gets
    // a warning.
    const auto kind =
        reason == QLatin1StringView("max_duration") ? AutoEndWarning::Reason::MaxDuration : AutoEndWarning::Reason::Idle;
    // Clamped so that a huge value cannot overflow the date.
    const qint64 seconds = std::clamp<qint64>(secondsRemaining, 0, kMaxAutoEndSeconds);
    // The deadline is stored as a point in time, so it does not depend on when it is read. A
    // negative count such as -5 is clamped to 0 and ends at now.
    setAutoEndWarning(AutoEndWarning{kind, now.addSecs(seconds)});
    // Logs the count as it was received, before clamping.
    m_logger.info(QStringLiteral("Auto-end warning received (%1, %2s)").arg(reason).arg(secondsRemaining));
    if (first && !m_seams.applicationIsActive()) m_seams.requestAttention();
}

void CoachingSessionState::markCallEndedByServer() {
    // A report that comes after the stop would leave the flag set, and the next call would then
    // ignore its connection states.
    if (!m_isActive) return;
    // From here on applyWSConnectionState ignores state changes and stop skips the end request.
    setCallEndedByServer(true);
    setAutoEndWarning(std::nullopt);
}

QCoro::Task<> CoachingSessionState::handleCallEndedByServer(QString reason) {
    if (!m_isActive) co_return;
    // Marked before the isStopping check, so a stop that is already running sees the flag and does
    // not end a record the server has closed.
    markCallEndedByServer();
    if (m_isStopping) co_return;
    m_logger.info(QStringLiteral("Call ended by server (%1)").arg(reason));
    // Takes the same path as an end by the user, so the duration, summary and analysis request are
    // set up alike.
    auto ending = endCallAndShowSummary();
    co_await ending;
}

void CoachingSessionState::acknowledgeAutoEndWarning() {
    if (!m_autoEndWarning || !m_wsClient) return;
    auto send = [](QPointer<CoachingSessionState> self, std::shared_ptr<WebSocketClient> client) -> QCoro::Task<> {
        auto sending = client->sendClientEvent(QStringLiteral("auto_end_warning_ack"), JSONPayload{});
        const auto sent = co_await sending;
        // A failed acknowledgement is just logged. The warning stays up either way, as this method
        // does not clear it.
        if (!sent && self) self->m_logger.error(QStringLiteral("Auto-end ack failed: %1").arg(describe(sent.error())));
    };
    startDetached(send(this, m_wsClient));
}

void CoachingSessionState::keepCallGoing() {
    if (!m_autoEndWarning) return;
    // Copied because the member is cleared before the send; the copy is what a failed send puts
    // back.
    const AutoEndWarning kept = *m_autoEndWarning;
    if (!m_wsClient) return;
    // Hidden before the send has succeeded, so the user sees an answer at once. Without a client
    // the method has returned above and the warning stays.
    setAutoEndWarning(std::nullopt);
    auto send = [](QPointer<CoachingSessionState> self, std::shared_ptr<WebSocketClient> client,
                   AutoEndWarning kept) -> QCoro::Task<> {
        auto sending = client->sendClientEvent(QStringLiteral("extend_call"), JSONPayload{});
        const auto sent = co_await sending;
        if (sent || !self) co_return;
        self->m_logger.error(QStringLiteral("Keep going failed to send: %1").arg(describe(sent.error())));
        // Put back if the call is still running and no newer warning has arrived. It keeps its old
        // deadline, so the time lost in the failed send is counted.
        if (self->m_isActive && !self->m_autoEndWarning) self->setAutoEndWarning(kept);
    };
    startDetached(send(this, m_wsClient, kept));
}

void CoachingSessionState::requestHelp() {
    // Refused while the link is down, because the request goes out over this connection.
    if (!m_isActive || m_wsReconnecting || m_wsConnectionLost || !m_wsClient) return;
    // The closure holds the client and not this object, so the send can finish without the
    // controller.
    m_helpRequest->request([client = m_wsClient] { return sendHelpRequest(client); });
}

// ---------------------------------------------------------------- booking

QCoro::Task<tl::expected<BookedAppointmentDTO, BookingFailure>> CoachingSessionState::confirmAppointment(
    CreateBookedAppointmentRequest request) {
    if (!m_callSessionService) co_return tl::unexpected(BookingFailure(BookedAppointmentError::ServiceUnavailable));
    // A call ID given by the caller is kept. Otherwise the last completed call is used, and with
    // none the request goes out without an ID.
    if (!request.callID) request.callID = m_lastCompletedCallID;
    const std::shared_ptr<CallSessionService> service = m_callSessionService;
    auto booking = service->createBookedAppointment(std::move(request));
    auto booked = co_await booking;
    if (!booked) co_return tl::unexpected(BookingFailure(booked.error()));
    co_return std::move(*booked);
}

QCoro::Task<std::optional<ProposedAppointmentResponseDTO>> CoachingSessionState::fetchProposedAppointment() {
    // A proposal belongs to a finished call, so without one the backend is not asked.
    if (!m_callSessionService || !m_lastCompletedCallID) co_return std::nullopt;
    const std::shared_ptr<CallSessionService> service = m_callSessionService;
    const Logger logger = m_logger;
    auto fetching = service->fetchProposedAppointment(*m_lastCompletedCallID);
    auto answer = co_await fetching;
    if (answer) co_return std::move(*answer);
    logger.error(
        QStringLiteral("fetchProposedAppointment failed; leaving the card manual: %1").arg(Log::priv(describe(answer.error()))));
    // The caller gets nullopt for a missing call and for a failed fetch alike; the log entry tells
    // them apart.
    co_return std::nullopt;
}

QCoro::Task<std::optional<CalcomConnectionStatus>> CoachingSessionState::fetchCalcomConnection() {
    if (!m_callSessionService) co_return std::nullopt;
    const std::shared_ptr<CallSessionService> service = m_callSessionService;
    const Logger logger = m_logger;
    auto fetching = service->fetchCalcomConnection();
    auto status = co_await fetching;
    if (status) co_return *status;
    logger.error(QStringLiteral("fetchCalcomConnection failed; leaving the confirm card ungated: %1")
                     .arg(Log::priv(describe(status.error()))));
    // Here nullopt means that the status is unknown, not that the calendar is disconnected.
    co_return std::nullopt;
}

// ---------------------------------------------------------------- observed fields

template <typename T>
void CoachingSessionState::assign(T& field, T value, void (CoachingSessionState::*changed)()) {
    // The field is written before the signal, so handlers read the new value. There is no
    // comparison with the old one: a write of the same value emits as well, and waiting code has
    // to check the value again.
    field = std::move(value);
    emit(this->*changed)();
}

void CoachingSessionState::setIsActive(bool active) { assign(m_isActive, active, &CoachingSessionState::isActiveChanged); }
void CoachingSessionState::setRepName(QString name) { assign(m_repName, std::move(name), &CoachingSessionState::repNameChanged); }
void CoachingSessionState::setEventStream(std::optional<AsyncQueue<WSInboundEvent>> stream) {
    assign(m_eventStream, std::move(stream), &CoachingSessionState::eventStreamChanged);
}
void CoachingSessionState::setLastError(std::optional<QString> text) {
    assign(m_lastError, std::move(text), &CoachingSessionState::lastErrorChanged);
}
void CoachingSessionState::setPendingStartRefusal(std::optional<StartRefusal> refusal) {
    assign(m_pendingStartRefusal, std::move(refusal), &CoachingSessionState::pendingStartRefusalChanged);
}
void CoachingSessionState::setHasPassedPreFlight(bool passed) {
    assign(m_hasPassedPreFlight, passed, &CoachingSessionState::hasPassedPreFlightChanged);
}
void CoachingSessionState::setConsentAttestedForNextCall(bool attested) {
    assign(m_consentAttestedForNextCall, attested, &CoachingSessionState::consentAttestedForNextCallChanged);
}
void CoachingSessionState::setShowEndOfCallSummary(bool shown) {
    assign(m_showEndOfCallSummary, shown, &CoachingSessionState::showEndOfCallSummaryChanged);
}
void CoachingSessionState::setCustomerAudioLost(bool lost) {
    assign(m_customerAudioLost, lost, &CoachingSessionState::customerAudioLostChanged);
    // captureBannerState is computed from this flag, captureRecovering and
    // captureFailedPermanently, so the three setters announce the banner as well. Without that a
    // binding to it would keep its old value.
    emit captureBannerStateChanged();
}
void CoachingSessionState::setRepAudioLost(bool lost) {
    // No banner signal here, because captureBannerState does not look at the rep's audio.
    assign(m_repAudioLost, lost, &CoachingSessionState::repAudioLostChanged);
}
void CoachingSessionState::setCaptureRecovering(bool recovering) {
    assign(m_captureRecovering, recovering, &CoachingSessionState::captureRecoveringChanged);
    emit captureBannerStateChanged();
}
void CoachingSessionState::setCaptureFailedPermanently(bool failed) {
    assign(m_captureFailedPermanently, failed, &CoachingSessionState::captureFailedPermanentlyChanged);
    emit captureBannerStateChanged();
}
void CoachingSessionState::setWSReconnecting(bool reconnecting) {
    assign(m_wsReconnecting, reconnecting, &CoachingSessionState::wsReconnectingChanged);
    // The connection banner is computed too, from this flag, the lost flag and the terminal
    // reason; their setters announce it in the same way.
    emit connectionBannerStateChanged();
}
void CoachingSessionState::setWSConnectionLost(bool lost) {
    assign(m_wsConnectionLost, lost, &CoachingSessionState::wsConnectionLostChanged);
    emit connectionBannerStateChanged();
}
void CoachingSessionState::setWSTerminalReason(std::optional<WSClientError> reason) {
    assign(m_wsTerminalReason, std::move(reason), &CoachingSessionState::wsTerminalReasonChanged);
    // The reason decides which banner shows. applyWSConnectionState sets the lost flag first, so
    // this second signal is what moves the screen from the general banner to, say, Throttled.
    emit connectionBannerStateChanged();
}
void CoachingSessionState::setCoachingErrorMessage(std::optional<QString> message) {
    assign(m_coachingErrorMessage, std::move(message), &CoachingSessionState::coachingErrorMessageChanged);
}
void CoachingSessionState::setCurrentCallID(std::optional<QString> callID) {
    assign(m_currentCallID, std::move(callID), &CoachingSessionState::currentCallIDChanged);
}
void CoachingSessionState::setLastCompletedCallID(std::optional<QString> callID) {
    assign(m_lastCompletedCallID, std::move(callID), &CoachingSessionState::lastCompletedCallIDChanged);
}
void CoachingSessionState::setCallStartedAt(std::optional<QDateTime> at) {
    assign(m_callStartedAt, std::move(at), &CoachingSessionState::callStartedAtChanged);
}
void CoachingSessionState::setActiveScriptName(std::optional<QString> name) {
    assign(m_activeScriptName, std::move(name), &CoachingSessionState::activeScriptNameChanged);
}
void CoachingSessionState::setLastCallDuration(std::optional<double> seconds) {
    assign(m_lastCallDuration, seconds, &CoachingSessionState::lastCallDurationChanged);
}
void CoachingSessionState::setAutoEndWarning(std::optional<AutoEndWarning> warning) {
    assign(m_autoEndWarning, std::move(warning), &CoachingSessionState::autoEndWarningChanged);
}
void CoachingSessionState::setCallEndedByServer(bool ended) {
    assign(m_callEndedByServer, ended, &CoachingSessionState::callEndedByServerChanged);
}
void CoachingSessionState::setIsStarting(bool starting) {
    // Apart from the screen, a stop that interrupted a start waits for this signal.
    assign(m_isStarting, starting, &CoachingSessionState::isStartingChanged);
}
void CoachingSessionState::setIsStopping(bool stopping) {
    // signOut waits for this signal when a stop is already running.
    assign(m_isStopping, stopping, &CoachingSessionState::isStoppingChanged);
}
void CoachingSessionState::setPendingRubricItems(QList<DiscoveryRubricEntry> items) {
    assign(m_pendingRubricItems, std::move(items), &CoachingSessionState::pendingRubricItemsChanged);
}
void CoachingSessionState::setPendingPhaseNames(QStringList names) {
    assign(m_pendingPhaseNames, std::move(names), &CoachingSessionState::pendingPhaseNamesChanged);
}
void CoachingSessionState::setPendingScriptLanguage(QString language) {
    assign(m_pendingScriptLanguage, std::move(language), &CoachingSessionState::pendingScriptLanguageChanged);
}
void CoachingSessionState::setCapturePID(std::optional<qint32> pid) {
    // startAudio reads the capture fields once, so a change during a call takes effect at the next
    // start.
    assign(m_capturePID, pid, &CoachingSessionState::capturePIDChanged);
}
void CoachingSessionState::setCaptureBundleID(std::optional<QString> bundleID) {
    assign(m_captureBundleID, std::move(bundleID), &CoachingSessionState::captureBundleIDChanged);
}
void CoachingSessionState::setCaptureProcessName(std::optional<QString> name) {
    assign(m_captureProcessName, std::move(name), &CoachingSessionState::captureProcessNameChanged);
}
void CoachingSessionState::setCapturePIDs(std::optional<QList<qint32>> pids) {
    assign(m_capturePIDs, std::move(pids), &CoachingSessionState::capturePIDsChanged);
}
void CoachingSessionState::setCaptureAppBundlePath(std::optional<QString> path) {
    assign(m_captureAppBundlePath, std::move(path), &CoachingSessionState::captureAppBundlePathChanged);
}
void CoachingSessionState::setDefaultScriptID(std::optional<QUuid> scriptID) {
    // runStart works from its own copy, so a change made while a start is running applies to the
    // next call.
    assign(m_defaultScriptID, scriptID, &CoachingSessionState::defaultScriptIDChanged);
}
void CoachingSessionState::setPipeline(std::shared_ptr<AudioPipeline> pipeline) {
    assign(m_pipeline, std::move(pipeline), &CoachingSessionState::pipelineChanged);
}
void CoachingSessionState::setAudioUplink(std::shared_ptr<AudioUplink> uplink) {
    assign(m_audioUplink, std::move(uplink), &CoachingSessionState::audioUplinkChanged);
}
void CoachingSessionState::setWSStateTask(std::optional<CancelToken> task) {
    // Replacing the token does not cancel the old one, so callers cancel it first; otherwise the
    // earlier follower would go on running.
    assign(m_wsStateTask, std::move(task), &CoachingSessionState::wsStateTaskChanged);
}

QVariant CoachingSessionState::lastErrorValue() const { return optionalValue(m_lastError); }
QVariant CoachingSessionState::pendingStartRefusalValue() const {
    // No refusal gives an invalid value, not a map with empty fields, so a binding can test for
    // its presence.
    if (!m_pendingStartRefusal) return {};
    return QVariantMap{{QStringLiteral("code"), m_pendingStartRefusal->code},
                       {QStringLiteral("message"), m_pendingStartRefusal->message}};
}
QVariant CoachingSessionState::wsTerminalReasonValue() const {
    // The reason is passed on in its log form, for example "throttled" or "disconnected(closeCode:
    // 1006)".
    return m_wsTerminalReason ? QVariant(caseText(*m_wsTerminalReason)) : QVariant();
}
QVariant CoachingSessionState::coachingErrorMessageValue() const { return optionalValue(m_coachingErrorMessage); }
QVariant CoachingSessionState::currentCallIDValue() const { return optionalValue(m_currentCallID); }
QVariant CoachingSessionState::lastCompletedCallIDValue() const { return optionalValue(m_lastCompletedCallID); }
QVariant CoachingSessionState::callStartedAtValue() const { return optionalValue(m_callStartedAt); }
QVariant CoachingSessionState::activeScriptNameValue() const { return optionalValue(m_activeScriptName); }
QVariant CoachingSessionState::lastCallDurationValue() const { return optionalValue(m_lastCallDuration); }
QVariant CoachingSessionState::autoEndWarningValue() const {
    if (!m_autoEndWarning) return {};
    // The reason goes out in its wire form, "idle" or "max_duration", so a reader compares text
    // and needs no enum.
    return QVariantMap{{QStringLiteral("reason"), toWire(m_autoEndWarning->reason)},
                       {QStringLiteral("endsAt"), m_autoEndWarning->endsAt}};
}
QVariantList CoachingSessionState::pendingRubricItemsValue() const {
    QVariantList items;
    // Entries become plain maps that QML can read by name, in the order of the list; with no items
    // the result is an empty list.
    for (const DiscoveryRubricEntry& entry : m_pendingRubricItems)
        items.append(QVariantMap{
            {QStringLiteral("id"), entry.id}, {QStringLiteral("key"), entry.key}, {QStringLiteral("label"), entry.label}});
    return items;
}
QVariant CoachingSessionState::capturePIDValue() const { return optionalValue(m_capturePID); }
QVariant CoachingSessionState::captureBundleIDValue() const { return optionalValue(m_captureBundleID); }
QVariant CoachingSessionState::captureProcessNameValue() const { return optionalValue(m_captureProcessName); }
QVariant CoachingSessionState::capturePIDsValue() const {
    // An unset list gives an invalid value and an empty one gives an empty list, which keeps the
    // two apart as startAudio does.
    if (!m_capturePIDs) return {};
    QVariantList pids;
    for (qint32 pid : *m_capturePIDs) pids.append(pid);
    return pids;
}
QVariant CoachingSessionState::captureAppBundlePathValue() const { return optionalValue(m_captureAppBundlePath); }
QVariant CoachingSessionState::defaultScriptIDValue() const { return optionalValue(m_defaultScriptID); }
// Both banner values are worked out on reading and not stored, so they rely on the setters above
// to announce changes.
QVariant CoachingSessionState::connectionBannerStateValue() const { return optionalValue(connectionBannerState()); }
QVariant CoachingSessionState::captureBannerStateValue() const { return optionalValue(captureBannerState()); }

}  // namespace tx
