/*
 * Plays a scripted server side of the live call stream over WebSockets and records what clients
 * send back. A scenario of JSON lines becomes a list of steps; each accepted socket gets its own
 * playback, in which timed steps start at once and the others wait for a matching client action.
 * Incoming frames are checked one by one, counted both in total and per call, and the valid ones
 * are passed on through callbacks that attach() ties to the backend's state. A socket is admitted
 * only with the token of a call that is known and has not ended, so the call must be started
 * first.
 */
#include "LiveStreamEndpoint.h"

#include "DevBackend.h"
#include "HttpReplies.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace tx::dev {
namespace {

// Both the "Z" and a parsable date are needed: "2024-01-01T10:00:00.250Z" passes, the same time
// with "+00:00" does not.
bool isUtcDate(const QJsonValue& v) {
    const QString text = v.toString();
    return v.isString() && text.endsWith(QLatin1Char('Z')) && QDateTime::fromString(text, Qt::ISODateWithMs).isValid();
}

// "/v1/calls/<id>/stream" → id
std::optional<QString> callIDOf(const QUrl& url) {
    // The leading slash yields an empty first part, so "/v1/calls/abc/stream" splits into five.
    // Decoding comes before splitting, so an encoded slash inside the id adds a part and the path
    // no longer matches.
    const QStringList parts = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'));
    if (parts.size() != 5 || !parts[0].isEmpty() || parts[1] != QLatin1StringView("v1") ||
        parts[2] != QLatin1StringView("calls") || parts[3].isEmpty() || parts[4] != QLatin1StringView("stream"))
        return std::nullopt;
    return parts[3];
}

}  // namespace

// Reads one JSON object per line and gives up at the first bad one, so a scenario loads whole or
// not at all. Input with only blank lines is valid and yields no steps.
std::optional<QList<ScenarioStep>> parseScenario(const QByteArray& jsonLines, QString* reason) {
    QList<ScenarioStep> steps;
    int lineNumber = 0;
    for (const QByteArray& raw : jsonLines.split('\n')) {
        // Counted before blank lines are skipped, so the number in the reason matches the line in
        // an editor.
        ++lineNumber;
        const QByteArray line = raw.trimmed();
        if (line.isEmpty()) continue;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        // For anything but an object this is empty, so the reads below find nothing and the check
        // at the end of the loop rejects the line.
        const QJsonObject o = doc.object();
        // An empty or non-string value counts as absent here; the timing check then refuses a line
        // whose key is present but gave no text.
        const auto text = [&o](const char* key) -> std::optional<QString> {
            const QJsonValue v = o.value(QLatin1StringView(key));
            return v.isString() && !v.toString().isEmpty() ? std::optional(v.toString()) : std::nullopt;
        };
        ScenarioStep step;
        step.onAction = text("on_action");
        step.unlessAction = text("unless_action");
        // A step tied to an action waits "after_ms" from it; any other runs at "at_ms".
        const char* timeKey = step.onAction ? "after_ms" : "at_ms";
        const char* otherTimeKey = step.onAction ? "at_ms" : "after_ms";
        const auto at = wholeNumber(o.value(QLatin1StringView(timeKey)));
        if (at && *at >= 0) step.atMs = *at;
        if (o.value(QLatin1StringView("message")).isObject()) step.message = o.value(QLatin1StringView("message")).toObject();
        if (auto code = wholeNumber(o.value(QLatin1StringView("close")))) step.closeCode = static_cast<int>(*code);
        step.drop = o.value(QLatin1StringView("drop")).toBool();
        // Exactly one action per step: a line with both "message" and "close" sums to 2 and is
        // refused, as is one with neither. A "drop" of false counts as none.
        const int actions = int(step.message.has_value()) + int(step.closeCode.has_value()) + int(step.drop);
        // For example, {"on_action": "x", "at_ms": 0} fails twice over: after_ms is missing and
        // the other time key is present. A step cannot both wait for an action and be cancelled by
        // one.
        const bool timingOk = at && *at >= 0 && !o.contains(QLatin1StringView(otherTimeKey)) &&
                              !(step.onAction && step.unlessAction) &&
                              (!o.contains(QLatin1StringView("on_action")) || step.onAction) &&
                              (!o.contains(QLatin1StringView("unless_action")) || step.unlessAction);
        if (!doc.isObject() || !timingOk || actions != 1) {
            if (reason)
                *reason = QStringLiteral(
                              "scenario line %1: expected at_ms (optionally with unless_action) or on_action "
                              "with after_ms, and one of message, close, drop")
                              .arg(lineNumber);
            return std::nullopt;
        }
        steps.append(step);
    }
    return steps;
}

LiveStreamEndpoint::LiveStreamEndpoint(QHttpServer& server, TokenLookup tokenFor, QObject* parent)
    : QObject(parent), m_server(server), m_tokenFor(std::move(tokenFor)) {
    const QString chosen = qEnvironmentVariable("TX_DEV_LIVE_SCENARIO", QString::fromLatin1(kDefaultScenario));
    // A scenario that fails to load does not stop construction; the reason is kept in
    // m_scenarioError.
    setScenario(chosen, &m_scenarioError);
    // Qt 6.4 upgrades a request only when a route takes it; the route itself answers
    // nothing, so the WebSocket handshake goes on.
    m_server.route(QStringLiteral("/v1/calls/<arg>/stream"),
                   [](const QString&, const QHttpServerRequest&, QHttpServerResponder&&) {});
    connect(&m_server, &QAbstractHttpServer::newWebSocketConnection, this, &LiveStreamEndpoint::acceptPending);
}

// Can be called repeatedly: the endpoint is a direct child of the backend, so a second call finds
// the first one instead of adding another route and signal handler.
LiveStreamEndpoint* LiveStreamEndpoint::attach(DevBackend& backend) {
    if (auto* existing = of(backend)) return existing;
    auto* endpoint = new LiveStreamEndpoint(
        backend.httpServer(),
        [&backend](const QString& callID) -> std::optional<QString> {
            // An ended call yields no token, so a client that reconnects after the end is refused
            // exactly like one with an unknown call.
            const DevCall* call = backend.state().findCall(callID);
            if (!call || call->endedAt) return std::nullopt;
            return call->sessionToken;
        },
        &backend);
    endpoint->onCallEnded = [&backend](const QString& callID) {
        backend.state().endCall(callID, QDateTime::currentDateTimeUtc());
        backend.saveState();
    };
    // This and the two callbacks below look the call up afresh each time and ignore an id the
    // state does not hold, so no entry is created by accident.
    endpoint->onSocketClosed = [&backend](const QString& callID, int closeCode) {
        const auto call = backend.state().calls.find(callID);
        if (call != backend.state().calls.end()) call->closeCodes.append(closeCode);
    };
    endpoint->onAudioChunk = [&backend](const QString& callID, const QString& channel, const QByteArray& pcm) {
        const auto call = backend.state().calls.find(callID);
        if (call != backend.state().calls.end()) call->audio[channel].add(pcm);
    };
    endpoint->onClientAction = [&backend](const QString& callID, const QString& action) {
        const auto call = backend.state().calls.find(callID);
        if (call != backend.state().calls.end()) call->clientActions.append(action);
    };
    return endpoint;
}

LiveStreamEndpoint* LiveStreamEndpoint::of(DevBackend& backend) {
    return backend.findChild<LiveStreamEndpoint*>(QString(), Qt::FindDirectChildrenOnly);
}

// Text with a slash or a ".jsonl" ending is a file path, anything else a shipped name: "demo" is
// looked up in the resources, "demo.jsonl" in the working directory. On failure the current steps
// stay as they were. Timers already running hold their own copy of a step, so a change does not
// alter them.
bool LiveStreamEndpoint::setScenario(const QString& nameOrPath, QString* reason) {
    const bool isName = !nameOrPath.contains(QLatin1Char('/')) && !nameOrPath.endsWith(QLatin1StringView(".jsonl"));
    if (isName && !shippedScenarios().contains(nameOrPath)) {
        if (reason)
            *reason = QStringLiteral("unknown scenario \"%1\"; the scenarios are %2, or the path of a .jsonl file")
                          .arg(nameOrPath, shippedScenarios().join(QStringLiteral(", ")));
        return false;
    }
    QFile file(isName ? QStringLiteral(":/dev-backend/scenarios/%1.jsonl").arg(nameOrPath) : nameOrPath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason) *reason = QStringLiteral("cannot read scenario %1").arg(nameOrPath);
        return false;
    }
    auto steps = parseScenario(file.readAll(), reason);
    if (!steps) return false;
    m_steps = std::move(*steps);
    return true;
}

QStringList LiveStreamEndpoint::shippedScenarios() {
    QStringList names;
    // Only the last suffix is cut, so setScenario gets the same file back when it appends ".jsonl"
    // to the name.
    for (const QFileInfo& file : QDir(QStringLiteral(":/dev-backend/scenarios")).entryInfoList({QStringLiteral("*.jsonl")}))
        names.append(file.completeBaseName());
    return names;
}

void LiveStreamEndpoint::acceptPending() {
    // Loops until the queue is empty, so connections that queued up together are all taken on one
    // signal.
    while (m_server.hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = m_server.nextPendingWebSocketConnection();
        if (!socket) return;
        if (callIDOf(socket->requestUrl())) {
            open(std::move(socket));
        } else if (otherStreams) {
            // Ownership moves to the handler along with the socket.
            otherStreams(std::move(socket));
        } else {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            // Deletion is left to the event loop, so the socket is not destroyed right inside this
            // signal handler.
            socket.release()->deleteLater();
        }
    }
}

// Takes over a socket whose handshake is already complete, which is why a bad token is answered
// with a close code and not an HTTP status. The frame handlers are connected before play() starts
// the scenario.
void LiveStreamEndpoint::open(std::unique_ptr<QWebSocket> owned) {
    QWebSocket* socket = owned.release();
    socket->setParent(this);
    // Connected before the token check so that refused sockets are deleted too.
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    const QString callID = *callIDOf(socket->requestUrl());
    const QString token = QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    const std::optional<QString> issued = m_tokenFor(callID);
    // A refused socket is counted as unauthorized only: it never enters m_sockets or m_playbacks,
    // and its close code is not recorded.
    if (!issued || token.isEmpty() || token != *issued) {
        ++m_stats.unauthorized;
        ++m_callStats[callID].unauthorized;
        socket->close(static_cast<QWebSocketProtocol::CloseCode>(4401), QStringLiteral("unauthorized"));
        return;
    }
    ++m_stats.connections;
    ++m_callStats[callID].connections;
    m_sockets.append(socket);
    // One flag per scenario step, sized now; onAction() checks this size as well, because the
    // scenario may be replaced while the socket is open.
    m_playbacks.insert(socket, Playback{callID, {}, QList<bool>(m_steps.size(), false)});
    connect(socket, &QObject::destroyed, this, [this, socket] { m_playbacks.remove(socket); });
    // The deleteLater connected earlier is deferred, so the socket is still alive here and its
    // close code can be read.
    connect(socket, &QWebSocket::disconnected, this, [this, socket, callID] {
        m_stats.closeCodes.append(socket->closeCode());
        m_callStats[callID].closeCodes.append(socket->closeCode());
        if (onSocketClosed) onSocketClosed(callID, socket->closeCode());
    });
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket, callID](const QString& text) { onFrame(socket, callID, text); });
    // Binary frames are noted as rejections, but the socket stays open.
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, callID](const QByteArray&) {
        m_stats.rejections.append(QStringLiteral("binary frame"));
        m_callStats[callID].rejections.append(QStringLiteral("binary frame"));
    });
    play(socket);
}

void LiveStreamEndpoint::play(QWebSocket* socket) {
    for (const ScenarioStep& step : std::as_const(m_steps))
        if (!step.onAction) schedule(socket, step);
}

// The socket is the timer's context, so a step still waiting when the socket is destroyed never
// runs. The step is captured by value and does not depend on m_steps staying unchanged.
void LiveStreamEndpoint::schedule(QWebSocket* socket, const ScenarioStep& step) {
    QTimer::singleShot(std::chrono::milliseconds(step.atMs), socket, [this, socket, step] {
        const auto playback = m_playbacks.constFind(socket);
        if (playback == m_playbacks.cend()) return;
        // Decided when the timer fires, not when it is set: a step at 5000 ms is skipped if its
        // action arrived at any point in those five seconds.
        if (step.unlessAction && playback->actionsSeen.contains(*step.unlessAction)) return;
        perform(socket, step);
    });
}

// Relies on parseScenario's rule of one action per step: with no close code and no drop, the
// message must be present.
void LiveStreamEndpoint::perform(QWebSocket* socket, const ScenarioStep& step) {
    if (step.closeCode) {
        socket->close(static_cast<QWebSocketProtocol::CloseCode>(*step.closeCode));
        return;
    }
    if (step.drop) {
        // Ends the connection without a closing handshake, as a lost network would, whereas a
        // close step sends its code.
        socket->abort();
        return;
    }
    const QString callID = m_playbacks.value(socket).callID;
    const QString type = step.message->value(QLatin1StringView("type")).toString();
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(*step.message).toJson(QJsonDocument::Compact)));
    m_stats.sentTypes.append(type);
    m_callStats[callID].sentTypes.append(type);
    // Sent first, then reported: the callback marks the call ended, after which its token no
    // longer opens a new socket.
    if (type == QLatin1StringView("call.ended") && onCallEnded) onCallEnded(callID);
}

// Each arrival of an action starts at most one step, the first in scenario order that waits for it
// and has not run on this socket. With two steps on "x", the first "x" starts one, the second
// starts the other and a third starts nothing.
void LiveStreamEndpoint::onAction(QWebSocket* socket, const QString& action) {
    const auto playback = m_playbacks.find(socket);
    if (playback == m_playbacks.end()) return;
    // Remembered even when no step waits for it, since a timed step's unless_action may name it.
    playback->actionsSeen.insert(action);
    for (qsizetype i = 0; i < m_steps.size() && i < playback->actionStepsRun.size(); ++i) {
        if (m_steps[i].onAction != action || playback->actionStepsRun[i]) continue;
        // Marked when scheduled, not when performed, so a repeat during the delay moves on to the
        // next step.
        playback->actionStepsRun[i] = true;
        schedule(socket, m_steps[i]);
        return;
    }
}

// A rejected frame is only recorded; the client gets no answer and the connection goes on.
void LiveStreamEndpoint::onFrame(QWebSocket* socket, const QString& callID, const QString& text) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    const std::optional<QString> rejection =
        doc.isObject() ? check(callID, doc.object(), socket) : std::optional(QStringLiteral("not a JSON object"));
    if (!rejection) return;
    m_stats.rejections.append(*rejection);
    m_callStats[callID].rejections.append(*rejection);
}

// Returns the reason for refusing a frame, or nothing once it has been accepted and counted.
// Version and timestamp are checked before the type, so an unknown type with a bad version is
// reported for its version.
std::optional<QString> LiveStreamEndpoint::check(const QString& callID, const QJsonObject& frame, QWebSocket* socket) {
    const QString type = frame.value(QLatin1StringView("type")).toString();
    if (wholeNumber(frame.value(QLatin1StringView("version"))) != 1) return QStringLiteral("%1: version is not 1").arg(type);
    if (!isUtcDate(frame.value(QLatin1StringView("timestamp")))) return QStringLiteral("%1: bad timestamp").arg(type);

    if (type == QLatin1StringView("audio.chunk")) {
        const QString channel = frame.value(QLatin1StringView("channel")).toString();
        if (channel != QLatin1StringView("rep") && channel != QLatin1StringView("customer"))
            return QStringLiteral("audio.chunk: unknown channel");
        // Strict decoding refuses stray characters instead of skipping them. A full frame of 1600
        // bytes is 2136 Base64 characters, padding included.
        const auto decoded = QByteArray::fromBase64Encoding(frame.value(QLatin1StringView("payload")).toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!frame.value(QLatin1StringView("payload")).isString() || !decoded || decoded.decoded.size() != kFrameBytes)
            return QStringLiteral("audio.chunk: payload is not Base64 of %1 bytes").arg(kFrameBytes);
        const auto sequence = wholeNumber(frame.value(QLatin1StringView("sequence")));
        // Kept per call and channel, not per socket, so a client that reconnects must go on
        // counting. It starts at 0: after 1, 2 and 5, a 6 is accepted but another 5 or a 4 is not.
        quint64& last = m_lastSequence[callID][channel];
        // Paused or failed frames leave gaps; a sequence never repeats or goes back.
        if (!sequence || *sequence < 1 || quint64(*sequence) <= last)
            return QStringLiteral("audio.chunk: %1 sequence does not increase").arg(channel);
        // Reached only by accepted frames, so a refused one leaves its number free to be sent
        // again.
        last = quint64(*sequence);
        ++m_stats.chunks[channel];
        ++m_callStats[callID].chunks[channel];
        if (onAudioChunk) onAudioChunk(callID, channel, decoded.decoded);
        return std::nullopt;
    }
    if (type == QLatin1StringView("client.heartbeat")) {
        ++m_stats.heartbeats;
        ++m_callStats[callID].heartbeats;
        return std::nullopt;
    }
    if (type == QLatin1StringView("client.event")) {
        if (!frame.value(QLatin1StringView("action")).isString() || !frame.value(QLatin1StringView("payload")).isObject())
            return QStringLiteral("client.event: needs an action and a payload object");
        const QString action = frame.value(QLatin1StringView("action")).toString();
        m_stats.clientActions.append(action);
        m_callStats[callID].clientActions.append(action);
        // The action is reported before it can trigger a step.
        if (onClientAction) onClientAction(callID, action);
        onAction(socket, action);
        return std::nullopt;
    }
    return QStringLiteral("unexpected frame type");
}

qsizetype LiveStreamEndpoint::openSockets() const {
    // The list holds guarded pointers that turn null when a socket is deleted; those, and sockets
    // still closing, are not counted.
    return std::count_if(m_sockets.cbegin(), m_sockets.cend(), [](const QPointer<QWebSocket>& socket) {
        return socket && socket->state() == QAbstractSocket::ConnectedState;
    });
}

void LiveStreamEndpoint::closeAll(int code) {
    for (const QPointer<QWebSocket>& socket : std::as_const(m_sockets))
        if (socket) socket->close(static_cast<QWebSocketProtocol::CloseCode>(code));
}

// Cuts each connection without a close frame, unlike closeAll, which gives the client a code.
void LiveStreamEndpoint::dropAll() {
    for (const QPointer<QWebSocket>& socket : std::as_const(m_sockets))
        if (socket) socket->abort();
}

}  // namespace tx::dev
