#pragma once

#include "Core/AsyncQueue.h"
#include "LiveStream/WebSocketTransport.h"

#include <QMutex>
#include <QMutexLocker>

#include <functional>
#include <vector>

namespace tx::test {

// A scripted socket: the test (any thread) feeds messages or ends it with a
// close code; the client reads it on its own thread.
class FakeSocket final : public WebSocketTaskProviding {
public:
    explicit FakeSocket(QUrl url) : m_url(std::move(url)) {}

    void resume() override {}
    // Opens at once unless its handshake was refused.
    QCoro::Task<bool> opened() override {
        QMutexLocker lock(&m_mutex);
        co_return !m_refused;
    }
    QCoro::Task<tl::expected<void, QString>> send(WSMessage message) override {
        QMutexLocker lock(&m_mutex);
        if (m_closed) co_return tl::unexpected(QStringLiteral("socket is closed"));
        m_sent.push_back(message);
        co_return {};
    }
    QCoro::Task<tl::expected<WSMessage, QString>> receive() override {
        auto message = co_await m_incoming.next();
        if (!message) co_return tl::unexpected(QStringLiteral("connection ended"));
        co_return *message;
    }
    void cancel(qint64 code, QByteArray) override {
        {
            QMutexLocker lock(&m_mutex);
            m_cancelledWith = code;
        }
        end(0);
    }
    qint64 closeCode() const override {
        QMutexLocker lock(&m_mutex);
        return m_closeCode;
    }

    void deliver(const QString& text) { m_incoming.push(WSMessage::ofText(text.toUtf8())); }
    // Ends the socket; 0 means no close frame.
    void end(qint64 closeCode) {
        {
            QMutexLocker lock(&m_mutex);
            if (m_closed) return;
            m_closed = true;
            m_closeCode = closeCode;
        }
        m_incoming.finish();
    }
    // The handshake fails: the socket ends without ever opening.
    void refuseOpening() {
        {
            QMutexLocker lock(&m_mutex);
            m_refused = true;
        }
        end(0);
    }
    QUrl url() const { return m_url; }
    std::optional<qint64> cancelledWith() const {
        QMutexLocker lock(&m_mutex);
        return m_cancelledWith;
    }
    std::vector<WSMessage> sent() const {
        QMutexLocker lock(&m_mutex);
        return m_sent;
    }

private:
    QUrl m_url;
    AsyncQueue<WSMessage> m_incoming;
    mutable QMutex m_mutex;
    bool m_closed = false;
    bool m_refused = false;
    qint64 m_closeCode = 0;
    std::optional<qint64> m_cancelledWith;
    std::vector<WSMessage> m_sent;
};

// Makes FakeSockets; `onCreate` scripts each new one (by index) before the client starts it.
class FakeTransport final : public WebSocketTransportProviding {
public:
    std::function<void(FakeSocket&, std::size_t index)> onCreate;

    std::shared_ptr<WebSocketTaskProviding> webSocketTask(const QUrl& url) override {
        auto socket = std::make_shared<FakeSocket>(url);
        std::size_t index;
        {
            QMutexLocker lock(&m_mutex);
            index = m_sockets.size();
            m_sockets.push_back(socket);
        }
        if (onCreate) onCreate(*socket, index);
        return socket;
    }
    std::size_t count() const {
        QMutexLocker lock(&m_mutex);
        return m_sockets.size();
    }
    std::shared_ptr<FakeSocket> socket(std::size_t index) const {
        QMutexLocker lock(&m_mutex);
        return index < m_sockets.size() ? m_sockets[index] : nullptr;
    }

private:
    mutable QMutex m_mutex;
    std::vector<std::shared_ptr<FakeSocket>> m_sockets;
};

}  // namespace tx::test
