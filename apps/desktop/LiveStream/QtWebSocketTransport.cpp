/*
 * Runs one QWebSocket connection as a task that moves from Idle through Opening and Open to
 * Closed, and never back. resume() starts the handshake; opened() and send() wait for settled()
 * while it runs, and receive() takes messages from a queue filled by the socket's signals. Three
 * timers bound the handshake, send pings and detect silence. Failures, drops and cancellation meet
 * in markClosed(), which ends the queue and wakes the waiters, while the first failure text
 * recorded is the one callers get.
 */
#include "QtWebSocketTransport.h"

#include "Core/Logging.h"

#include <QCoroSignal>
#include <QUrlQuery>

namespace tx {
namespace {

const Logger& socketLogger() {
    static const Logger logger("ws-socket");
    return logger;
}

}  // namespace

QtWebSocketTask::QtWebSocketTask(QUrl url, std::chrono::milliseconds handshakeTimeout, WebSocketKeepAlive keepAlive)
    : m_url(std::move(url)) {
    m_handshakeTimer.setSingleShot(true);
    m_handshakeTimer.setInterval(handshakeTimeout);
    connect(&m_handshakeTimer, &QTimer::timeout, this, [this] {
        // Recorded before abort(), because the first description wins and abort() may raise
        // signals that would record a vaguer one.
        onFailure(QStringLiteral("The WebSocket opening handshake timed out"));
        m_closingByUs = true;
        m_socket.abort();
        markClosed();
    });
    m_pingTimer.setInterval(keepAlive.pingInterval);
    connect(&m_pingTimer, &QTimer::timeout, this, [this] { m_socket.ping(); });
    // Single-shot and restarted by onPeerHeard(), so it fires only after a full interval without a
    // frame or pong. With the default 10 s ping and 20 s limit, a peer has to leave about two
    // pings unanswered.
    m_silenceTimer.setSingleShot(true);
    m_silenceTimer.setInterval(keepAlive.silenceLimit);
    connect(&m_silenceTimer, &QTimer::timeout, this, &QtWebSocketTask::onSilence);
    // Any frame counts, so one long message arriving slowly is no silence.
    connect(&m_socket, &QWebSocket::pong, this, &QtWebSocketTask::onPeerHeard);
    connect(&m_socket, &QWebSocket::textFrameReceived, this, &QtWebSocketTask::onPeerHeard);
    connect(&m_socket, &QWebSocket::binaryFrameReceived, this, &QtWebSocketTask::onPeerHeard);
    connect(&m_socket, &QWebSocket::connected, this, &QtWebSocketTask::onConnected);
    // Qt refuses a larger message from its frame headers, so it never buffers one whole.
    m_socket.setMaxAllowedIncomingFrameSize(kMaxInboundMessageBytes);
    m_socket.setMaxAllowedIncomingMessageSize(kMaxInboundMessageBytes);
    connect(&m_socket, &QWebSocket::textMessageReceived, this,
            [this](const QString& text) { m_incoming.push(WSMessage::ofText(text.toUtf8())); });
    connect(&m_socket, &QWebSocket::binaryMessageReceived, this,
            [this](const QByteArray& bytes) { m_incoming.push(WSMessage::ofBinary(bytes)); });
    connect(&m_socket, &QWebSocket::aboutToClose, this, &QtWebSocketTask::onAboutToClose);
    connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) {
        onFailure(m_socket.errorString());
        // A refused handshake leaves the connection open; it has failed all the same.
        if (m_phase == Phase::Opening) {
            m_closingByUs = true;
            m_socket.abort();
        }
        if (m_phase == Phase::Opening || m_socket.state() == QAbstractSocket::UnconnectedState) markClosed();
    });
    connect(&m_socket, &QWebSocket::disconnected, this, &QtWebSocketTask::markClosed);
    connect(&m_socket, &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        // A second way into markClosed() besides the disconnected signal; markClosed() ignores
        // repeats, so the order in which the two arrive does not matter.
        if (state == QAbstractSocket::UnconnectedState && m_phase != Phase::Idle) markClosed();
    });
}

QtWebSocketTask::~QtWebSocketTask() {
    // The socket member outlives this body; keep its last signals off a half-destroyed task.
    QObject::disconnect(&m_socket, nullptr, this, nullptr);
    m_handshakeTimer.stop();
    m_pingTimer.stop();
    m_silenceTimer.stop();
}

// Works once: a task that has left Idle cannot be reopened, so a reconnect needs a new task. The
// phase changes before open(), since the handlers for errors and state changes depend on it.
void QtWebSocketTask::resume() {
    if (m_phase != Phase::Idle) return;
    m_phase = Phase::Opening;
    m_handshakeTimer.start();
    m_socket.open(m_url);
}

// Waits only during Opening, because settled() has already been emitted afterwards and the wait
// would not end. Before resume() the answer is false at once. A socket that opened and then
// dropped still answers true.
QCoro::Task<bool> QtWebSocketTask::opened() {
    if (m_phase == Phase::Opening) co_await qCoro(this, &QtWebSocketTask::settled);
    co_return m_opened;
}

QCoro::Task<tl::expected<void, QString>> QtWebSocketTask::send(WSMessage message) {
    if (m_phase == Phase::Opening) co_await qCoro(this, &QtWebSocketTask::settled);
    // Checked after the wait, since settled() also announces a failed handshake.
    if (m_phase != Phase::Open)
        co_return tl::unexpected(redacted(m_failure.isEmpty() ? QStringLiteral("The WebSocket is not connected") : m_failure));
    // A peer that stopped reading: fail now rather than hold its backlog.
    if (m_socket.bytesToWrite() > kMaxUnsentBytes)
        co_return tl::unexpected(QStringLiteral("The WebSocket peer is not reading; message not sent"));
    // Qt takes text as a QString: the one decode happens here, and Qt reports the UTF-8 size it wrote.
    const qint64 written = message.kind == WSMessage::Kind::Text ? m_socket.sendTextMessage(QString::fromUtf8(message.bytes))
                                                                 : m_socket.sendBinaryMessage(message.bytes);
    const bool complete = written == message.bytes.size();
    if (!complete) co_return tl::unexpected(QStringLiteral("The WebSocket message could not be written"));
    co_return {};
}

QCoro::Task<tl::expected<WSMessage, QString>> QtWebSocketTask::receive() {
    std::optional<WSMessage> message = co_await m_incoming.next();
    // The queue has ended, so the connection is over; the recorded failure says why, if there was
    // one.
    if (!message)
        co_return tl::unexpected(
            redacted(m_failure.isEmpty() ? QStringLiteral("The WebSocket connection was closed") : m_failure));
    co_return std::move(*message);
}

// Ends the task from our side in any phase. An open socket gets a proper close with code and
// reason, while a running handshake is simply aborted. Receivers and waiters are released at once
// by markClosed() and do not wait for the peer to answer the close.
void QtWebSocketTask::cancel(qint64 closeCode, QByteArray reason) {
    // Set before close(), which can announce aboutToClose right away; onAboutToClose() would
    // otherwise take our own close for the peer's.
    m_closingByUs = true;
    if (m_phase == Phase::Open)
        m_socket.close(static_cast<QWebSocketProtocol::CloseCode>(closeCode), QString::fromUtf8(reason));
    else if (m_phase == Phase::Opening)
        m_socket.abort();
    onFailure(QStringLiteral("The WebSocket was closed by the client"));
    markClosed();
}

// Zero means that no close frame from the peer was recorded, as after a drop, a time-out or our
// own cancel().
qint64 QtWebSocketTask::closeCode() const { return m_peerClosed ? m_peerCloseCode : 0; }

void QtWebSocketTask::onConnected() {
    m_handshakeTimer.stop();
    // A connected signal that comes after a time-out or cancel() must not bring a closed task back
    // to life.
    if (m_phase != Phase::Opening) return;
    m_phase = Phase::Open;
    m_opened = true;
    m_pingTimer.start();
    m_silenceTimer.start();
    // Emitted last, so that coroutines resumed by it already find the phase Open and m_opened set.
    emit settled();
}

void QtWebSocketTask::onPeerHeard() {
    // start() on a running timer begins its interval anew.
    if (m_phase == Phase::Open) m_silenceTimer.start();
}

void QtWebSocketTask::onSilence() {
    if (m_phase != Phase::Open) return;
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::milliseconds(m_silenceTimer.interval()))
                               .count();
    // The interval is logged in whole seconds, so 20'000 ms appears as 20.
    socketLogger().error(QStringLiteral("The peer sent nothing and answered no ping for %1 s; dropping the socket").arg(seconds));
    onFailure(QStringLiteral("The WebSocket peer went silent"));
    m_closingByUs = true;
    m_socket.abort();
    markClosed();
}

void QtWebSocketTask::onAboutToClose() {
    // Qt announces every close here; one we did not start on an open socket is the peer's close frame.
    if (m_closingByUs || m_peerClosed || m_phase != Phase::Open) return;
    if (m_socket.closeCode() == QWebSocketProtocol::CloseCodeTooMuchData) {
        // Qt's own refusal of a message over the cap: it is dropped undecoded,
        // and Qt cannot skip it and go on, so the socket ends like a dropped one.
        m_closingByUs = true;
        socketLogger().error(QStringLiteral("Dropped an inbound message over %1 bytes: %2")
                                 .arg(kMaxInboundMessageBytes)
                                 .arg(Log::outside(m_socket.closeReason())));
        onFailure(QStringLiteral("An inbound message was over %1 bytes").arg(kMaxInboundMessageBytes));
        return;
    }
    m_peerClosed = true;
    m_peerCloseCode = m_socket.closeCode();
}

// Keeps the first description only. A later error is usually a consequence of the first, and
// callers should see the cause.
void QtWebSocketTask::onFailure(const QString& description) {
    if (m_failure.isEmpty()) m_failure = description;
}

// The single way into Closed, reached from several signals for the same close, so a repeat returns
// early. Finishing the queue is what lets a waiting receive() return an error.
void QtWebSocketTask::markClosed() {
    if (m_phase == Phase::Closed) return;
    m_handshakeTimer.stop();
    m_pingTimer.stop();
    m_silenceTimer.stop();
    // Read before the phase changes: waiters on settled() exist only if the handshake had not
    // completed, as onConnected() has already released them otherwise.
    const bool wasSettling = m_phase != Phase::Open;
    m_phase = Phase::Closed;
    m_incoming.finish();
    if (wasSettling) emit settled();
}

// Replaces each non-empty query value, not just the token, so an error text that contains "v2"
// loses that too when the URL carries live_engine=v2.
QString QtWebSocketTask::redacted(QString text) const {
    const QUrlQuery query(m_url);
    for (const auto& item : query.queryItems(QUrl::FullyDecoded)) {
        // Replacing an empty string would insert the marker between all characters of the text.
        if (item.second.isEmpty()) continue;
        text.replace(item.second, QStringLiteral("<redacted>"));
        // An error may quote the URL in its encoded form: a value "a/b" is also looked for as
        // "a%2Fb".
        text.replace(QString::fromLatin1(QUrl::toPercentEncoding(item.second)), QStringLiteral("<redacted>"));
    }
    return text;
}

std::shared_ptr<WebSocketTaskProviding> QtWebSocketTransport::webSocketTask(const QUrl& url) {
    // The task is still Idle; nothing is sent until its resume().
    return std::make_shared<QtWebSocketTask>(url, m_handshakeTimeout, m_keepAlive);
}

}  // namespace tx
