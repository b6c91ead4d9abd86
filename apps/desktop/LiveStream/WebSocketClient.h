#pragma once

#include "Core/AsyncQueue.h"
#include "Core/Cancellation.h"
#include "Core/Clocks.h"
#include "Core/Logging.h"
#include "Core/SerialExecutor.h"
#include "Core/TaskScope.h"
#include "LiveStream/InboundDecoding.h"
#include "LiveStream/ReconnectClock.h"
#include "LiveStream/WebSocketTransport.h"

#include <QMutex>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

namespace tx {

// Why the live connection of a call failed, or why a frame was not sent.
struct WSClientError {
    enum class Kind { Disconnected, ConnectionFailed, Unauthorized, Throttled, EngineConflict, Replaced, InvalidURL };
    Kind kind = Kind::Disconnected;
    std::optional<qint64> closeCode;  // disconnected: the last close code observed, if any
    QString message;                  // connectionFailed

    static WSClientError disconnected(std::optional<qint64> closeCode) { return {Kind::Disconnected, closeCode, {}}; }
    static WSClientError connectionFailed(QString message) { return {Kind::ConnectionFailed, {}, std::move(message)}; }
    static WSClientError unauthorized() { return {Kind::Unauthorized, {}, {}}; }
    static WSClientError throttled() { return {Kind::Throttled, {}, {}}; }
    static WSClientError engineConflict() { return {Kind::EngineConflict, {}, {}}; }
    static WSClientError replaced() { return {Kind::Replaced, {}, {}}; }
    static WSClientError invalidURL() { return {Kind::InvalidURL, {}, {}}; }

    bool operator==(const WSClientError&) const = default;
};

// The user-facing sentence of a live-stream failure.
QString describe(const WSClientError& error);

struct WSConnectionState {
    enum class Kind { Disconnected, Connecting, Connected, Reconnecting, Failed };
    Kind kind = Kind::Disconnected;
    qint64 attempt = 0;                  // reconnecting: counts from 1 since the counter was last reset
    std::optional<WSClientError> error;  // failed

    static WSConnectionState disconnected() { return {Kind::Disconnected, 0, {}}; }
    static WSConnectionState connecting() { return {Kind::Connecting, 0, {}}; }
    static WSConnectionState connected() { return {Kind::Connected, 0, {}}; }
    static WSConnectionState reconnecting(qint64 attempt) { return {Kind::Reconnecting, attempt, {}}; }
    static WSConnectionState failed(WSClientError error) { return {Kind::Failed, 0, std::move(error)}; }

    bool operator==(const WSConnectionState&) const = default;
};

// Why one socket stopped.
enum class WSDisconnectReason { Unauthorized, Throttled, Replaced, EngineConflict, Clean, Transient };

struct WSCloseClassifier {
    // 1000 clean, 4401/4429/4002/4409 terminal, none or any other code transient.
    static WSDisconnectReason classify(std::optional<qint64> closeCode);
};

// A send that failed below the client: the socket's or the encoder's own description.
struct SocketFailure {
    QString description;
    bool operator==(const SocketFailure&) const = default;
};
struct EncodingFailure {
    QString description;
    bool operator==(const EncodingFailure&) const = default;
};
using WSSendError = std::variant<WSClientError, SocketFailure, EncodingFailure>;
QString describe(const WSSendError& error);

// Where the audio uplink sends its frames. send() resumes on the caller's thread.
class WebSocketSendProviding {
public:
    virtual ~WebSocketSendProviding() = default;
    // Sends the bytes as one text message.
    virtual QCoro::Task<tl::expected<void, WSSendError>> send(QByteArray bytes) = 0;
};

// ws(s)://host[:port]/v1/calls/<call>/stream?token=…&live_engine=v2&client_caps=auto_end;
// none without a host, or for an empty, "." or ".." call ID.
std::optional<QUrl> liveStreamURL(const QUrl& baseURL, const QString& callID, const QString& sessionToken);

// Inbound events held for a consumer that has fallen behind: minutes of a
// call's backlog, and no more memory than this whatever their size. Beyond
// either the oldest are dropped, counted and logged.
inline constexpr std::size_t kMaxQueuedInboundEvents = 10'000;
inline constexpr std::size_t kMaxQueuedInboundBytes = 16 * 1024 * 1024;
inline constexpr std::chrono::milliseconds kDropReportInterval{10'000};

// The one live-stream client: a call's socket, its events across reconnects,
// close-code classification and the bounded reconnect window. All its work
// runs on its executor thread (its own unless the composer passes one to
// share); every operation may be called from any thread and returns to the
// caller's thread.
class WebSocketClient final : public QObject, public WebSocketSendProviding {
    Q_OBJECT
public:
    WebSocketClient(QUrl baseURL, std::shared_ptr<WebSocketTransportProviding> transport, double reconnectWindowSeconds,
                    std::shared_ptr<ReconnectClock> reconnectClock, SleepFunction sleep = systemSleep(),
                    WallClock now = systemWallClock(), std::shared_ptr<ExecutorThread> executor = {});
    ~WebSocketClient() override;

    // The thread the client runs on, for the objects of a call that share it.
    const std::shared_ptr<ExecutorThread>& executorThread() const { return m_executor; }

    WSConnectionState state() const;
    // A new stream that starts with the current state; only the newest one is fed.
    AsyncQueue<WSConnectionState> stateStream();

    // Starts the call's socket and returns its event stream, which spans all
    // reconnects; fails only with invalidURL.
    QCoro::Task<tl::expected<AsyncQueue<WSInboundEvent>, WSClientError>> connect(QString callID, QString sessionToken);
    QCoro::Task<tl::expected<void, WSSendError>> send(QByteArray bytes) override;
    QCoro::Task<tl::expected<void, WSSendError>> sendText(QString text);
    QCoro::Task<tl::expected<void, WSSendError>> sendClientEvent(QString action, JSONPayload payload);
    QCoro::Task<> disconnect();

private:
    struct Receipt {
        WSDisconnectReason reason;
        bool sawTraffic;
    };
    struct Attempt {
        WSDisconnectReason reason;
        bool restartedWindow;
    };

    tl::expected<AsyncQueue<WSInboundEvent>, WSClientError> connectHere(const QString& callID, const QString& token);
    QCoro::Task<tl::expected<void, WSSendError>> sendHere(QByteArray bytes);
    QCoro::Task<> connectionLoop(std::shared_ptr<WebSocketTaskProviding> initialTask, CancelToken token);
    QCoro::Task<Receipt> receiveUntilDisconnect(std::shared_ptr<WebSocketTaskProviding> task, CancelToken token);
    QCoro::Task<Attempt> reEstablishOnce(CancelToken token);
    void finishFor(WSDisconnectReason reason);
    void finishFailed(const WSClientError& error);
    void finishClean();
    void stopCall();
    void setState(const WSConnectionState& state);
    // Logs the events the full queue dropped since the last report, throttled.
    void reportDroppedEvents(bool final);

    std::shared_ptr<ExecutorThread> m_executor;
    TaskScope m_tasks;  // the connection loop
    Logger m_log{"ws-client"};
    QUrl m_baseURL;
    std::shared_ptr<WebSocketTransportProviding> m_transport;
    double m_reconnectWindowSeconds;
    std::shared_ptr<ReconnectClock> m_reconnectClock;
    SleepFunction m_sleep;
    WallClock m_now;

    std::shared_ptr<WebSocketTaskProviding> m_currentTask;
    std::optional<CancelToken> m_loopToken;
    std::optional<AsyncQueue<WSInboundEvent>> m_events;
    std::optional<QString> m_currentCallID;
    std::optional<QString> m_currentToken;
    std::optional<qint64> m_lastObservedCloseCode;
    std::size_t m_reportedDrops = 0;
    std::optional<QDateTime> m_lastDropReport;

    mutable QMutex m_stateMutex;  // the state and its stream are also read from other threads
    WSConnectionState m_state;
    std::optional<AsyncQueue<WSConnectionState>> m_stateStream;
};

}  // namespace tx
