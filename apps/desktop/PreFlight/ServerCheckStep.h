#pragma once

#include "Core/Cancellation.h"
#include "PreFlight/PreFlightState.h"

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQmlParserStatus>

namespace tx {

// The server check's work: the round trip with the recorded sample, a new
// backend record per attempt whose seat is kept in the model. Starts when
// the view that makes it is complete; its destruction cancels the check.
class ServerCheckStep : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(tx::PreFlightState* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(bool succeeded READ succeeded NOTIFY succeededChunksChanged)
    Q_PROPERTY(int succeededChunks READ succeededChunksValue NOTIFY succeededChunksChanged)

public:
    explicit ServerCheckStep(QObject* parent = nullptr);
    ~ServerCheckStep() override;

    PreFlightState* state() const { return m_state; }
    void setState(PreFlightState* state);
    bool succeeded() const { return m_succeededChunks.has_value(); }
    int succeededChunksValue() const { return m_succeededChunks.value_or(0); }

    void classBegin() override {}
    // Starts on the next turn of the event loop, once the view is in place.
    void componentComplete() override { QMetaObject::invokeMethod(this, &ServerCheckStep::startTest, Qt::QueuedConnection); }
    void startTest();
    // "Continue" after a passing check.
    Q_INVOKABLE void continueToCredits();

signals:
    void stateChanged();
    void succeededChunksChanged();

private:
    QCoro::Task<> test(CancelToken token);

    QPointer<PreFlightState> m_state;
    CancelToken m_token;
    std::optional<int> m_succeededChunks;
};

}  // namespace tx
