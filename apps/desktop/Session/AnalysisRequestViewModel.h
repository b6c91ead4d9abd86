#pragma once

#include "Backend/AnalysisRequest.h"
#include "Backend/CallSessionServiceError.h"
#include "Core/Cancellation.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <optional>

namespace tx {

// The send-for-analysis state of the last finished call. One request ID per
// prepared call, kept for every retry; a generation token makes the latest
// send, cancel or prepare the only one whose answer may land. GUI thread.
class AnalysisRequestViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the session controller")
    Q_PROPERTY(QVariant callID READ callIDValue NOTIFY callIDChanged)
    Q_PROPERTY(Kind stateKind READ stateKind NOTIFY stateChanged)
    Q_PROPERTY(QString notEligibleReason READ notEligibleReason NOTIFY stateChanged)
    Q_PROPERTY(QVariant resetsAt READ resetsAtValue NOTIFY stateChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY stateChanged)
public:
    enum class Kind { NotEligible, DailyLimit, Ready, Sending, Sent, AlreadySent, Unavailable, Failed };
    Q_ENUM(Kind)

    struct State {
        Kind kind = Kind::Ready;
        QString reason;                     // NotEligible: a backend code
        std::optional<QDateTime> resetsAt;  // DailyLimit, when the backend gave one

        static State notEligible(QString reason) { return {Kind::NotEligible, std::move(reason), {}}; }
        static State dailyLimit(std::optional<QDateTime> resetsAt) { return {Kind::DailyLimit, {}, resetsAt}; }
        static State of(Kind kind) { return {kind, {}, {}}; }
        bool operator==(const State&) const = default;
    };

    // The backend call; the token aborts it when the request is dropped.
    using Request = std::function<QCoro::Task<tl::expected<AnalysisRequestResult, CallSessionFailure>>(
        QUuid callID, QUuid requestID, CancelToken cancel)>;

    explicit AnalysisRequestViewModel(Request request, QObject* parent = nullptr);

    std::optional<QUuid> callID() const { return m_callID; }
    const State& state() const { return m_state; }
    Kind stateKind() const { return m_state.kind; }
    QString notEligibleReason() const { return m_state.reason; }
    QUuid requestID() const { return m_requestID; }
    bool canSend() const;

    static State state(const AnalysisRequestResult& result);

    // Ready for a newly finished call, with a fresh request ID.
    void prepare(const QUuid& callID);
    // Drops whatever is in flight and forgets the call.
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void send();

signals:
    void callIDChanged();
    void stateChanged();

private:
    static QCoro::Task<> run(QPointer<AnalysisRequestViewModel> self, Request request, QUuid callID, QUuid requestID,
                             QUuid generation, CancelToken token);
    void setCallID(std::optional<QUuid> callID);
    void setState(State state);
    QVariant callIDValue() const;
    QVariant resetsAtValue() const;

    Request m_request;
    std::optional<QUuid> m_callID;
    State m_state;
    QUuid m_requestID = QUuid::createUuid();
    QUuid m_generation = QUuid::createUuid();
    std::optional<CancelToken> m_task;
};

}  // namespace tx
