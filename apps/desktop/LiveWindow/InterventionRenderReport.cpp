/*
 * A change of model or receipt restarts the cycle: the matching active intervention is noted as
 * drawn, then a timer waits until its display time is used up and the model is asked to expire it.
 */
#include "LiveWindow/InterventionRenderReport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tx {

InterventionRenderReport::InterventionRenderReport(QObject* parent) : QObject(parent) {
    m_hold.setSingleShot(true);
    m_hold.setTimerType(Qt::PreciseTimer);
}

void InterventionRenderReport::setViewModel(InterventionViewModel* viewModel) {
    if (m_viewModel == viewModel) return;
    m_viewModel = viewModel;
    emit viewModelChanged();
    restart();
}

void InterventionRenderReport::setReceiptID(const QUuid& receiptID) {
    if (m_receiptID == receiptID) return;
    m_receiptID = receiptID;
    emit receiptIDChanged();
    restart();
}

void InterventionRenderReport::restart() {
    m_hold.stop();
    // Dropping the old timeout connection keeps a restarted timer from calling hold() with an
    // earlier sequence.
    m_hold.disconnect(this);
    if (!m_viewModel || m_receiptID.isNull()) return;
    const auto& active = m_viewModel->active();
    if (!active || active->receiptID != m_receiptID) return;
    m_viewModel->noteRendered(std::optional<QUuid>(m_receiptID), m_clock());
    hold(active->sequence);
}

// Runs once from restart() and again on timeout: a sequence no longer active ends it, and time
// still left re-arms the timer.
void InterventionRenderReport::hold(qint64 sequence) {
    const auto& active = m_viewModel ? m_viewModel->active() : std::nullopt;
    if (!active || active->sequence != sequence) return;
    // Age on arrival counts against the maximum: an intervention 2 s old on receipt is shown 2 s
    // less.
    const QDateTime deadline = active->receivedAt.addMSecs(
        qint64(std::max(0.0, InterventionViewModel::kDisplayMaximumSeconds - active->ageAtReceipt) * 1000));
    const qint64 remainingMs = m_clock().msecsTo(deadline);
    if (remainingMs > 0) {
        m_hold.disconnect(this);
        connect(&m_hold, &QTimer::timeout, this, [this, sequence] { hold(sequence); });
        m_hold.start(int(std::min<qint64>(remainingMs, std::numeric_limits<int>::max())));
        return;
    }
    m_viewModel->expireDisplay(sequence, m_clock());
}

}  // namespace tx
