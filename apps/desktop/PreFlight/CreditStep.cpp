#include "CreditStep.h"

#include "Core/SerialExecutor.h"

#include <QLocale>

namespace tx {

void CreditStep::componentComplete() {
    if (!m_state) return;
    if (const auto seatID = m_state->preFlightSeatID()) startDetached(m_state->fetchCredits(*seatID, m_token));
}

QString CreditStep::balanceText(qint64 balance) { return QString::number(balance); }

QString CreditStep::captionText(const QVariant& packageSize) {
    if (!packageSize.isValid() || packageSize.isNull()) return QStringLiteral("credits remaining");
    static const QLocale grouping(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("credits remaining · %1 per period").arg(grouping.toString(packageSize.toLongLong()));
}

}  // namespace tx
