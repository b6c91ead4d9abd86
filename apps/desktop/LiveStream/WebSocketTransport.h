#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <tl/expected.hpp>

#include <memory>

namespace tx {

// The largest message taken from a live socket; a larger one is refused
// before it is buffered whole. Live events are a few KiB at most.
inline constexpr qint64 kMaxInboundMessageBytes = 1024 * 1024;

// One WebSocket message: text (as its UTF-8 bytes), or bytes.
struct WSMessage {
    enum class Kind { Text, Binary };
    Kind kind = Kind::Text;
    QByteArray bytes;

    static WSMessage ofText(QByteArray utf8) { return {Kind::Text, std::move(utf8)}; }
    static WSMessage ofBinary(QByteArray bytes) { return {Kind::Binary, std::move(bytes)}; }
    bool operator==(const WSMessage&) const = default;
};

// One WebSocket. A socket is used from the thread that made it; every
// operation resumes on the caller's thread.
class WebSocketTaskProviding {
public:
    virtual ~WebSocketTaskProviding() = default;

    // Starts the opening handshake.
    virtual void resume() = 0;
    // Resolves once a started handshake has ended: true when the socket opened,
    // false when it failed or was closed first.
    virtual QCoro::Task<bool> opened() = 0;
    // Resolves once the message was handed over; fails with the socket's own
    // description. A text message must be valid UTF-8.
    virtual QCoro::Task<tl::expected<void, QString>> send(WSMessage message) = 0;
    // The next message in arrival order; fails once the socket is closed or broken.
    virtual QCoro::Task<tl::expected<WSMessage, QString>> receive() = 0;
    // Closes with a close code and optional reason bytes; pending receives then fail.
    virtual void cancel(qint64 closeCode, QByteArray reason) = 0;
    // Close code of the closing handshake the peer sent; 0 while there is none.
    virtual qint64 closeCode() const = 0;
};

// Makes a socket for a URL, not yet started.
class WebSocketTransportProviding {
public:
    virtual ~WebSocketTransportProviding() = default;
    virtual std::shared_ptr<WebSocketTaskProviding> webSocketTask(const QUrl& url) = 0;
};

}  // namespace tx
