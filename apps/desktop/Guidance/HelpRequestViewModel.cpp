/*
 * Runs one help request at a time and tracks whether it is pending or has failed. A request starts
 * a timer and a detached send, and both report failure through fail with the request's generation
 * ID. Ending a request renews that ID, so late reports from either no longer match. A successful
 * send leaves the request pending, since a received line is what completes it.
 */
#include "HelpRequestViewModel.h"

#include "Core/SerialExecutor.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace tx {
namespace {

double checkedInterventionTimeout(double seconds) {
    // Holds in release builds too: a wrong time-out would make requests
    // never end or end at once.
    if (!std::isfinite(seconds) || seconds <= 0 || seconds > HelpRequestViewModel::kMaximumInterventionTimeoutSeconds) {
        qFatal("HelpRequestViewModel: intervention time-out %f s is outside (0, 60]", seconds);
    }
    return seconds;
}

}  // namespace

// The wait is twice the intervention time-out plus one second: 10 gives 21, and the maximum of 60
// gives 121.
HelpRequestViewModel::HelpRequestViewModel(double interventionTimeoutSeconds, UptimeClock uptime, SleepFunction sleep,
                                           QObject* parent)
    : QObject(parent),
      m_waitTimeoutSeconds(2 * checkedInterventionTimeout(interventionTimeoutSeconds) + 1),
      m_uptime(std::move(uptime)),
      m_sleep(std::move(sleep)) {}

void HelpRequestViewModel::request(Send send) {
    if (m_isPending) return;
    const double now = uptimeSeconds();
    // With a last start at 100.0 s, a call at 101.5 is ignored and one at 102.0 goes through.
    if (m_lastRequestedUptime && now - *m_lastRequestedUptime < kMinimumSpacingSeconds) return;

    m_lastRequestedUptime = now;
    setPending(true);
    setUnavailable(false);
    renewGeneration();
    const QUuid requestID = m_generation;

    m_timeoutTask.start(this, m_sleep, secondsToDuration(m_waitTimeoutSeconds), [this, requestID] { fail(requestID); });

    CancelToken sendToken;
    m_sendTask = sendToken;
    startDetached(runSend(QPointer<HelpRequestViewModel>(this), std::move(send), requestID, sendToken));
}

// Static, with its arguments held by value, so the coroutine can outlive the model; the QPointer
// turns null when the model is destroyed.
QCoro::Task<> HelpRequestViewModel::runSend(QPointer<HelpRequestViewModel> self, Send send, QUuid requestID, CancelToken token) {
    // The request may have ended before this body runs; then nothing is sent.
    if (token.isCancelled() || !self || self->m_generation != requestID) co_return;
    auto home = std::make_unique<QObject>();  // the model's thread, even if the model goes meanwhile
    auto sending = send();
    const bool sent = co_await sending;
    co_await ResumeOn(home.get());
    if (!sent && self) self->fail(requestID);
}

void HelpRequestViewModel::receivedLine() {
    // When idle, a line leaves the generation untouched.
    if (!m_isPending && !m_isUnavailable) return;
    finish();
    setUnavailable(false);
}

void HelpRequestViewModel::fail(const QUuid& requestID) {
    if (requestID != m_generation || !m_isPending) return;
    finish();
    setUnavailable(true);
    // Lifts the spacing rule, so a retry right after a failure is accepted.
    m_lastRequestedUptime.reset();
}

void HelpRequestViewModel::resetForNewCall() {
    finish();
    setUnavailable(false);
    m_lastRequestedUptime.reset();
}

void HelpRequestViewModel::finish() {
    // Renewed before cancelling, so a report that still slips through is already stale.
    renewGeneration();
    m_timeoutTask.cancel();
    if (m_sendTask) {
        m_sendTask->cancel();
        m_sendTask.reset();
    }
    setPending(false);
}

void HelpRequestViewModel::setPending(bool pending) {
    m_isPending = pending;
    emit isPendingChanged();
}

void HelpRequestViewModel::setUnavailable(bool unavailable) {
    m_isUnavailable = unavailable;
    emit isUnavailableChanged();
}

void HelpRequestViewModel::renewGeneration() {
    m_generation = QUuid::createUuid();
    emit generationChanged();
}

}  // namespace tx
