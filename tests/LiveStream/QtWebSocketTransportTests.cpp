#include "WaitUntil.h"

#include "LiveStream/QtWebSocketTransport.h"

#include <QCoroTask>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tx;
using namespace tx::test;
using namespace std::chrono_literals;

namespace {

// A real local WebSocket server; `onOpen` decides what each accepted socket gets.
class LocalWebSocketServer {
public:
    std::function<void(QWebSocket*)> onOpen;
    QList<QString> received;

    LocalWebSocketServer() : m_server(QStringLiteral("test"), QWebSocketServer::NonSecureMode) {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QWebSocketServer::newConnection, [this] {
            while (QWebSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(&m_server);
                QObject::connect(socket, &QWebSocket::textMessageReceived, [this](const QString& t) { received.append(t); });
                if (onOpen) onOpen(socket);
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/v1/calls/c/stream?token=s3cret-token").arg(m_server.serverPort())); }

private:
    QWebSocketServer m_server;
};

// A plain TCP server for handshakes that go wrong; `onRequest` gets the raw socket.
class RawServer {
public:
    std::function<void(QTcpSocket*)> onRequest;

    RawServer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(&m_server);
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                    if (socket->readAll().contains("\r\n\r\n") && onRequest) onRequest(socket);
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/v1/calls/c/stream?token=s3cret-token").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
};

tl::expected<WSMessage, QString> receiveWithin(WebSocketTaskProviding& task) {
    return QCoro::waitFor(task.receive());
}

}  // namespace

TEST(QtWebSocketTask, ReportsThePeersCloseCodeOnlyWhenACloseFrameArrived) {
    for (int code : {1000, 4401, 4429, 4409, 4002, 4000}) {
        SCOPED_TRACE(code);
        LocalWebSocketServer server;
        server.onOpen = [code](QWebSocket* socket) {
            socket->sendTextMessage(QStringLiteral("hello"));
            socket->close(static_cast<QWebSocketProtocol::CloseCode>(code));
        };
        QtWebSocketTransport transport;
        auto task = transport.webSocketTask(server.url());
        task->resume();
        auto first = receiveWithin(*task);
        ASSERT_TRUE(first);
        EXPECT_EQ(*first, WSMessage::ofText(QStringLiteral("hello")));
        EXPECT_FALSE(receiveWithin(*task));
        EXPECT_EQ(task->closeCode(), code);
    }
}

TEST(QtWebSocketTask, ADroppedConnectionHasNoCloseCode) {
    LocalWebSocketServer server;
    server.onOpen = [](QWebSocket* socket) { socket->abort(); };
    QtWebSocketTransport transport;
    auto task = transport.webSocketTask(server.url());
    task->resume();
    EXPECT_FALSE(receiveWithin(*task));
    EXPECT_EQ(task->closeCode(), 0);
}

TEST(QtWebSocketTask, ARefusedHandshakeFailsWithoutCloseCodeAndWithoutTheToken) {
    RawServer server;
    server.onRequest = [](QTcpSocket* socket) {
        socket->write("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
    };
    QtWebSocketTransport transport;
    auto task = transport.webSocketTask(server.url());
    task->resume();
    auto sent = QCoro::waitFor(task->send(WSMessage::ofText(QStringLiteral("{}"))));
    EXPECT_FALSE(sent);
    auto received = receiveWithin(*task);
    ASSERT_FALSE(received);
    EXPECT_FALSE(received.error().contains(QStringLiteral("s3cret")));
    EXPECT_EQ(task->closeCode(), 0);
}

TEST(QtWebSocketTask, AHandshakeThatIsNeverAnsweredTimesOut) {
    RawServer server;  // reads the request and says nothing
    QtWebSocketTransport transport(200ms);
    auto task = transport.webSocketTask(server.url());
    task->resume();
    auto received = receiveWithin(*task);
    ASSERT_FALSE(received);
    EXPECT_EQ(received.error(), QStringLiteral("The WebSocket opening handshake timed out"));
    EXPECT_EQ(task->closeCode(), 0);
}

TEST(QtWebSocketTask, SendsWaitForTheHandshakeAndOurCloseIsNotThePeers) {
    LocalWebSocketServer server;
    QtWebSocketTransport transport;
    auto task = transport.webSocketTask(server.url());
    task->resume();
    ASSERT_TRUE(QCoro::waitFor(task->send(WSMessage::ofText(QStringLiteral("one")))));
    ASSERT_TRUE(waitUntil([&] { return server.received == QList<QString>{QStringLiteral("one")}; }));
    task->cancel(1000, {});
    EXPECT_FALSE(receiveWithin(*task));
    EXPECT_EQ(task->closeCode(), 0);
}
