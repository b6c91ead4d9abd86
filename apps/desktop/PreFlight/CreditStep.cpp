#include "CreditStep.h"

#include "Core/SerialExecutor.h"

#include <QLocale>

namespace tx {

void CreditStep::componentComplete() { QMetaObject::invokeMethod(this, &CreditStep::fetch, Qt::QueuedConnection); }

void CreditStep::fetch() {
    // A view being replaced may outlive its step for a moment: it fetches nothing.
    if (!m_state || m_state->stepKind() != PreFlightState::StepKind::CreditDisplay) return;
    connect(m_state, &PreFlightState::currentStepChanged, this, [this] {
        if (!m_state || m_state->stepKind() != PreFlightState::StepKind::CreditDisplay) m_token.cancel();
    });
    if (const auto seatID = m_state->preFlightSeatID()) startDetached(m_state->fetchCredits(*seatID, m_token));
}

QString CreditStep::balanceTextOf(qint64 balance) { return QString::number(balance); }

QString CreditStep::captionTextOf(const QVariant& packageSize) {
    if (!packageSize.isValid() || packageSize.isNull()) return QStringLiteral("credits remaining");
    static const QLocale grouping(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("credits remaining · %1 per period").arg(grouping.toString(packageSize.toLongLong()));
}

}  // namespace tx
