#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWebSocket>

#include <functional>
#include <memory>
#include <optional>

class QHttpServer;

namespace tx::dev {

class DevBackend;

// One step of a scripted scenario: send `message`, close with `closeCode`, or
// drop the TCP connection. A timed step runs `atMs` after the socket opened,
// unless the client sent the action `unlessAction` first; a step with
// `onAction` runs `atMs` after the client sent that action (each such step
// once: the second arrival of an action runs the second step waiting for it).
struct ScenarioStep {
    qint64 atMs = 0;
    std::optional<QJsonObject> message;
    std::optional<int> closeCode;
    bool drop = false;
    std::optional<QString> onAction;
    std::optional<QString> unlessAction;
};

// Reads a JSON-lines scenario, one step a line: {"at_ms": N, "message": {...}}
// | {"at_ms": N, "close": code} | {"at_ms": N, "drop": true}; a timed step may
// add "unless_action": "<action>"; {"on_action": "<action>", "after_ms": N, ...}
// instead of "at_ms" ties the step to a client action.
std::optional<QList<ScenarioStep>> parseScenario(const QByteArray& jsonLines, QString* reason);

// What the endpoint saw of the client's frames, over all sockets.
struct LiveStreamStats {
    QHash<QString, qint64> chunks;  // accepted "audio.chunk" frames per channel
    qint64 heartbeats = 0;
    QStringList clientActions;  // "client.event" actions in arrival order
    QStringList rejections;     // why a frame was refused, in arrival order
    qint64 connections = 0;
    qint64 unauthorized = 0;
    QStringList sentTypes;  // scenario messages sent, by "type", in order
    QList<int> closeCodes;  // how each accepted socket ended (its close code)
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
    // Told when a scenario sends "call.ended" for a call: the backend has ended it.
    std::function<void(const QString& callID)> onCallEnded;
    // Told when an accepted socket of a call ends, with its close code.
    std::function<void(const QString& callID, int closeCode)> onSocketClosed;
    // Told of each accepted "audio.chunk" with its decoded PCM.
    std::function<void(const QString& callID, const QString& channel, const QByteArray& pcm)> onAudioChunk;
    // Told of each accepted "client.event" with its action.
    std::function<void(const QString& callID, const QString& action)> onClientAction;

    const LiveStreamStats& stats() const { return m_stats; }
    // What one call's sockets saw; empty for a call that never connected.
    LiveStreamStats stats(const QString& callID) const { return m_callStats.value(callID); }
    // Live sockets not closed yet.
    qsizetype openSockets() const;
    // Ends every open socket: with a close frame of `code`, or by dropping TCP.
    void closeAll(int code);
    void dropAll();

private:
    void acceptPending();
    void open(std::unique_ptr<QWebSocket> socket);
    // What a socket's scenario has seen of the client's actions.
    struct Playback {
        QString callID;
        QSet<QString> actionsSeen;
        QList<bool> actionStepsRun;  // per step: an on_action step already ran
    };

    void play(QWebSocket* socket);
    void schedule(QWebSocket* socket, const ScenarioStep& step);
    void perform(QWebSocket* socket, const ScenarioStep& step);
    void onAction(QWebSocket* socket, const QString& action);
    void onFrame(QWebSocket* socket, const QString& callID, const QString& text);
    std::optional<QString> check(const QString& callID, const QJsonObject& frame, QWebSocket* socket);

    QHttpServer& m_server;
    TokenLookup m_tokenFor;
    QList<ScenarioStep> m_steps;
    QString m_scenarioError;
    LiveStreamStats m_stats;
    QHash<QString, LiveStreamStats> m_callStats;
    QHash<QWebSocket*, Playback> m_playbacks;
    QHash<QString, QHash<QString, quint64>> m_lastSequence;  // call → channel → last sequence
    QList<QPointer<QWebSocket>> m_sockets;
};

}  // namespace tx::dev
