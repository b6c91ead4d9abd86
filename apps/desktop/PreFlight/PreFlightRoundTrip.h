#pragma once

#include "Backend/CallSessionServiceError.h"
#include "Backend/CallWireTypes.h"
#include "Core/Cancellation.h"
#include "Core/Clocks.h"
#include "LiveStream/WebSocketTransport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace tx {

enum class PreFlightRoundTripError {
    InsufficientAudio,  // fewer than ten seconds of PCM; nothing was created or sent
    Incomplete,         // the server's completion did not prove the sample arrived
    TimedOut,           // the attempt's deadline passed
};
QString toWire(PreFlightRoundTripError error);  // "insufficientAudio", …

// The record's socket failed (refused, dropped, closed). Its text is Qt's and
// may quote the URL, so it is never logged.
struct WebSocketFailure {
    QString description;
    bool operator==(const WebSocketFailure&) const = default;
};

// The caller cancelled the run.
struct RoundTripCancelled {
    bool operator==(const RoundTripCancelled&) const = default;
};

using PreFlightRoundTripFailure =
    std::variant<PreFlightRoundTripError, CallSessionServiceError, TransportError, WebSocketFailure, RoundTripCancelled>;

namespace PreFlightRoundTripProtocol {
// The server's "preflight.complete" proves a saved check: at least ten seconds
// of bytes, transcripts counted on both sides. Integers only.
bool savedCompletion(const QJsonObject& message, int receivedTranscriptEvents);
}  // namespace PreFlightRoundTripProtocol

// The pre-flight server check: per attempt a new backend record, its socket,
// the first ten seconds of the sample as 200 "audio.chunk" messages, then the
// server's messages up to "preflight.complete", all under a deadline. A
// transient failure is retried with a new record after a pause.
//
// Runs on the caller's thread (it needs an event loop); the attempt's worker,
// deadline and the caller's cancellation race to settle it once.
class PreFlightRoundTrip {
public:
    using RecordMaker = std::function<QCoro::Task<CallSessionResult<PreFlightInfo>>()>;
    using Result = tl::expected<int, PreFlightRoundTripFailure>;

    static constexpr int kChunkBytes = 1600;
    static constexpr int kChunkCount = 200;
    static constexpr int kMinimumPCMBytes = kChunkBytes * kChunkCount;
    static constexpr qint64 kCloseCode = 1001;

    // `restBaseURL` decides whether a plain "ws" socket is acceptable: only to
    // loopback, and only when the REST base itself is plain HTTP to loopback.
    PreFlightRoundTrip(std::shared_ptr<WebSocketTransportProviding> transport, QUrl restBaseURL,
                       std::chrono::milliseconds deadline, std::chrono::milliseconds retryDelay, int maxAttempts,
                       WallClock now = systemWallClock());

    // The number of "preflight.transcript" messages of the passing attempt.
    QCoro::Task<Result> run(QByteArray pcm, RecordMaker createRecord, CancelToken cancel = {}) const;

    // One line of log text; never a message, body, URL or token.
    static QString describe(const PreFlightRoundTripFailure& failure);
    static bool isTransient(const PreFlightRoundTripFailure& failure);

    // The record's socket address with the "token" query item appended
    // (percent-encoded); none when the scheme is not acceptable.
    static std::optional<QUrl> socketURL(const PreFlightInfo& info, const QUrl& restBaseURL);
    // One compact "audio.chunk" message of the "rep" channel.
    static QByteArray encodeChunk(const QByteArray& pcm, qint64 sequence, const QDateTime& now);

    std::chrono::milliseconds deadline() const { return m_deadline; }
    std::chrono::milliseconds retryDelay() const { return m_retryDelay; }
    int maxAttempts() const { return m_maxAttempts; }

private:
    QCoro::Task<Result> exchange(PreFlightInfo info, QByteArray pcm, CancelToken cancel) const;

    std::shared_ptr<WebSocketTransportProviding> m_transport;
    QUrl m_restBaseURL;
    std::chrono::milliseconds m_deadline;
    std::chrono::milliseconds m_retryDelay;
    int m_maxAttempts;
    WallClock m_now;
};

}  // namespace tx
