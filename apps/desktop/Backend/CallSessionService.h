#pragma once

#include "Backend/AnalysisRequest.h"
#include "Backend/Appointments.h"
#include "Backend/CalcomConnection.h"
#include "Backend/CallSessionServiceError.h"
#include "Backend/CallWireTypes.h"
#include "Backend/ConsentPolicy.h"
#include "Backend/HttpTransfer.h"
#include "Backend/Scripts.h"
#include "Backend/SeatWireTypes.h"
#include "Core/Cancellation.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tx {

// The one client of the product backend's REST interface. Every operation
// awaits the session token, sends one request (nothing when there is no
// token), and returns the decoded answer or a failure; nothing is retried,
// cached or logged here. The service never changes after construction.
//
// Operations run on the thread of `session` (the GUI thread in the app);
// they never block it and may run at the same time. Cancelling `cancel`
// aborts the transfer with a TransportError of kind Cancelled.
class CallSessionService final : public CalcomConnectionServicing {
public:
    // Yields the signed-in user's session token, or nothing when there is none.
    using TokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;

    CallSessionService(QUrl baseURL, TokenProvider clerkJWTProvider, QNetworkAccessManager* session, TimeoutPolicy timeouts = {});

    const QUrl& baseURL() const { return m_baseURL; }

    // Calls and pre-flight records.
    QCoro::Task<CallSessionResult<CallSessionInfo>> startCall(std::optional<QUuid> scriptID, bool consentAttested,
                                                              CancelToken cancel = {});
    QCoro::Task<CallSessionResult<void>> endCall(QString callID, CancelToken cancel = {});
    QCoro::Task<CallSessionResult<PreFlightInfo>> createPreFlight(std::optional<QString> deviceFingerprint,
                                                                  CancelToken cancel = {});
    QCoro::Task<CallSessionResult<std::optional<PreFlightLatestInfo>>> getLatestPreFlight(QString seatID,
                                                                                          CancelToken cancel = {});

    // Seat, credits, dashboard.
    QCoro::Task<CallSessionResult<SeatMeResponse>> getSeatMe(CancelToken cancel = {});
    QCoro::Task<CallSessionResult<CreditBalanceResponse>> getCredits(QString seatID, CancelToken cancel = {});
    QCoro::Task<CallSessionResult<QList<CallHistoryItem>>> fetchCallHistory(qint64 limit, CancelToken cancel = {});
    QCoro::Task<CallSessionResult<TodayStatsDTO>> fetchTodayStats(QString timeZoneIdentifier, CancelToken cancel = {});

    // Scripts.
    QCoro::Task<CallSessionResult<QList<ScriptListItem>>> listScripts(qint64 limit, qint64 offset, CancelToken cancel = {});
    QCoro::Task<CallSessionResult<ScriptRuntimeContext>> fetchScriptRuntimeContext(QUuid scriptID, CancelToken cancel = {});

    // Analysis, appointments, consent.
    QCoro::Task<CallSessionResult<AnalysisRequestResult>> requestAnalysis(QUuid callID, QUuid requestID, CancelToken cancel = {});
    QCoro::Task<CallSessionResult<QList<BookedAppointmentDTO>>> listBookedAppointments(CancelToken cancel = {});
    QCoro::Task<CallSessionResult<BookedAppointmentDTO>> createBookedAppointment(CreateBookedAppointmentRequest request,
                                                                                 CancelToken cancel = {});
    QCoro::Task<CallSessionResult<ProposedAppointmentResponseDTO>> fetchProposedAppointment(QString callID,
                                                                                            CancelToken cancel = {});
    QCoro::Task<CallSessionResult<ConsentPolicyResponse>> getConsentPolicy(CancelToken cancel = {});

    // Cal.com connection.
    QCoro::Task<CalcomResult<QList<CalcomEventTypeOption>>> validateCalcomKey(QString apiKey) override;
    QCoro::Task<CalcomResult<CalcomConnectionStatus>> saveCalcomConnection(QString apiKey, qint64 eventTypeID) override;
    QCoro::Task<CalcomResult<CalcomConnectionStatus>> fetchCalcomConnection() override;
    QCoro::Task<CalcomResult<void>> disconnectCalcom() override;

private:
    // Token first (missingClerkJWT, nothing sent), then the URL (invalidWSURL
    // with the base URL's text), then one transfer.
    QCoro::Task<tl::expected<HttpAnswer, CallSessionFailure>> exchange(QByteArray verb, std::optional<QUrl> url,
                                                                       std::optional<QByteArray> body,
                                                                       std::chrono::milliseconds timeout, CancelToken cancel);
    // One request whose 2xx answer decodes with `decode` (json::Result<T> from
    // the body); any other status is http().
    template <typename T, typename Decode>
    QCoro::Task<CallSessionResult<T>> request(QByteArray verb, std::optional<QUrl> url, std::optional<QByteArray> body,
                                              std::chrono::milliseconds timeout, CancelToken cancel, Decode decode);
    // The same for the calendar connection, whose failures it translates.
    template <typename T, typename Decode>
    QCoro::Task<CalcomResult<T>> calcomRequest(QByteArray verb, QLatin1StringView path, std::optional<QByteArray> body,
                                               Decode decode);

    QUrl m_baseURL;
    TokenProvider m_clerkJWTProvider;
    QPointer<QNetworkAccessManager> m_session;
    TimeoutPolicy m_timeouts;
};

}  // namespace tx
