/*
 * Carries out the backend's REST operations as coroutines. Every request passes through exchange,
 * which fetches a token, checks it and the URL, and sends; an HTTP answer of whatever status
 * counts as success there. request and calcomRequest add the reading of the answer for the two
 * error families, while operations that need more than a plain decode call exchange themselves.
 * Members are read only before the first suspension, and the decoding helpers are free functions,
 * so new code after a co_await must not reach for the service's state.
 */
#include "Backend/CallSessionService.h"

#include "Core/Uuid.h"

namespace tx {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// These are the times asked for; exchange passes each through m_timeouts, and the policy's answer
// is what applies.
constexpr std::chrono::milliseconds kDefaultTimeout = 60s;
constexpr std::chrono::milliseconds kShortTimeout = 10s;
constexpr std::chrono::milliseconds kAnalysisTimeout = 15s;

// Wraps the error in the variant once, so one co_return fits a CallSessionResult of whatever value
// type.
tl::unexpected<CallSessionFailure> fail(CallSessionServiceError error) {
    return tl::unexpected(CallSessionFailure(std::move(error)));
}
tl::unexpected<CalcomFailure> failCalcom(CalcomConnectionError error) { return tl::unexpected(CalcomFailure(std::move(error))); }

// The common reading of an answer: 2xx decodes, anything else is http().
template <typename T, typename Decode>
CallSessionResult<T> decodeAnswer(const HttpAnswer& answer, Decode decode) {
    if (!isSuccess(answer.status)) return fail(CallSessionServiceError::http(answer.status, bodyMessage(answer.body)));
    auto decoded = decode(answer.body);
    if (!decoded) return fail(CallSessionServiceError::decodeFailed(decoded.error()));
    // A void result has no value to move out, so success is an empty expected. The decoder has
    // still run, and its error was checked above.
    if constexpr (std::is_void_v<T>)
        return {};
    else
        return std::move(*decoded);
}

// For answers whose body carries nothing the caller needs.
json::Result<void> anyBody(const QByteArray&) { return {}; }

json::Result<CalcomConnectionStatus> decodeCalcomStatus(const QByteArray& body) {
    // map converts only a decoded status; a decode error passes through as it is.
    return CalcomConnectionStatusDTO::decode(body).map(&CalcomConnectionStatusDTO::toStatus);
}

}  // namespace

// Without a policy, timeouts are used unchanged, so exchange can call m_timeouts without testing
// it.
CallSessionService::CallSessionService(QUrl baseURL, TokenProvider clerkJWTProvider, QNetworkAccessManager* session,
                                       TimeoutPolicy timeouts)
    : m_baseURL(std::move(baseURL)),
      m_clerkJWTProvider(std::move(clerkJWTProvider)),
      m_session(session),
      m_timeouts(timeouts ? std::move(timeouts) : TimeoutPolicy([](std::chrono::milliseconds t) { return t; })) {}

// Arguments are taken by value because the coroutine outlives the call that started it; references
// to a caller's temporaries would dangle after the first wait. The URL may be empty, which lets
// callers hand over the result of endpointUrl unchecked.
QCoro::Task<tl::expected<HttpAnswer, CallSessionFailure>> CallSessionService::exchange(QByteArray verb, std::optional<QUrl> url,
                                                                                       std::optional<QByteArray> body,
                                                                                       std::chrono::milliseconds timeout,
                                                                                       CancelToken cancel) {
    // Nothing of the service is touched after the first suspension.
    const QString baseText = m_baseURL.toString(QUrl::FullyEncoded);
    // The guarded pointer turns null if the manager is destroyed while the token is awaited, where
    // a raw pointer would dangle.
    const QPointer<QNetworkAccessManager> session = m_session;
    const std::chrono::milliseconds applied = m_timeouts(timeout);

    // The provider is asked anew for each request; no token is kept here.
    const std::optional<QString> token = co_await m_clerkJWTProvider();
    // A token that would break the header (and could smuggle another one in)
    // is no usable token: nothing is sent.
    if (!token || !isSafeHeaderValue(*token)) co_return fail(CallSessionServiceError::missingClerkJWT());
    // Checked after the token, so with neither a token nor a URL the caller sees missingClerkJWT.
    // The error carries the base URL text taken before the wait, although its kind is named for
    // WebSocket URLs.
    if (!url) co_return fail(CallSessionServiceError::invalidWSURL(baseText));

    HttpRequestSpec spec;
    spec.verb = verb;
    spec.url = *url;
    spec.bearerToken = *token;
    spec.jsonBody = body;
    spec.timeout = applied;
    auto answer = co_await sendHttp(session, spec, cancel);
    // Only a transfer that brought no HTTP answer fails here. A 404 or 500 is returned as an
    // answer, and the caller must check its status.
    if (!answer) co_return tl::unexpected(CallSessionFailure(answer.error()));
    co_return std::move(*answer);
}

// decode is taken by value and so lives in the coroutine's frame. Most callers are plain functions
// that pass a lambda and return the task at once; a reference to that lambda would dangle by the
// time the answer arrives.
template <typename T, typename Decode>
QCoro::Task<CallSessionResult<T>> CallSessionService::request(QByteArray verb, std::optional<QUrl> url,
                                                              std::optional<QByteArray> body, std::chrono::milliseconds timeout,
                                                              CancelToken cancel, Decode decode) {
    auto sent = exchange(std::move(verb), std::move(url), std::move(body), timeout, std::move(cancel));
    auto answer = co_await sent;
    // Rewraps the error because the two expected types differ in their value type.
    if (!answer) co_return tl::unexpected(answer.error());
    co_return decodeAnswer<T>(*answer, decode);
}

template <typename T, typename Decode>
QCoro::Task<CalcomResult<T>> CallSessionService::calcomRequest(QByteArray verb, QLatin1StringView path,
                                                               std::optional<QByteArray> body, Decode decode) {
    // The calendar operations offer their callers no cancellation, so an empty token is passed,
    // and all of them use the default timeout.
    auto sent = exchange(std::move(verb), endpointUrl(m_baseURL, {path}), std::move(body), kDefaultTimeout, CancelToken());
    auto answer = co_await sent;
    // Every failure of the calendar connection is translated here, once.
    if (!answer) {
        // A transport error belongs to both failure variants and is handed on unchanged.
        if (const auto* transport = std::get_if<TransportError>(&answer.error()))
            co_return tl::unexpected(CalcomFailure(*transport));
        // std::get throws if the error holds another type, so an alternative added to
        // CallSessionFailure needs its own branch before this line.
        const auto& own = std::get<CallSessionServiceError>(answer.error());
        if (own.kind == CallSessionServiceError::Kind::MissingClerkJWT)
            co_return failCalcom(CalcomConnectionError::of(CalcomConnectionError::Kind::MissingClerkJWT));
        // Only a base URL that is no absolute URL gets here; the transfer could not start.
        co_return tl::unexpected(CalcomFailure(
            TransportError{TransportError::Kind::Failed, QNetworkReply::ProtocolUnknownError, u"unsupported URL"_s}));
    }
    // Must come before the decode: from() expects a status outside 200–299, and a refusal's body
    // is not of the type decode reads.
    if (!isSuccess(answer->status)) co_return failCalcom(CalcomConnectionError::from(answer->status, answer->body));
    auto decoded = decode(answer->body);
    if (!decoded) co_return failCalcom(CalcomConnectionError::decodeFailed(decoded.error()));
    if constexpr (std::is_void_v<T>)
        co_return CalcomResult<void>{};
    else
        co_return std::move(*decoded);
}

// --- calls and pre-flight records --------------------------------------------

QCoro::Task<CallSessionResult<CallSessionInfo>> CallSessionService::startCall(std::optional<QUuid> scriptID, bool consentAttested,
                                                                              CancelToken cancel) {
    // Uses exchange directly because a refused call carries a code and a detail that the common
    // reading would fold into plain http().
    CreateCallRequest request;
    request.scriptID = scriptID;
    request.consentAttested = consentAttested;
    const auto url = endpointUrl(m_baseURL, {"/v1/calls"_L1});
    auto answer = co_await exchange("POST", url, request.toJson(), kDefaultTimeout, cancel);
    if (!answer) co_return tl::unexpected(answer.error());

    if (!isSuccess(answer->status)) {
        // The envelope's code and detail are kept when they decode; another body, such as a
        // proxy's HTML page, falls back to http() with its text.
        if (const auto envelope = ErrorEnvelopeDTO::decode(answer->body))
            co_return fail(CallSessionServiceError::backend(answer->status, envelope->code, envelope->detail));
        co_return fail(CallSessionServiceError::http(answer->status, bodyMessage(answer->body)));
    }
    const auto response = CreateCallResponse::decode(answer->body);
    if (!response) co_return fail(CallSessionServiceError::decodeFailed(response.error()));
    // A 2xx answer still fails if its WebSocket URL does not parse, and the error shows the text
    // received. Whoever holds a CallSessionInfo therefore has a parsed URL.
    const auto wsURL = parseWebSocketURL(response->wsURL);
    if (!wsURL) co_return fail(CallSessionServiceError::invalidWSURL(response->wsURL));
    co_return CallSessionInfo{response->callID, *wsURL, response->sessionToken};
}

QCoro::Task<CallSessionResult<void>> CallSessionService::endCall(QString callID, CancelToken cancel) {
    // This is no coroutine itself: it builds the URL at once and returns the task of request. Any
    // 2xx means success, since anyBody accepts every body.
    return request<void>("POST", endpointUrl(m_baseURL, {"/v1/calls/"_L1, PathID{callID}, "/end"_L1}), std::nullopt,
                         kShortTimeout, std::move(cancel), &anyBody);
}

QCoro::Task<CallSessionResult<PreFlightInfo>> CallSessionService::createPreFlight(std::optional<QString> deviceFingerprint,
                                                                                  CancelToken cancel) {
    // Done in steps instead of through request because the WebSocket URL has to be parsed after
    // the decode and can fail on its own.
    CreatePreFlightRequest request;
    request.deviceFingerprint = deviceFingerprint;
    const auto url = endpointUrl(m_baseURL, {"/v1/pre-flight"_L1});
    auto answer = co_await exchange("POST", url, request.toJson(), kShortTimeout, cancel);
    if (!answer) co_return tl::unexpected(answer.error());
    // Unlike in startCall, a refusal is not searched for a code; it becomes http() with the status
    // and body message.
    const auto response = decodeAnswer<CreatePreFlightResponse>(*answer, &CreatePreFlightResponse::decode);
    if (!response) co_return tl::unexpected(response.error());
    const auto wsURL = parseWebSocketURL(response->wsURL);
    if (!wsURL) co_return fail(CallSessionServiceError::invalidWSURL(response->wsURL));
    co_return PreFlightInfo{response->recordID, response->seatID, *wsURL, response->sessionToken};
}

QCoro::Task<CallSessionResult<std::optional<PreFlightLatestInfo>>> CallSessionService::getLatestPreFlight(QString seatID,
                                                                                                          CancelToken cancel) {
    // The value is itself an optional, so callers check twice: first that the request succeeded,
    // then that there is a record.
    return request<std::optional<PreFlightLatestInfo>>(
        "GET", endpointUrl(m_baseURL, {"/v1/seats/"_L1, PathID{seatID}, "/pre-flight/latest"_L1}), std::nullopt, kDefaultTimeout,
        std::move(cancel), &PreFlightLatestInfo::decodeOptional);
}

// --- seat, credits, dashboard ---------------------------------------------------

QCoro::Task<CallSessionResult<SeatMeResponse>> CallSessionService::getSeatMe(CancelToken cancel) {
    return request<SeatMeResponse>("GET", endpointUrl(m_baseURL, {"/v1/seats/me"_L1}), std::nullopt, kDefaultTimeout,
                                   std::move(cancel), &SeatMeResponse::decode);
}

QCoro::Task<CallSessionResult<CreditBalanceResponse>> CallSessionService::getCredits(QString seatID, CancelToken cancel) {
    return request<CreditBalanceResponse>("GET", endpointUrl(m_baseURL, {"/v1/seats/"_L1, PathID{seatID}, "/credits"_L1}),
                                          std::nullopt, kDefaultTimeout, std::move(cancel), &CreditBalanceResponse::decode);
}

QCoro::Task<CallSessionResult<QList<CallHistoryItem>>> CallSessionService::fetchCallHistory(qint64 limit, CancelToken cancel) {
    // The limit is sent as given, with no range check on this side.
    const auto url = endpointUrl(m_baseURL, {"/v1/dashboard/user/call-history"_L1}, {{u"limit"_s, QString::number(limit)}});
    return request<QList<CallHistoryItem>>(
        "GET", url, std::nullopt, kDefaultTimeout, std::move(cancel), [](const QByteArray& body) {
            // Strips the envelope, so callers get the list alone; a decode error skips the lambda.
            return CallHistoryEnvelope::decode(body).map([](CallHistoryEnvelope e) { return e.data; });
        });
}

QCoro::Task<CallSessionResult<TodayStatsDTO>> CallSessionService::fetchTodayStats(QString timeZoneIdentifier,
                                                                                  CancelToken cancel) {
    // The time zone goes in as a query item, not as a path segment; an identifier such as
    // "Europe/Berlin" contains a slash.
    const auto url = endpointUrl(m_baseURL, {"/v1/dashboard/user/today"_L1}, {{u"tz"_s, timeZoneIdentifier}});
    return request<TodayStatsDTO>("GET", url, std::nullopt, kDefaultTimeout, std::move(cancel), [](const QByteArray& body) {
        return TodayStatsEnvelope::decode(body).map([](TodayStatsEnvelope e) { return e.data; });
    });
}

// --- scripts ------------------------------------------------------------------------

QCoro::Task<CallSessionResult<QList<ScriptListItem>>> CallSessionService::listScripts(qint64 limit, qint64 offset,
                                                                                      CancelToken cancel) {
    // Fetches a single page; a caller who wants more asks again with a larger offset. Limit 20 and
    // offset 40 are sent as those two numbers, unchecked.
    const auto url = endpointUrl(m_baseURL, {"/v1/scripts"_L1},
                                 {{u"limit"_s, QString::number(limit)}, {u"offset"_s, QString::number(offset)}});
    return request<QList<ScriptListItem>>(
        "GET", url, std::nullopt, kDefaultTimeout, std::move(cancel), [](const QByteArray& body) {
            // Converts the wire items one by one and keeps the page's order.
            return PaginatedScriptsResponse::decode(body).map([](const PaginatedScriptsResponse& page) {
                QList<ScriptListItem> items;
                items.reserve(page.items.size());
                for (const auto& item : page.items) items.append(item.toListItem());
                return items;
            });
        });
}

QCoro::Task<CallSessionResult<ScriptRuntimeContext>> CallSessionService::fetchScriptRuntimeContext(QUuid scriptID,
                                                                                                   CancelToken cancel) {
    // The script ID is written in lower case here, whereas requestAnalysis puts its call ID into
    // the path in upper case.
    const auto url = endpointUrl(m_baseURL, {"/v1/scripts/"_L1, PathID{uuidLower(scriptID)}});
    return request<ScriptRuntimeContext>(
        "GET", url, std::nullopt, kDefaultTimeout, std::move(cancel), [](const QByteArray& body) {
            return ScriptHydratedResponse::decode(body).map(&ScriptHydratedResponse::toRuntimeContext);
        });
}

// --- analysis, appointments, consent ----------------------------------------------------

QCoro::Task<CallSessionResult<AnalysisRequestResult>> CallSessionService::requestAnalysis(QUuid callID, QUuid requestID,
                                                                                          CancelToken cancel) {
    // The request ID comes from the caller and is not made here, so a caller that repeats a
    // request with the same ID sends the same body.
    AnalysisRequestBodyDTO body;
    body.requestID = requestID;
    const auto url = endpointUrl(m_baseURL, {"/v1/calls/"_L1, PathID{uuidUpper(callID)}, "/analysis"_L1});
    auto answer = co_await exchange("POST", url, body.toJson(), kAnalysisTimeout, cancel);
    if (!answer) co_return tl::unexpected(answer.error());
    // The raw answer is needed because some refusals are results: a 404 returns Unavailable as a
    // success. Of the rest, a 2xx that does not decode gives decodeFailed, and a status such as
    // 500 gives http().
    const AnalysisAnswerMapping mapped = mapAnalysisAnswer(answer->status, answer->body);
    if (mapped.result) co_return *mapped.result;
    if (mapped.decodeError) co_return fail(CallSessionServiceError::decodeFailed(*mapped.decodeError));
    co_return fail(CallSessionServiceError::http(answer->status, bodyMessage(answer->body)));
}

QCoro::Task<CallSessionResult<QList<BookedAppointmentDTO>>> CallSessionService::listBookedAppointments(CancelToken cancel) {
    return request<QList<BookedAppointmentDTO>>(
        "GET", endpointUrl(m_baseURL, {"/v1/appointments"_L1}), std::nullopt, kDefaultTimeout, std::move(cancel),
        [](const QByteArray& body) {
            return BookedAppointmentListResponse::decode(body).map([](BookedAppointmentListResponse list) { return list.data; });
        });
}

QCoro::Task<CallSessionResult<BookedAppointmentDTO>> CallSessionService::createBookedAppointment(
    CreateBookedAppointmentRequest request, CancelToken cancel) {
    // The parameter hides the member template of the same name, hence "this->". The body is
    // serialised before the task is returned, so the parameter need not outlive this function.
    return this->request<BookedAppointmentDTO>("POST", endpointUrl(m_baseURL, {"/v1/appointments"_L1}), request.toJson(),
                                               kDefaultTimeout, std::move(cancel), &BookedAppointmentDTO::decode);
}

QCoro::Task<CallSessionResult<ProposedAppointmentResponseDTO>> CallSessionService::fetchProposedAppointment(QString callID,
                                                                                                            CancelToken cancel) {
    // Asks once and does not wait for a proposal; "pending" comes back as a success, and asking
    // again is up to the caller.
    const auto url = endpointUrl(m_baseURL, {"/v1/calls/"_L1, PathID{callID}, "/proposed-appointment"_L1});
    return request<ProposedAppointmentResponseDTO>("GET", url, std::nullopt, kDefaultTimeout, std::move(cancel),
                                                   &ProposedAppointmentResponseDTO::decode);
}

QCoro::Task<CallSessionResult<ConsentPolicyResponse>> CallSessionService::getConsentPolicy(CancelToken cancel) {
    return request<ConsentPolicyResponse>("GET", endpointUrl(m_baseURL, {"/v1/organization/consent-policy"_L1}), std::nullopt,
                                          kDefaultTimeout, std::move(cancel), &ConsentPolicyResponse::decode);
}

// --- Cal.com connection ----------------------------------------------------------------------

QCoro::Task<CalcomResult<QList<CalcomEventTypeOption>>> CallSessionService::validateCalcomKey(QString apiKey) {
    // The key travels in the JSON body and not in the URL.
    CalcomValidateRequest body;
    body.apiKey = apiKey;
    return calcomRequest<QList<CalcomEventTypeOption>>(
        "POST", "/v1/me/calcom/validate"_L1, body.toJson(), [](const QByteArray& answer) {
            return CalcomValidateResponseDTO::decode(answer).map(&CalcomValidateResponseDTO::toOptions);
        });
}

QCoro::Task<CalcomResult<CalcomConnectionStatus>> CallSessionService::saveCalcomConnection(QString apiKey, qint64 eventTypeID) {
    CalcomConnectionUpsertRequest body;
    body.apiKey = apiKey;
    body.eventTypeID = eventTypeID;
    // Saving and fetching share a path and a decoder, so a successful save returns the
    // connection's status without a second request.
    return calcomRequest<CalcomConnectionStatus>("PUT", "/v1/me/calcom/connection"_L1, body.toJson(), &decodeCalcomStatus);
}

QCoro::Task<CalcomResult<CalcomConnectionStatus>> CallSessionService::fetchCalcomConnection() {
    return calcomRequest<CalcomConnectionStatus>("GET", "/v1/me/calcom/connection"_L1, std::nullopt, &decodeCalcomStatus);
}

QCoro::Task<CalcomResult<void>> CallSessionService::disconnectCalcom() {
    // Any 2xx counts as disconnected, with or without a body; other statuses go through
    // CalcomConnectionError::from.
    return calcomRequest<void>("DELETE", "/v1/me/calcom/connection"_L1, std::nullopt, &anyBody);
}

}  // namespace tx
