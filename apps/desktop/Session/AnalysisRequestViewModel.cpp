/*
 * Sends one finished call for analysis and turns the backend's answer into a state for the screen.
 * prepare stores the call with a new request ID, send starts a detached run, and run writes the
 * answer back if its call and generation still match. A retry after a failure repeats the same
 * request ID.
 */
#include "Session/AnalysisRequestViewModel.h"

#include "Core/SerialExecutor.h"

namespace tx {

AnalysisRequestViewModel::AnalysisRequestViewModel(Request request, QObject* parent)
    : QObject(parent), m_request(std::move(request)) {}

bool AnalysisRequestViewModel::canSend() const {
    switch (m_state.kind) {
        case Kind::Ready:
        case Kind::Failed: return true;
        // This one reason leaves sending open; with another reason code the state blocks send
        // until prepare or cancel resets it.
        case Kind::NotEligible: return m_state.reason == QLatin1StringView("in_progress");
        default: return false;
    }
}

AnalysisRequestViewModel::State AnalysisRequestViewModel::state(const AnalysisRequestResult& result) {
    switch (result.kind) {
        case AnalysisRequestResult::Kind::NotEligible: return State::notEligible(result.reason);
        case AnalysisRequestResult::Kind::DailyLimit: return State::dailyLimit(result.resetsAt);
        case AnalysisRequestResult::Kind::Requested: return State::of(Kind::Sent);
        case AnalysisRequestResult::Kind::AlreadyRequested: return State::of(Kind::AlreadySent);
        case AnalysisRequestResult::Kind::Unavailable: break;
    }
    return State::of(Kind::Unavailable);
}

void AnalysisRequestViewModel::prepare(const QUuid& callID) {
    cancel();
    // Must follow cancel, which clears the call ID and returns the state to Ready.
    setCallID(callID);
    m_requestID = QUuid::createUuid();
}

void AnalysisRequestViewModel::cancel() {
    if (m_task) std::exchange(m_task, std::nullopt)->cancel();
    m_generation = QUuid::createUuid();
    setCallID(std::nullopt);
    setState(State::of(Kind::Ready));
}

void AnalysisRequestViewModel::send() {
    if (!m_callID || !canSend()) return;
    if (m_task) m_task->cancel();
    // A retry has the same call and request ID as the send before it, so the new generation is
    // what tells their answers apart.
    m_generation = QUuid::createUuid();
    setState(State::of(Kind::Sending));
    CancelToken token;
    m_task = token;
    startDetached(run(this, m_request, *m_callID, m_requestID, m_generation, token));
}

QCoro::Task<> AnalysisRequestViewModel::run(QPointer<AnalysisRequestViewModel> self, Request request, QUuid callID,
                                            QUuid requestID, QUuid generation, CancelToken token) {
    auto pending = request(callID, requestID, token);
    const auto result = co_await pending;
    // The pointer is tested first because the later checks read members through it. A dropped
    // answer leaves m_task alone, since that may belong to a newer send.
    if (!self || token.isCancelled() || self->m_callID != callID || self->m_generation != generation) co_return;
    self->m_task.reset();
    self->setState(result ? state(*result) : State::of(Kind::Failed));
}

void AnalysisRequestViewModel::setCallID(std::optional<QUuid> callID) {
    m_callID = callID;
    emit callIDChanged();
}

void AnalysisRequestViewModel::setState(State state) {
    m_state = std::move(state);
    emit stateChanged();
}

QVariant AnalysisRequestViewModel::callIDValue() const { return m_callID ? QVariant(*m_callID) : QVariant(); }

QVariant AnalysisRequestViewModel::resetsAtValue() const { return m_state.resetsAt ? QVariant(*m_state.resetsAt) : QVariant(); }

}  // namespace tx
