#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWebSocket>

#include <functional>
#include <memory>
#include <optional>

class QHttpServer;

namespace tx::dev {

class DevBackend;

// One step of a scripted scenario: at `atMs` after the socket opened, send
// `message`, close with `closeCode`, or drop the TCP connection.
struct ScenarioStep {
    qint64 atMs = 0;
    std::optional<QJsonObject> message;
    std::optional<int> closeCode;
    bool drop = false;
};

// Reads a JSON-lines scenario: {"at_ms": N, "message": {...}} | {"at_ms": N, "close": code} | {"at_ms": N, "drop": true}.
std::optional<QList<ScenarioStep>> parseScenario(const QByteArray& jsonLines, QString* reason);

// What the endpoint saw of the client's frames, over all sockets.
struct LiveStreamStats {
    QHash<QString, qint64> chunks;  // accepted "audio.chunk" frames per channel
    qint64 heartbeats = 0;
    QStringList clientActions;      // "client.event" actions in arrival order
    QStringList rejections;         // why a frame was refused, in arrival order
    qint64 connections = 0;
    qint64 unauthorized = 0;
};

// The live endpoint /v1/calls/{call_id}/stream of the development backend:
// accepts only the session token issued for that call, checks every frame the
// client sends, and plays a scenario of inbound events to each socket.
class LiveStreamEndpoint : public QObject {
    Q_OBJECT
public:
    // Answers the session token issued for a call, none for an unknown call.
    using TokenLookup = std::function<std::optional<QString>(const QString& callID)>;

    LiveStreamEndpoint(QHttpServer& server, TokenLookup tokenFor, QObject* parent = nullptr);

    // Attaches an endpoint to the backend's server (it becomes the backend's child).
    static LiveStreamEndpoint* attach(DevBackend& backend);
    static LiveStreamEndpoint* of(DevBackend& backend);

    // A scenario by name ("v1-cards", "v2-guidance": the files shipped with the
    // tool) or by file path; the environment's TX_DEV_LIVE_SCENARIO picks the default.
    bool setScenario(const QString& nameOrPath, QString* reason = nullptr);
    static QStringList shippedScenarios();
    static constexpr const char* kDefaultScenario = "v2-guidance";
    // Why the environment's scenario could not be loaded; empty when it was.
    QString scenarioError() const { return m_scenarioError; }
    void setScenario(QList<ScenarioStep> steps) { m_steps = std::move(steps); }

    // Sockets on other paths go here; without a handler they are closed with 1008.
    std::function<void(std::unique_ptr<QWebSocket>)> otherStreams;

    const LiveStreamStats& stats() const { return m_stats; }
    // Ends every open socket: with a close frame of `code`, or by dropping TCP.
    void closeAll(int code);
    void dropAll();

private:
    void acceptPending();
    void open(std::unique_ptr<QWebSocket> socket);
    void play(QWebSocket* socket);
    void onFrame(const QString& callID, const QString& text);
    std::optional<QString> check(const QString& callID, const QJsonObject& frame);

    QHttpServer& m_server;
    TokenLookup m_tokenFor;
    QList<ScenarioStep> m_steps;
    QString m_scenarioError;
    LiveStreamStats m_stats;
    QHash<QString, QHash<QString, quint64>> m_lastSequence;  // call → channel → last sequence
    QList<QPointer<QWebSocket>> m_sockets;
};

}  // namespace tx::dev
