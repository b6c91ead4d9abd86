#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace tx::test {

// One request as it arrived on the wire.
struct RecordedRequest {
    QByteArray requestLine;                 // "GET /v1/seats/me HTTP/1.1"
    QHash<QByteArray, QByteArray> headers;  // lower-case names
    QByteArray body;

    QByteArray method() const { return requestLine.split(' ').value(0); }
    QByteArray target() const { return requestLine.split(' ').value(1); }
};

// What the server does with a request.
struct ScriptedAnswer {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;  // extra headers
    bool hang = false;                             // never answer
    bool dropConnection = false;                   // close the socket without answering
    // The Content-Length sent instead of the body's size; negative: none, the
    // body then ends where the connection closes.
    std::optional<qint64> declaredLength;
    bool keepAlive = false;  // leave the connection open for the next request
    // Above zero: the head goes at once, then the body one byte per interval.
    std::chrono::milliseconds trickle{0};
};

// A raw HTTP/1.1 server on 127.0.0.1 for answers the development backend
// would never give: any status, broken bodies, silence. Every request is
// recorded byte for byte.
class ScriptedHttpServer : public QObject {
public:
    using Script = std::function<ScriptedAnswer(const RecordedRequest&)>;

    explicit ScriptedHttpServer(Script script = {});

    void setScript(Script script) { m_script = std::move(script); }
    void answerAlways(ScriptedAnswer answer);
    QUrl baseUrl(const QString& path = {}) const;
    quint16 port() const { return m_server.serverPort(); }

    const QList<RecordedRequest>& requests() const { return m_requests; }
    int connectionCount() const { return m_connections; }

private:
    void onConnection();

    QTcpServer m_server;
    Script m_script;
    QList<RecordedRequest> m_requests;
    int m_connections = 0;
};

}  // namespace tx::test
