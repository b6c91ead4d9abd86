/*
 * Keeps one live call connected and hands its decoded messages to the caller as a bounded event
 * queue. connect(), disconnect() and send() move their work to the executor thread, where the
 * socket, the loop and the call's fields are used without locks; only the published state has a
 * mutex. connectionLoop() receives until the socket ends, then retries transient drops within a
 * time window or finishes the call. stopCall() cancels the loop's token, so code resuming from a
 * wait must check that token before it touches members that may belong to the next call.
 */
#include "WebSocketClient.h"

#include <QJsonDocument>
#include <QMutexLocker>
#include <QUrlQuery>

namespace tx {

QString describe(const WSClientError& error) {
    using Kind = WSClientError::Kind;
    switch (error.kind) {
        case Kind::Disconnected:
            return error.closeCode ? QStringLiteral("Disconnected (close code %1)").arg(*error.closeCode)
                                   : QStringLiteral("Disconnected");
        case Kind::ConnectionFailed: return error.message;
        case Kind::Unauthorized: return QStringLiteral("Unauthorized");
        case Kind::Throttled: return QStringLiteral("Throttled");
        case Kind::EngineConflict: return QStringLiteral("Engine conflict");
        case Kind::Replaced: return QStringLiteral("Replaced by another connection");
        case Kind::InvalidURL: return QStringLiteral("Invalid stream URL");
    }
    return {};
}

// Decides whether the loop reconnects: only Transient does, and the other results end the call. A
// missing code, meaning a drop without a close frame, and any code not listed, such as 1011, count
// as Transient.
WSDisconnectReason WSCloseClassifier::classify(std::optional<qint64> closeCode) {
    if (!closeCode) return WSDisconnectReason::Transient;
    switch (*closeCode) {
        case 1000: return WSDisconnectReason::Clean;
        case 4401: return WSDisconnectReason::Unauthorized;
        case 4429: return WSDisconnectReason::Throttled;
        case 4002: return WSDisconnectReason::Replaced;
        case 4409: return WSDisconnectReason::EngineConflict;
        default: return WSDisconnectReason::Transient;
    }
}

// A WSClientError goes to the overload above; the other alternatives carry their own description.
QString describe(const WSSendError& error) {
    return std::visit(
        [](const auto& e) -> QString {
            if constexpr (std::is_same_v<std::decay_t<decltype(e)>, WSClientError>)
                return describe(e);
            else
                return e.description;
        },
        error);
}

std::optional<QUrl> liveStreamURL(const QUrl& baseURL, const QString& callID, const QString& sessionToken) {
    if (baseURL.host().isEmpty()) return std::nullopt;
    // These would not stay one path segment: "." and ".." climb, an empty one folds away.
    if (callID.isEmpty() || callID == u"." || callID == u"..") return std::nullopt;
    QUrl url;
    url.setScheme(baseURL.scheme() == QLatin1StringView("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setHost(baseURL.host());
    url.setPort(baseURL.port());
    // The call ID is one percent-encoded path segment.
    url.setPath(QStringLiteral("/v1/calls/%1/stream").arg(QString::fromLatin1(QUrl::toPercentEncoding(callID))),
                QUrl::TolerantMode);
    QUrlQuery query;
    // Encoded beforehand because QUrlQuery leaves a plus sign as it is, and many servers read that
    // as a space: "a+b" goes out as "a%2Bb".
    query.addQueryItem(QStringLiteral("token"), QString::fromLatin1(QUrl::toPercentEncoding(sessionToken)));
    query.addQueryItem(QStringLiteral("live_engine"), QStringLiteral("v2"));
    query.addQueryItem(QStringLiteral("client_caps"), QStringLiteral("auto_end"));
    url.setQuery(query);
    if (!url.isValid()) return std::nullopt;
    return url;
}

WebSocketClient::WebSocketClient(QUrl baseURL, std::shared_ptr<WebSocketTransportProviding> transport,
                                 double reconnectWindowSeconds, std::shared_ptr<ReconnectClock> reconnectClock,
                                 SleepFunction sleep, WallClock now, std::shared_ptr<ExecutorThread> executor)
    : m_executor(executor ? std::move(executor) : std::make_shared<ExecutorThread>("ws-client")),
      m_baseURL(std::move(baseURL)),
      m_transport(std::move(transport)),
      m_reconnectWindowSeconds(reconnectWindowSeconds),
      m_reconnectClock(std::move(reconnectClock)),
      m_sleep(std::move(sleep)),
      m_now(std::move(now)) {
    // Gives the object to the executor thread, so work posted to it runs there. Whoever constructs
    // the client may be on another thread.
    moveToThread(m_executor->thread());
}

WebSocketClient::~WebSocketClient() {
    // The socket lives on the executor thread: close it there, which wakes the loop to its end.
    m_tasks.close(this, [this] { stopCall(); });
}

WSConnectionState WebSocketClient::state() const {
    QMutexLocker lock(&m_stateMutex);
    return m_state;
}

AsyncQueue<WSConnectionState> WebSocketClient::stateStream() {
    QMutexLocker lock(&m_stateMutex);
    AsyncQueue<WSConnectionState> stream;
    // The current state goes in first, under the lock that setState() also takes, so a new reader
    // neither misses a change nor sees one out of order.
    stream.push(m_state);
    m_stateStream = stream;  // the previous reader keeps its stream but gets nothing more
    return stream;
}

// The stored state and the stream change under one lock, so state() and the stream agree on the
// order of changes.
void WebSocketClient::setState(const WSConnectionState& state) {
    QMutexLocker lock(&m_stateMutex);
    m_state = state;
    if (m_stateStream) m_stateStream->push(state);
}

QCoro::Task<tl::expected<AsyncQueue<WSInboundEvent>, WSClientError>> WebSocketClient::connect(QString callID,
                                                                                              QString sessionToken) {
    using Result = tl::expected<AsyncQueue<WSInboundEvent>, WSClientError>;
    // The strings are captured by value because the lambda runs on the executor thread, possibly
    // after the caller's arguments are gone.
    return invokeOn<Result>(this, [this, callID, sessionToken] { return connectHere(callID, sessionToken); });
}

tl::expected<AsyncQueue<WSInboundEvent>, WSClientError> WebSocketClient::connectHere(const QString& callID,
                                                                                     const QString& token) {
    const std::optional<QUrl> url = liveStreamURL(m_baseURL, callID, token);
    // One connection at a time: an earlier call's loop and socket must not reach this call.
    if (url && (m_loopToken || m_currentTask)) stopCall();
    m_currentCallID = callID;
    m_currentToken = token;
    if (!url) return tl::unexpected(WSClientError::invalidURL());

    auto events = AsyncQueue<WSInboundEvent>::bounded(kMaxQueuedInboundEvents, kMaxQueuedInboundBytes);
    m_events = events;
    // droppedCount() belongs to the queue, so the reported count starts again with each new one.
    m_reportedDrops = 0;
    m_lastDropReport.reset();
    setState(WSConnectionState::connecting());
    auto task = m_transport->webSocketTask(*url);
    m_currentTask = task;
    // The handshake is not awaited here. If it fails, the loop's first receive() returns an error,
    // and the loop treats that as a drop.
    task->resume();
    setState(WSConnectionState::connected());

    // Each call has its own token, so cancelling an old loop cannot stop a newer one.
    CancelToken loopToken;
    m_loopToken = loopToken;
    // Runs on this thread until its token is cancelled or its call ends.
    m_tasks.start(connectionLoop(task, loopToken));
    m_log.info(QStringLiteral("WS connected to call %1").arg(Log::outside(callID)));
    return events;
}

// Serves the first socket, then reconnects for as long as drops are transient, the window is open
// and the token is not cancelled. It ends by publishing the outcome through finishFor() or
// finishFailed(), or silently if cancelled, since stopCall() has then already finished the event
// queue.
QCoro::Task<> WebSocketClient::connectionLoop(std::shared_ptr<WebSocketTaskProviding> initialTask, CancelToken token) {
    const Receipt first = co_await receiveUntilDisconnect(initialTask, token);
    // A cancelled loop ends silently; the token is also what keeps it off a client being destroyed.
    if (token.isCancelled()) co_return;
    WSDisconnectReason reason = first.reason;
    if (reason != WSDisconnectReason::Transient) {
        finishFor(reason);
        co_return;
    }
    if (!m_currentCallID || !m_currentToken) {
        finishFailed(WSClientError::disconnected(m_lastObservedCloseCode));
        co_return;
    }

    // The window counts from the drop and not from the start of the call, so a long call has the
    // full time to recover.
    m_reconnectClock->restart();
    qint64 attempts = 0;
    // The window is checked between attempts and does not cut one short. With a 5 s window and
    // attempts that fail at once, tries start at about 1, 3 and 7 s, and the loop stops after the
    // third.
    bool keepGoing = m_reconnectClock->elapsedSeconds() < m_reconnectWindowSeconds;
    while (keepGoing && !token.isCancelled()) {
        setState(WSConnectionState::reconnecting(attempts + 1));
        m_log.info(QStringLiteral("WS reconnect attempt %1").arg(attempts + 1));
        // Waits of 1, 2, then 4 s for each further attempt, counted afresh after a recovery.
        const double delaySeconds = attempts == 0 ? 1.0 : attempts == 1 ? 2.0 : 4.0;
        const bool slept = co_await m_sleep(secondsToDuration(delaySeconds), token);
        if (!slept || token.isCancelled()) break;

        // Returns only when the new socket has ended, so a successful attempt may last for the
        // rest of the call.
        const Attempt attempt = co_await reEstablishOnce(token);
        if (token.isCancelled()) break;
        reason = attempt.reason;
        const bool inWindow = m_reconnectClock->elapsedSeconds() < m_reconnectWindowSeconds;
        const bool transient = reason == WSDisconnectReason::Transient;
        // The attempt says itself whether its socket carried traffic and so restarted the window.
        if (attempt.restartedWindow) {
            keepGoing = transient && inWindow;
            // The next drop is a new incident: it waits 1 s again and is shown as attempt 1.
            attempts = 0;
        } else {
            // A second bound beside the window: the 1000th attempt in a row without traffic, where
            // attempts is 999, is the last.
            keepGoing = transient && inWindow && attempts < 999;
            ++attempts;
        }
    }
    if (token.isCancelled()) co_return;
    // A reason other than Transient came from a reconnected socket, for example a 4401, and ends
    // the call with its own error.
    if (reason == WSDisconnectReason::Transient) {
        m_log.error(QStringLiteral("WS reconnect window elapsed without recovery; giving up"));
        finishFailed(WSClientError::disconnected(m_lastObservedCloseCode));
    } else {
        finishFor(reason);
    }
}

// Queues the socket's decoded messages until receive() fails, then reports why and whether any
// message arrived. The token is checked again after each wait, because stopCall() may have run in
// the meantime.
QCoro::Task<WebSocketClient::Receipt> WebSocketClient::receiveUntilDisconnect(std::shared_ptr<WebSocketTaskProviding> task,
                                                                              CancelToken token) {
    if (token.isCancelled()) co_return Receipt{WSDisconnectReason::Transient, false};
    bool sawTraffic = false;
    for (;;) {
        auto message = co_await task->receive();
        if (!message) {
            if (token.isCancelled()) co_return Receipt{WSDisconnectReason::Transient, sawTraffic};
            const qint64 raw = task->closeCode();
            // Each ended socket overwrites this, so the final error carries the latest code and
            // not the first. After a drop with 1011 and refused reconnects, which give 0, no code
            // is reported.
            m_lastObservedCloseCode = raw == 0 ? std::nullopt : std::optional<qint64>(raw);
            const WSDisconnectReason reason = WSCloseClassifier::classify(m_lastObservedCloseCode);
            // A clean close by the backend is no error.
            if (reason != WSDisconnectReason::Clean)
                m_log.error(QStringLiteral("WS recv error: %1 code=%2").arg(Log::outside(message.error()), QString::number(raw)));
            co_return Receipt{reason, sawTraffic};
        }
        if (token.isCancelled()) co_return Receipt{WSDisconnectReason::Transient, true};
        if (auto event = decodeInboundEvent(message->bytes); event && m_events) {
            // Measured before the move below, which leaves the event without its contents.
            const std::size_t bytes = heldBytes(*event);
            m_events->push(std::move(*event), bytes);
            reportDroppedEvents(false);
        }
        // Any message counts as traffic, even one that does not decode to an event, since it
        // proves that the connection works.
        sawTraffic = true;
    }
}

// Makes one reconnect attempt and stays with its socket until that ends. The URL is built again
// from the stored call ID and token.
QCoro::Task<WebSocketClient::Attempt> WebSocketClient::reEstablishOnce(CancelToken token) {
    if (!m_currentCallID || !m_currentToken) co_return Attempt{WSDisconnectReason::Transient, false};
    const std::optional<QUrl> url = liveStreamURL(m_baseURL, *m_currentCallID, *m_currentToken);
    if (!url) co_return Attempt{WSDisconnectReason::Transient, false};

    auto task = m_transport->webSocketTask(*url);
    // Stored before the handshake ends, so that stopCall() can cancel it and sendHere() uses the
    // new socket.
    m_currentTask = task;  // the socket it replaces has already stopped
    task->resume();
    // Still reconnecting until the handshake completes: a server that hangs or
    // refuses it has not brought the call back.
    const bool opened = co_await task->opened();
    if (token.isCancelled()) co_return Attempt{WSDisconnectReason::Transient, false};
    if (opened) setState(WSConnectionState::connected());

    // Also reached when the handshake failed: receive() then returns an error, so a failed opening
    // gets its reason the same way as a later drop.
    const Receipt receipt = co_await receiveUntilDisconnect(task, token);
    // A cancelled attempt must not restart the clock, which a following call may already be using.
    if (token.isCancelled()) co_return Attempt{receipt.reason, false};
    // A socket that carried traffic was a recovery: the window starts afresh from its drop.
    if (receipt.sawTraffic) m_reconnectClock->restart();
    co_return Attempt{receipt.reason, receipt.sawTraffic};
}

void WebSocketClient::finishFor(WSDisconnectReason reason) {
    switch (reason) {
        case WSDisconnectReason::Unauthorized: return finishFailed(WSClientError::unauthorized());
        case WSDisconnectReason::Throttled: return finishFailed(WSClientError::throttled());
        case WSDisconnectReason::Replaced: return finishFailed(WSClientError::replaced());
        case WSDisconnectReason::EngineConflict: return finishFailed(WSClientError::engineConflict());
        case WSDisconnectReason::Clean: return finishClean();
        case WSDisconnectReason::Transient: return finishFailed(WSClientError::disconnected(m_lastObservedCloseCode));
    }
}

void WebSocketClient::finishFailed(const WSClientError& error) {
    // Published before the event queue ends, so a reader who sees the end of the events already
    // finds the failure in state().
    setState(WSConnectionState::failed(error));
    finishClean();
}

// Ends the event queue after a last report of dropped events, which still needs the queue.
// Resetting m_events makes a second call do nothing, as when stopCall() follows a loop that has
// already finished.
void WebSocketClient::finishClean() {
    reportDroppedEvents(true);
    if (m_events) m_events->finish();
    m_events.reset();
}

// Logs how many events were dropped since the last report. The queue's count is cumulative: with 5
// reported earlier and 12 now, it logs 7.
void WebSocketClient::reportDroppedEvents(bool final) {
    if (!m_events) return;
    const std::size_t dropped = m_events->droppedCount();
    if (dropped == m_reportedDrops) return;
    // Once per interval at most, and what is left when the stream ends.
    const QDateTime now = m_now();
    // Returning here leaves m_reportedDrops alone, so drops held back now are included in the next
    // report.
    if (!final && m_lastDropReport && m_lastDropReport->msecsTo(now) < kDropReportInterval.count()) return;
    m_log.error(QStringLiteral("Live event queue full (%1 events or %2 MiB): dropped the %3 oldest unconsumed event(s)")
                    .arg(kMaxQueuedInboundEvents)
                    .arg(kMaxQueuedInboundBytes / (1024 * 1024))
                    .arg(dropped - m_reportedDrops));
    m_reportedDrops = dropped;
    m_lastDropReport = now;
}

// Tears down the current call, on the executor thread. It is harmless without a call, since each
// part is checked first, and it leaves the published state to its callers.
void WebSocketClient::stopCall() {
    // Cancelled before the socket: closing the socket wakes the loop, which must then find its
    // token cancelled or it would treat the close as a drop and reconnect.
    if (m_loopToken) m_loopToken->cancel();
    m_loopToken.reset();
    if (m_currentTask) m_currentTask->cancel(1000, {});
    m_currentTask.reset();
    finishClean();
    m_currentCallID.reset();
    m_currentToken.reset();
}

QCoro::Task<> WebSocketClient::disconnect() {
    return invokeOn(this, [this] {
        stopCall();
        // Set after stopCall(), when the cancelled loop can no longer publish a state over it.
        setState(WSConnectionState::disconnected());
        m_log.info(QStringLiteral("WS disconnected."));
    });
}

QCoro::Task<tl::expected<void, WSSendError>> WebSocketClient::send(QByteArray bytes) {
    return runOn<tl::expected<void, WSSendError>>(this, [this, bytes] { return sendHere(bytes); });
}

QCoro::Task<tl::expected<void, WSSendError>> WebSocketClient::sendText(QString text) { return send(text.toUtf8()); }

// Takes the bytes by value, so the coroutine owns them while it waits.
QCoro::Task<tl::expected<void, WSSendError>> WebSocketClient::sendHere(QByteArray bytes) {
    // Holding the socket keeps it alive through the send even if a reconnect replaces it.
    const std::shared_ptr<WebSocketTaskProviding> task = m_currentTask;
    if (!task) co_return tl::unexpected(WSSendError(WSClientError::connectionFailed(QStringLiteral("Not connected"))));
    // The socket sends text through a QString, where an invalid byte would become U+FFFD and
    // change the message, so such bytes are refused first.
    if (!bytes.isValidUtf8())
        co_return tl::unexpected(WSSendError(WSClientError::connectionFailed(QStringLiteral("Frame is not valid UTF-8"))));
    // The socket resumes on this thread, and nothing of the client is touched
    // after it: a client destroyed meanwhile leaves this send to end alone.
    auto sending = task->send(WSMessage::ofText(std::move(bytes)));
    auto sent = co_await sending;
    // A failure of the socket itself is kept apart from the client's own errors as a SocketFailure
    // with the socket's text.
    if (!sent) co_return tl::unexpected(WSSendError(SocketFailure{sent.error()}));
    co_return {};
}

QCoro::Task<tl::expected<void, WSSendError>> WebSocketClient::sendClientEvent(QString action, JSONPayload payload) {
    // Filled by position, so the values must follow the field order of ClientEvent: type, version,
    // timestamp, action, payload.
    const ClientEvent event{QStringLiteral("client.event"), 1, m_now(), std::move(action), std::move(payload)};
    auto object = encodeRecord(event);
    // An event that cannot be encoded ends here as an EncodingFailure, before the connection is
    // looked at.
    if (!object) co_return tl::unexpected(WSSendError(EncodingFailure{object.error()}));
    co_return co_await send(QJsonDocument(*object).toJson(QJsonDocument::Compact));
}

}  // namespace tx
