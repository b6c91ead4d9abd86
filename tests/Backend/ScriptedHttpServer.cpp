/*
 * Answers HTTP requests on the loopback interface with whatever a script returns. Bytes from a
 * connection gather in a buffer of its own until parseRequest finds a whole request, which is
 * recorded before the script is asked. The answer then becomes silence, an abort, a single write
 * or a timed drip of the body. Script, request list and connection counter are shared by the
 * connections and used from socket signals, so the thread's event loop must run for anything to be
 * served.
 */
#include "ScriptedHttpServer.h"

#include <QTcpSocket>
#include <QTimer>

namespace tx::test {
namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 302: return "Found";
        case 404: return "Not Found";
        case 409: return "Conflict";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

// Parses a complete request from `buffer`; false while more bytes are needed.
bool parseRequest(const QByteArray& buffer, RecordedRequest& out) {
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) return false;
    // Splitting at the line feed leaves a carriage return on the header lines; it is removed piece
    // by piece below.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    RecordedRequest request;
    request.requestLine = lines.value(0).trimmed();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0) continue;
        QByteArray value = lines[i].mid(colon + 1);
        if (value.endsWith('\r')) value.chop(1);
        while (value.startsWith(' ')) value.remove(0, 1);
        request.headers.insert(lines[i].left(colon).trimmed().toLower(), value);
    }
    // A request without Content-Length counts as having no body, so a plain GET is complete at its
    // blank line.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // The 4 is the size of the blank-line separator. With headerEnd at 50 and a length of 10,
    // parsing waits for 64 bytes.
    if (buffer.size() < headerEnd + 4 + length) return false;
    request.body = buffer.mid(headerEnd + 4, length);
    out = request;
    return true;
}

// Writes one byte of `rest` per interval while the socket is open.
void trickle(QTcpSocket* socket, QByteArray rest, std::chrono::milliseconds interval, bool close) {
    // The socket owns the timer, so a connection that goes away takes its pending drip with it.
    auto* timer = new QTimer(socket);
    timer->setInterval(interval);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, rest, close]() mutable {
        // The end is noticed one tick after the last byte: three bytes at 10 ms go out at 10, 20
        // and 30 ms, and the close follows at 40.
        if (rest.isEmpty()) {
            timer->stop();
            if (close) socket->disconnectFromHost();
            return;
        }
        socket->write(rest.left(1));
        rest.remove(0, 1);
    });
    timer->start();
}

}  // namespace

ScriptedHttpServer::ScriptedHttpServer(Script script) : m_script(std::move(script)) {
    // Port 0 lets the system pick a free port, which baseUrl reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { onConnection(); });
}

void ScriptedHttpServer::answerAlways(ScriptedAnswer answer) {
    m_script = [answer](const RecordedRequest&) { return answer; };
}

QUrl ScriptedHttpServer::baseUrl(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void ScriptedHttpServer::onConnection() {
    // One signal may stand for several waiting connections, so the queue is emptied here.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        ++m_connections;
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            RecordedRequest request;
            if (!parseRequest(*buffer, request)) return;
            buffer->clear();
            m_requests.append(request);
            const ScriptedAnswer answer = m_script ? m_script(request) : ScriptedAnswer{};
            if (answer.hang) return;
            if (answer.dropConnection) {
                socket->abort();
                return;
            }
            QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
            for (const auto& [name, value] : answer.headers) response += name + ": " + value + "\r\n";
            // A declared length may contradict the body: 10 for a body of 5 bytes leaves the
            // client short of five, and -1 drops the header.
            const qint64 length = answer.declaredLength.value_or(answer.body.size());
            if (length >= 0) response += "Content-Length: " + QByteArray::number(length) + "\r\n";
            response += answer.keepAlive ? "\r\n" : "Connection: close\r\n\r\n";
            if (answer.trickle.count() > 0) {
                socket->write(response);
                trickle(socket, answer.body, answer.trickle, !answer.keepAlive);
                return;
            }
            response += answer.body;
            socket->write(response);
            // Unlike abort, this closes only after the written bytes have been sent.
            if (!answer.keepAlive) socket->disconnectFromHost();
        });
    }
}

}  // namespace tx::test
