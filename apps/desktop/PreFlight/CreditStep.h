#pragma once

#include "Core/Cancellation.h"
#include "PreFlight/PreFlightState.h"

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQmlParserStatus>

namespace tx {

// The credit step's fetch of the seat's balance, started when the view that
// makes it is complete and cancelled by its destruction.
class CreditStep : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(tx::PreFlightState* state READ state WRITE setState NOTIFY stateChanged)

public:
    explicit CreditStep(QObject* parent = nullptr) : QObject(parent) {}
    ~CreditStep() override { m_token.cancel(); }

    PreFlightState* state() const { return m_state; }
    void setState(PreFlightState* state) {
        m_state = state;
        emit stateChanged();
    }

    void classBegin() override {}
    void componentComplete() override;

    // The balance as the step writes it: plain digits, and the package size
    // grouped in the fixed en_US form ("20,000").
    Q_INVOKABLE QString balanceText(qint64 balance) const { return balanceTextOf(balance); }
    Q_INVOKABLE QString captionText(const QVariant& packageSize) const { return captionTextOf(packageSize); }
    static QString balanceTextOf(qint64 balance);
    static QString captionTextOf(const QVariant& packageSize);

signals:
    void stateChanged();

private:
    void fetch();

    QPointer<PreFlightState> m_state;
    CancelToken m_token;
};

}  // namespace tx
