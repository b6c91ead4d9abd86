#pragma once

#include "Guidance/InterventionViewModel.h"

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <functional>

namespace tx {

// The say-this card's task, keyed by the shown receipt: reports the
// intervention as drawn once per receipt, then holds until its display
// maximum and asks the model to expire it. A new receipt or the card going
// away cancels the hold without touching the model.
class InterventionRenderReport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tx::InterventionViewModel* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(QUuid receiptID READ receiptID WRITE setReceiptID NOTIFY receiptIDChanged)

public:
    using Clock = std::function<QDateTime()>;

    explicit InterventionRenderReport(QObject* parent = nullptr);

    InterventionViewModel* viewModel() const { return m_viewModel; }
    void setViewModel(InterventionViewModel* viewModel);
    QUuid receiptID() const { return m_receiptID; }
    void setReceiptID(const QUuid& receiptID);
    void setClock(Clock clock) { m_clock = std::move(clock); }
    bool isHolding() const { return m_hold.isActive(); }

signals:
    void viewModelChanged();
    void receiptIDChanged();

private:
    void restart();
    void hold(qint64 sequence);

    QPointer<InterventionViewModel> m_viewModel;
    QUuid m_receiptID;
    Clock m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    // Single-shot on the monotonic clock; stopping it cancels the hold.
    QTimer m_hold;
};

}  // namespace tx
