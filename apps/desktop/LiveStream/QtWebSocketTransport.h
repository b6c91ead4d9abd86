#pragma once

#include "Core/AsyncQueue.h"
#include "LiveStream/WebSocketTransport.h"

#include <QObject>
#include <QTimer>
#include <QWebSocket>

#include <chrono>

namespace tx {

// How an open socket finds out that its peer went silent: a ping every
// `pingInterval`, and no frame nor pong for `silenceLimit` ends the socket
// like a drop (a stopped server keeps its connections open).
struct WebSocketKeepAlive {
    std::chrono::milliseconds pingInterval{10'000};
    std::chrono::milliseconds silenceLimit{20'000};
};

// Bytes a socket may hold unsent for a peer that does not read; a send
// beyond it fails at once instead of queueing.
inline constexpr qint64 kMaxUnsentBytes = 1024 * 1024;

// The system socket behind the seam: a QWebSocket with no extra headers and
// no subprotocol. What Qt does not do for us: the opening handshake is
// bounded by a time-out, a silent peer is noticed, unsent bytes are bounded,
// and the close code is reported only when the peer's close frame really
// arrived (QWebSocket reports 1000 after any drop).
class QtWebSocketTask final : public QObject, public WebSocketTaskProviding {
    Q_OBJECT
public:
    QtWebSocketTask(QUrl url, std::chrono::milliseconds handshakeTimeout, WebSocketKeepAlive keepAlive = {});
    ~QtWebSocketTask() override;

    void resume() override;
    QCoro::Task<bool> opened() override;
    QCoro::Task<tl::expected<void, QString>> send(WSMessage message) override;
    QCoro::Task<tl::expected<WSMessage, QString>> receive() override;
    void cancel(qint64 closeCode, QByteArray reason) override;
    qint64 closeCode() const override;

signals:
    void settled();  // the handshake ended, either way

private:
    enum class Phase { Idle, Opening, Open, Closed };

    void onConnected();
    void onPeerHeard();
    void onSilence();
    void onAboutToClose();
    void onFailure(const QString& description);
    void markClosed();
    // Socket errors may quote the URL; the session token must never leave here.
    QString redacted(QString text) const;

    QUrl m_url;
    QWebSocket m_socket;
    QTimer m_handshakeTimer;
    QTimer m_pingTimer;
    QTimer m_silenceTimer;
    AsyncQueue<WSMessage> m_incoming;
    Phase m_phase = Phase::Idle;
    bool m_opened = false;  // stays true after the socket closes
    bool m_closingByUs = false;
    bool m_peerClosed = false;
    qint64 m_peerCloseCode = 0;
    QString m_failure;
};

class QtWebSocketTransport final : public WebSocketTransportProviding {
public:
    // Qt 6.4 has no handshake time-out of its own.
    explicit QtWebSocketTransport(std::chrono::milliseconds handshakeTimeout = std::chrono::seconds(10),
                                  WebSocketKeepAlive keepAlive = {})
        : m_handshakeTimeout(handshakeTimeout), m_keepAlive(keepAlive) {}

    std::shared_ptr<WebSocketTaskProviding> webSocketTask(const QUrl& url) override;

private:
    std::chrono::milliseconds m_handshakeTimeout;
    WebSocketKeepAlive m_keepAlive;
};

}  // namespace tx
