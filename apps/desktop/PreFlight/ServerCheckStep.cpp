/*
 * Runs the backend round trip for a view and brings the outcome to the shared model. startTest()
 * launches test() as a detached coroutine, which gives the recorded sample to PreFlightRoundTrip
 * together with a callback that creates the backend record. A pass is held here until
 * continueToCredits() hands it on, while a failure moves the model at once. One cancel token ends
 * the work when this object is destroyed or the model leaves the step.
 */
#include "ServerCheckStep.h"

#include "Core/SerialExecutor.h"
#include "PreFlight/PreFlightRoundTrip.h"

namespace tx {

namespace {

// One record per attempt; its seat is remembered before the socket opens.
QCoro::Task<CallSessionResult<PreFlightInfo>> createRecord(QPointer<PreFlightState> state, QString fingerprint,
                                                           CancelToken token) {
    // The model may vanish between attempts; reporting Cancelled avoids touching it.
    if (!state) co_return tl::unexpected(CallSessionFailure(TransportError{TransportError::Kind::Cancelled}));
    auto creating = state->callSessionService().createPreFlight(fingerprint, token);
    auto created = co_await creating;
    // Checked again because the model or the token may have changed during the wait.
    if (created && state && !token.isCancelled()) state->setPreFlightSeatID(created->seatID);
    co_return created;
}

}  // namespace

ServerCheckStep::ServerCheckStep(QObject* parent) : QObject(parent) {}

ServerCheckStep::~ServerCheckStep() { m_token.cancel(); }

void ServerCheckStep::setState(PreFlightState* state) {
    m_state = state;
    emit stateChanged();
}

void ServerCheckStep::startTest() {
    // A view being replaced may outlive its step for a moment: it starts nothing.
    if (!m_state || m_state->stepKind() != PreFlightState::StepKind::BackendRoundTrip) return;
    // Connected before the coroutine starts, so no step change during the check is missed.
    connect(m_state, &PreFlightState::currentStepChanged, this, [this] {
        if (!m_state || m_state->stepKind() != PreFlightState::StepKind::BackendRoundTrip) m_token.cancel();
    });
    startDetached(test(m_token));
}

void ServerCheckStep::continueToCredits() {
    if (m_state && m_succeededChunks) m_state->completeBackendRoundTrip(*m_succeededChunks, true);
}

QCoro::Task<> ServerCheckStep::test(CancelToken token) {
    // The coroutine can outlive this object, so after the wait members are reached only through
    // self, once it has been checked.
    QPointer<ServerCheckStep> self(this);
    QPointer<PreFlightState> state = m_state;
    const PreFlightSeams& seams = state->seams();
    const QString fingerprint = seams.deviceFingerprint();
    const PreFlightRoundTrip roundTrip(seams.makeTransport(), state->callSessionService().baseURL(), seams.roundTripDeadline,
                                       seams.roundTripRetryDelay, seams.roundTripAttempts, seams.now);
    auto running = roundTrip.run(
        state->capturedRepPCM(), [state, fingerprint, token] { return createRecord(state, fingerprint, token); }, token);
    auto result = co_await running;
    if (token.isCancelled() || !self || !state) co_return;
    if (result) {
        // The model stays on this step, so the user sees the result before continuing.
        self->m_succeededChunks = *result;
        emit self->succeededChunksChanged();
        co_return;
    }
    if (std::holds_alternative<RoundTripCancelled>(result.error())) co_return;
    if (result.error() == PreFlightRoundTripFailure(PreFlightRoundTripError::InsufficientAudio)) {
        // Retrying the server check could never help: the sample must be recorded again.
        state->setCurrentStep(PreFlightState::Step::troubleshooting(
            PreFlightState::kAudioCapture,
            QStringLiteral("The recording is too short for the server check. Record again for the full 30 seconds.")));
        co_return;
    }
    state->completeBackendRoundTrip(0, false);
}

}  // namespace tx
