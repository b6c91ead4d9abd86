#pragma once

#include "Core/Clocks.h"
#include "DisplayTimer.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>

namespace tx {

// The representative's request for a line during a call: pending until a
// line arrives, the backend refuses, the send fails or the wait times out.
class HelpRequestViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the session controller")
    Q_PROPERTY(bool isPending READ isPending NOTIFY isPendingChanged)
    Q_PROPERTY(bool isUnavailable READ isUnavailable NOTIFY isUnavailableChanged)
    Q_PROPERTY(QUuid generation READ generation NOTIFY generationChanged)
public:
    // Sends the request; resolves false when it could not be sent.
    using Send = std::function<QCoro::Task<bool>()>;

    static constexpr double kMinimumSpacingSeconds = 2;
    static constexpr double kMaximumInterventionTimeoutSeconds = 60;

    // `interventionTimeoutSeconds` must be finite, above 0 and at most 60;
    // anything else is the creator's fault and stops the program.
    explicit HelpRequestViewModel(double interventionTimeoutSeconds, UptimeClock uptime = systemUptimeClock(),
                                  SleepFunction sleep = systemSleep(), QObject* parent = nullptr);

    bool isPending() const { return m_isPending; }
    bool isUnavailable() const { return m_isUnavailable; }
    QUuid generation() const { return m_generation; }
    double waitTimeoutSeconds() const { return m_waitTimeoutSeconds; }

    // Starts a request unless one is pending or the last began under 2 s ago.
    void request(Send send);
    // A line has arrived: ends a pending request, clears the unavailable state.
    Q_INVOKABLE void receivedLine();
    // Ends the request of `requestID` as unavailable; stale reports do nothing.
    void fail(const QUuid& requestID);
    Q_INVOKABLE void resetForNewCall();

signals:
    void isPendingChanged();
    void isUnavailableChanged();
    void generationChanged();

private:
    void finish();
    void setPending(bool pending);
    void setUnavailable(bool unavailable);
    void renewGeneration();
    static QCoro::Task<> runSend(QPointer<HelpRequestViewModel> self, Send send, QUuid requestID, CancelToken token);
    double uptimeSeconds() const { return durationToSeconds(m_uptime()); }

    bool m_isPending = false;
    bool m_isUnavailable = false;
    double m_waitTimeoutSeconds;
    UptimeClock m_uptime;
    SleepFunction m_sleep;
    DisplayTimer m_timeoutTask;
    std::optional<CancelToken> m_sendTask;
    QUuid m_generation = QUuid::createUuid();
    std::optional<double> m_lastRequestedUptime;
};

}  // namespace tx
