/*
 * Runs the transport's tasks against servers on the loopback address, so real handshakes, frames
 * and close codes are exercised. A test sets the server's callback, asks the transport for a task,
 * calls resume() and then awaits opened(), send() or receive(). QCoro::waitFor spins the event
 * loop while it waits, which is also what lets the server's lambdas run on the test's thread. The
 * close code is read after a receive has failed, and 0 there means that the peer sent no close
 * frame. The last test puts a WebSocketClient on top and lets its event queue overflow.
 */
#include "WaitUntil.h"

#include "Core/Logging.h"
#include "LiveStream/QtWebSocketTransport.h"
#include "LiveStream/WebSocketClient.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QRegularExpression>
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
        // Port 0 lets the system pick a free port, so url() has to ask the listening server for
        // the number.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QWebSocketServer::newConnection, [this] {
            while (QWebSocket* socket = m_server.nextPendingConnection()) {
                // The server does not own the sockets it hands out. Giving them a parent ties
                // their lifetime to m_server; otherwise they would leak.
                socket->setParent(&m_server);
                QObject::connect(socket, &QWebSocket::textMessageReceived, [this](const QString& t) { received.append(t); });
                // Read when a connection arrives, so a test may set it after constructing the
                // server but before resume(). It runs after the message signal is connected, so no
                // reply is missed.
                if (onOpen) onOpen(socket);
            }
        });
    }
    QUrl url() const {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/v1/calls/c/stream?token=s3cret-token").arg(m_server.serverPort()));
    }

private:
    // Declared last and therefore destroyed first: its child sockets go while the callback and the
    // list that their handlers use still exist.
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
                    // The blank line ends an HTTP request head. Without a callback the bytes are
                    // consumed and nothing is answered, which is how the time-out test gets its
                    // silent peer.
                    if (socket->readAll().contains("\r\n\r\n") && onRequest) onRequest(socket);
                });
            }
        });
    }
    QUrl url() const {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/v1/calls/c/stream?token=s3cret-token").arg(m_server.serverPort()));
    }

private:
    QTcpServer m_server;
};

// Sets no time limit of its own. It returns when receive() completes, so the failing cases depend
// on the task ending by itself.
tl::expected<WSMessage, QString> receiveWithin(WebSocketTaskProviding& task) { return QCoro::waitFor(task.receive()); }

}  // namespace

TEST(QtWebSocketTask, ReportsThePeersCloseCodeOnlyWhenACloseFrameArrived) {
    // 1000 is the normal closure; the others lie in the 4000 to 4999 range that the WebSocket
    // standard leaves to applications. The task must pass on each one unchanged.
    for (int code : {1000, 4401, 4429, 4409, 4002, 4000}) {
        SCOPED_TRACE(code);
        LocalWebSocketServer server;
        server.onOpen = [code](QWebSocket* socket) {
            // Sent ahead of the close so that the first receive proves the socket had opened, and
            // only the second one meets the close.
            socket->sendTextMessage(QStringLiteral("hello"));
            socket->close(static_cast<QWebSocketProtocol::CloseCode>(code));
        };
        QtWebSocketTransport transport;
        auto task = transport.webSocketTask(server.url());
        task->resume();
        auto first = receiveWithin(*task);
        ASSERT_TRUE(first);
        EXPECT_EQ(*first, WSMessage::ofText("hello"));
        EXPECT_FALSE(receiveWithin(*task));
        EXPECT_EQ(task->closeCode(), code);
    }
}

TEST(QtWebSocketTask, ADroppedConnectionHasNoCloseCode) {
    LocalWebSocketServer server;
    // abort() drops the TCP connection without the closing handshake, so there is no code to
    // report.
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
    EXPECT_FALSE(QCoro::waitFor(task->opened()));
    // After the refusal a send and a receive must both complete with an error rather than wait for
    // an opening that will not come.
    auto sent = QCoro::waitFor(task->send(WSMessage::ofText("{}")));
    EXPECT_FALSE(sent);
    auto received = receiveWithin(*task);
    ASSERT_FALSE(received);
    // The token is part of the URL's query, so an error text that quoted the URL would carry it
    // into logs.
    EXPECT_FALSE(received.error().contains(QStringLiteral("s3cret")));
    EXPECT_EQ(task->closeCode(), 0);
}

TEST(QtWebSocketTask, AHandshakeThatIsNeverAnsweredTimesOut) {
    RawServer server;  // reads the request and says nothing
    QtWebSocketTransport transport(200ms);
    auto task = transport.webSocketTask(server.url());
    task->resume();
    EXPECT_FALSE(QCoro::waitFor(task->opened()));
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
    // Nothing awaits opened() here: the send is issued straight after resume() and has to hold its
    // message until the handshake is through.
    ASSERT_TRUE(QCoro::waitFor(task->send(WSMessage::ofText("one"))));
    ASSERT_TRUE(waitUntil([&] { return server.received == QList<QString>{QStringLiteral("one")}; }));
    task->cancel(1000, {});
    EXPECT_FALSE(receiveWithin(*task));
    // The 1000 passed to cancel() is our own code. closeCode() speaks for the peer alone and stays
    // 0.
    EXPECT_EQ(task->closeCode(), 0);
}

TEST(QtWebSocketTask, ARefusedHandshakeOnAConnectionLeftOpenFailsAtOnce) {
    RawServer server;
    server.onRequest = [](QTcpSocket* socket) {
        socket->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");  // and the connection stays open
    };
    // Long enough that a failure inside the 30 seconds checked below cannot come from the
    // time-out; it must come from the 403 itself.
    QtWebSocketTransport transport(std::chrono::minutes(10));
    auto task = transport.webSocketTask(server.url());
    task->resume();
    QElapsedTimer elapsed;
    elapsed.start();
    auto received = receiveWithin(*task);
    ASSERT_FALSE(received);
    EXPECT_LT(elapsed.elapsed(), 30'000);  // far below the handshake time-out
    EXPECT_EQ(task->closeCode(), 0);
    EXPECT_FALSE(QCoro::waitFor(task->send(WSMessage::ofText("{}"))));
}

TEST(QtWebSocketTask, AMessageOverTheCapIsDroppedUndecodedAndEndsTheSocketLikeADrop) {
    // One frame over the cap is refused from its header; many small ones once they pass it.
    for (const qint64 frameSize : {kMaxInboundMessageBytes * 4, qint64(64 * 1024)}) {
        SCOPED_TRACE(frameSize);
        LocalWebSocketServer server;
        server.onOpen = [frameSize](QWebSocket* socket) {
            // At four times the cap the big message fits into one frame. At 64 KiB its 1048577
            // bytes need 17 frames: the first 16 add up to exactly 1048576, still within the cap,
            // and the single byte in the last one passes it.
            socket->setOutgoingFrameSize(frameSize);
            socket->sendTextMessage(QStringLiteral("before"));
            socket->sendTextMessage(QString(kMaxInboundMessageBytes + 1, u'x'));
            socket->sendTextMessage(QStringLiteral("after"));
        };
        LogCapture logs;
        QtWebSocketTransport transport;
        auto task = transport.webSocketTask(server.url());
        task->resume();
        // The message accepted before the oversized one is still delivered; the error comes after
        // it.
        EXPECT_EQ(receiveWithin(*task), WSMessage::ofText("before"));
        const auto refused = receiveWithin(*task);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), QStringLiteral("An inbound message was over 1048576 bytes"));
        EXPECT_EQ(task->closeCode(), 0);  // no close frame of the peer: a transient drop
        const QStringList lines = logs.messages(QStringLiteral("ws-socket"));
        // One line for the whole message, also when it came in 17 frames.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Dropped an inbound message over 1048576 bytes: ")))
            << lines[0].toStdString();
    }
}

TEST(WebSocketClientOverARealSocket, AConsumerFarBehindLosesTheOldestEventsCountedInFewLogLines) {
    // With the extra message sent after the loop, the server sends six more than the queue holds.
    // The six oldest, t.0 to t.5, must go, which leaves t.6 at the front.
    constexpr int kSent = int(kMaxQueuedInboundEvents) + 5;
    LocalWebSocketServer server;
    server.onOpen = [](QWebSocket* socket) {
        for (int i = 0; i < kSent; ++i) socket->sendTextMessage(QStringLiteral(R"({"type":"t.%1"})").arg(i));
        // A hostile type: a forged line and a flood, logged escaped and cut short.
        socket->sendTextMessage(QStringLiteral(R"({"type":"x\nforged %1"})").arg(QString(100'000, u'y')));
    };
    LogCapture logs;
    WebSocketClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.url().port())),
                           std::make_shared<QtWebSocketTransport>(), 30.0, std::make_shared<MonotonicReconnectClock>());
    auto events = QCoro::waitFor(client.connect(QStringLiteral("c"), QStringLiteral("t")));
    ASSERT_TRUE(events);
    // Nobody consumes: the queue fills and then keeps the newest.
    ASSERT_TRUE(waitUntil([&] { return events->droppedCount() == 6; }, 30000));
    EXPECT_EQ(events->size(), kMaxQueuedInboundEvents);
    EXPECT_EQ(std::get<UnknownEvent>(*events->tryNext()).type, QStringLiteral("t.6"));
    const QStringList inbound = logs.messages(QStringLiteral("ws-inbound"));
    ASSERT_FALSE(inbound.isEmpty());
    // The JSON escape decodes to a real line break. The log must show it as a backslash and an n,
    // so that the type cannot start a line of its own.
    EXPECT_TRUE(inbound.last().startsWith(QStringLiteral("Unknown WS event type: x\\nforged yyy")));
    // The 60 characters of slack cover the message's 23-character prefix and whatever marks the
    // cut; the 100,000 characters of the type must not get through.
    EXPECT_LE(inbound.last().size(), Log::kOutsideTextLimit + 60);

    // Disconnecting comes before the count, so drops reported as late as that are included. The
    // lines may split the total, say 1 and 5, but must add up to 6.
    QCoro::waitFor(client.disconnect());
    qsizetype counted = 0;
    const QStringList lines = logs.messages(QStringLiteral("ws-client")).filter(QStringLiteral("Live event queue full"));
    EXPECT_LE(lines.size(), 2);
    for (const QString& line : lines) {
        static const QRegularExpression number(QStringLiteral("dropped the (\\d+) oldest"));
        // A line that does not match captures an empty string, which converts to 0 and makes the
        // total fall short.
        counted += number.match(line).captured(1).toLongLong();
    }
    EXPECT_EQ(counted, 6);
}
