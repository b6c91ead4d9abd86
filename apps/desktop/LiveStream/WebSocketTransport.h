#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <tl/expected.hpp>

#include <memory>

namespace tx {

// One WebSocket message: text, or bytes.
struct WSMessage {
    enum class Kind { Text, Binary };
    Kind kind = Kind::Text;
    QString text;
    QByteArray binary;

    static WSMessage ofText(QString text) { return {Kind::Text, std::move(text), {}}; }
    static WSMessage ofBinary(QByteArray bytes) { return {Kind::Binary, {}, std::move(bytes)}; }
    // Text as its UTF-8 bytes, binary unchanged.
    QByteArray bytes() const { return kind == Kind::Text ? text.toUtf8() : binary; }
    bool operator==(const WSMessage&) const = default;
};

// One WebSocket. A socket is used from the thread that made it; every
// operation resumes on the caller's thread.
class WebSocketTaskProviding {
public:
    virtual ~WebSocketTaskProviding() = default;

    // Starts the opening handshake.
    virtual void resume() = 0;
    // Resolves once the message was handed over; fails with the socket's own description.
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
