/*
 * Streams a recorded sample to the server over a socket and judges from the replies whether it
 * arrived. PreFlightRoundTrip::run checks the length, obtains a record and hands it to exchange,
 * which starts runWorker and runDeadline detached and ties the caller's cancellation to the same
 * FirstOutcome. exchange then waits on that object, and afterwards stops the deadline and cancels
 * the socket. Failures of all kinds travel in one variant, which isTransient sorts for retrying
 * and describe turns into log text.
 */
#include "PreFlightRoundTrip.h"

#include "Core/Logging.h"
#include "Core/RecordCodec.h"
#include "Core/SerialExecutor.h"
#include "LiveStream/LiveMessages.h"
#include "Platform/HostPolicy.h"

#include <QJsonDocument>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>

#include <coroutine>

namespace tx {

namespace {

const Logger& logger() {
    static const Logger log("pre-flight");
    return log;
}

// The first of an attempt's three outcomes (worker result, deadline, caller
// cancellation) wins; the waiting caller is resumed exactly once, on its own
// thread, and never while the lock is held.
class FirstOutcome {
public:
    using Result = PreFlightRoundTrip::Result;

    // Stores the result even when nobody waits yet; await_ready then finds it and the caller does
    // not suspend. Later calls return without touching the stored result.
    void settle(Result result) {
        std::coroutine_handle<> waiter;
        QObject* context = nullptr;
        {
            QMutexLocker lock(&m_lock);
            if (m_settled) return;
            m_settled = true;
            m_result = std::move(result);
            // Taking the handle out under the lock leaves the member empty, and the local copy can
            // then be used after the lock is released.
            waiter = std::exchange(m_continuation, {});
            context = m_context;
        }
        // The queued call goes through the event loop of the context's thread even if settle
        // already runs there. The waiting coroutine therefore does not continue inside the
        // settling call, for example in the middle of the cancel callback.
        if (waiter)
            QMetaObject::invokeMethod(
                context, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

    auto wait() {
        struct Awaiter {
            FirstOutcome& outcome;
            bool await_ready() {
                QMutexLocker lock(&outcome.m_lock);
                return outcome.m_settled;
            }
            bool await_suspend(std::coroutine_handle<> handle) {
                // A QObject belongs to the thread that creates it, so this one gives settle a
                // target for posting back to the waiting thread.
                auto context = std::make_unique<QObject>();  // lives on the waiting thread
                QMutexLocker lock(&outcome.m_lock);
                // A result can arrive between await_ready and this lock. Returning false continues
                // the caller at once; storing the handle now would leave it suspended for good,
                // because settle has already looked for a waiter. The unused context is freed by
                // its unique_ptr.
                if (outcome.m_settled) return false;
                outcome.m_continuation = handle;
                outcome.m_context = context.release();
                return true;
            }
            Result await_resume() {
                QMutexLocker lock(&outcome.m_lock);
                // Runs on the waiting thread, where the context was created. The pointer is null
                // when the caller never suspended, and deleting null does nothing.
                delete std::exchange(outcome.m_context, nullptr);
                return *outcome.m_result;
            }
        };
        return Awaiter{*this};
    }

private:
    QMutex m_lock;
    std::coroutine_handle<> m_continuation;
    QObject* m_context = nullptr;
    std::optional<Result> m_result;
    bool m_settled = false;
};

QString caseName(CallSessionServiceError::Kind kind) {
    switch (kind) {
        case CallSessionServiceError::Kind::Backend: return QStringLiteral("backend");
        case CallSessionServiceError::Kind::Http: return QStringLiteral("http");
        case CallSessionServiceError::Kind::DecodeFailed: return QStringLiteral("decodeFailed");
        case CallSessionServiceError::Kind::InvalidWSURL: return QStringLiteral("invalidWSURL");
        case CallSessionServiceError::Kind::MissingClerkJWT: return QStringLiteral("missingClerkJWT");
    }
    return {};
}

QString transportKind(TransportError::Kind kind) {
    switch (kind) {
        case TransportError::Kind::NoConnection: return QStringLiteral("noConnection");
        case TransportError::Kind::TimedOut: return QStringLiteral("timedOut");
        case TransportError::Kind::Cancelled: return QStringLiteral("cancelled");
        case TransportError::Kind::Failed: return QStringLiteral("failed");
        case TransportError::Kind::TooLarge: return QStringLiteral("tooLarge");
    }
    return {};
}

tl::unexpected<PreFlightRoundTripFailure> fail(PreFlightRoundTripFailure failure) { return tl::unexpected(std::move(failure)); }

// Each error type a CallSessionFailure can hold is also an alternative of the wider variant, so
// returning the visited value converts it.
PreFlightRoundTripFailure failureOf(const CallSessionFailure& failure) {
    return std::visit([](const auto& e) -> PreFlightRoundTripFailure { return e; }, failure);
}

// Sends the 200 chunks back to back, then reads up to "preflight.complete".
QCoro::Task<PreFlightRoundTrip::Result> sendAndAwaitCompletion(std::shared_ptr<WebSocketTaskProviding> socket, QByteArray pcm,
                                                               WallClock now) {
    for (int i = 0; i < PreFlightRoundTrip::kChunkCount; ++i) {
        // mid shortens the slice at the end of the data, so the size check catches a sample that
        // is too short. 200 chunks of 1600 bytes cover 320000 bytes; anything beyond that is not
        // sent.
        const QByteArray chunk = pcm.mid(qsizetype(i) * PreFlightRoundTrip::kChunkBytes, PreFlightRoundTrip::kChunkBytes);
        if (chunk.size() != PreFlightRoundTrip::kChunkBytes) co_return fail(PreFlightRoundTripError::Incomplete);
        // Sequence numbers start at 1, so the chunks carry 1 to 200. The clock is read per chunk,
        // giving each its own time.
        const QByteArray text = PreFlightRoundTrip::encodeChunk(chunk, i + 1, now());
        auto send = socket->send(WSMessage::ofText(text));
        auto sent = co_await send;
        if (!sent) co_return fail(WebSocketFailure{sent.error()});
    }
    int transcripts = 0;
    // Reading starts after the last chunk is sent. The loop has no time limit of its own: it ends
    // on a receive error or a completion message, and the deadline settles the attempt separately.
    for (;;) {
        auto receive = socket->receive();
        auto message = co_await receive;
        if (!message) co_return fail(WebSocketFailure{message.error()});
        // Binary frames, text that is not a JSON object and messages without a string type are
        // skipped and do not fail the check.
        if (message->kind != WSMessage::Kind::Text) continue;
        const QJsonDocument document = QJsonDocument::fromJson(message->bytes);
        if (!document.isObject()) continue;
        const QJsonObject object = document.object();
        const QJsonValue type = object.value(QLatin1StringView("type"));
        if (!type.isString()) continue;
        if (type.toString() == QLatin1StringView("preflight.transcript")) {
            // Only transcripts that arrive before the completion count; a completion with none
            // before it ends as Incomplete.
            ++transcripts;
        } else if (type.toString() == QLatin1StringView("preflight.complete")) {
            if (PreFlightRoundTripProtocol::savedCompletion(object, transcripts)) co_return transcripts;
            co_return fail(PreFlightRoundTripError::Incomplete);
        }
    }
}

// Can still be running after exchange has returned, so it shares ownership of the socket and the
// outcome. A result that comes after the deadline or a cancellation is dropped by settle.
QCoro::Task<> runWorker(std::shared_ptr<WebSocketTaskProviding> socket, QByteArray pcm, WallClock now,
                        std::shared_ptr<FirstOutcome> outcome) {
    auto work = sendAndAwaitCompletion(std::move(socket), std::move(pcm), std::move(now));
    auto result = co_await work;
    outcome->settle(std::move(result));
}

QCoro::Task<> runDeadline(std::chrono::milliseconds deadline, CancelToken stop, std::shared_ptr<FirstOutcome> outcome) {
    auto sleep = cancellableSleep(deadline, stop);
    // False means the sleep was cut short because the attempt is already over, and then there is
    // nothing to settle.
    const bool elapsed = co_await sleep;
    if (elapsed) outcome->settle(fail(PreFlightRoundTripError::TimedOut));
}

}  // namespace

QString toWire(PreFlightRoundTripError error) {
    switch (error) {
        case PreFlightRoundTripError::InsufficientAudio: return QStringLiteral("insufficientAudio");
        case PreFlightRoundTripError::Incomplete: return QStringLiteral("incomplete");
        case PreFlightRoundTripError::TimedOut: return QStringLiteral("timedOut");
    }
    return {};
}

bool PreFlightRoundTripProtocol::savedCompletion(const QJsonObject& message, int receivedTranscriptEvents) {
    if (message.value(QLatin1StringView("type")).toString() != QLatin1StringView("preflight.complete")) return false;
    // A missing or non-integer field gives no value and fails the check. The two transcript counts
    // need only be above zero, not equal: 320000 bytes with 3 counted by the server and 2 received
    // here passes.
    const auto repBytes = json::toInteger(message.value(QLatin1StringView("rep_bytes")));
    const auto received = json::toInteger(message.value(QLatin1StringView("transcript_chunks_received")));
    return repBytes && *repBytes >= PreFlightRoundTrip::kMinimumPCMBytes && received && *received > 0 &&
           receivedTranscriptEvents > 0;
}

PreFlightRoundTrip::PreFlightRoundTrip(std::shared_ptr<WebSocketTransportProviding> transport, QUrl restBaseURL,
                                       std::chrono::milliseconds deadline, std::chrono::milliseconds retryDelay, int maxAttempts,
                                       WallClock now)
    : m_transport(std::move(transport)),
      m_restBaseURL(std::move(restBaseURL)),
      m_deadline(deadline),
      m_retryDelay(retryDelay),
      m_maxAttempts(maxAttempts),
      m_now(std::move(now)) {}

QString PreFlightRoundTrip::describe(const PreFlightRoundTripFailure& failure) {
    struct Text {
        QString operator()(PreFlightRoundTripError e) const { return QStringLiteral("PreFlightRoundTripError.") + toWire(e); }
        QString operator()(const CallSessionServiceError& e) const {
            switch (e.kind) {
                case CallSessionServiceError::Kind::Http: return QStringLiteral("http %1").arg(e.status);
                case CallSessionServiceError::Kind::Backend: return QStringLiteral("backend %1 %2").arg(e.status).arg(e.code);
                default: return QStringLiteral("CallSessionServiceError.") + caseName(e.kind);
            }
        }
        QString operator()(const TransportError& e) const { return QStringLiteral("transport ") + transportKind(e.kind); }
        QString operator()(const WebSocketFailure&) const { return QStringLiteral("websocket failure"); }
        QString operator()(const RoundTripCancelled&) const { return QStringLiteral("cancelled"); }
    };
    return std::visit(Text{}, failure);
}

// Decides whether another attempt is worthwhile. A 503 is retried and a 404 is not; a timeout is,
// while Incomplete and InsufficientAudio are not, nor is anything the caller cancelled.
bool PreFlightRoundTrip::isTransient(const PreFlightRoundTripFailure& failure) {
    struct Transient {
        bool operator()(PreFlightRoundTripError e) const { return e == PreFlightRoundTripError::TimedOut; }
        bool operator()(const CallSessionServiceError& e) const {
            if (e.kind == CallSessionServiceError::Kind::Backend) return e.status >= 500;
            if (e.kind == CallSessionServiceError::Kind::Http) return e.status >= 500 || e.status == 0;
            return false;
        }
        bool operator()(const TransportError& e) const { return e.kind != TransportError::Kind::Cancelled; }
        bool operator()(const WebSocketFailure&) const { return true; }
        bool operator()(const RoundTripCancelled&) const { return false; }
    };
    return std::visit(Transient{}, failure);
}

// A wss address passes for any host. A ws address passes only if both it and the REST base point
// to loopback and the REST scheme is http, so a remote backend cannot lead to an unencrypted
// socket.
std::optional<QUrl> PreFlightRoundTrip::socketURL(const PreFlightInfo& info, const QUrl& restBaseURL) {
    const QUrl& ws = info.wsURL;
    if (!ws.isValid() || ws.host().isEmpty()) return std::nullopt;
    const QString scheme = ws.scheme().toLower();
    const bool plainToLoopback = scheme == QLatin1StringView("ws") && platform::isLoopbackHost(ws.host()) &&
                                 restBaseURL.scheme().toLower() == QLatin1StringView("http") &&
                                 platform::isLoopbackHost(restBaseURL.host());
    if (scheme != QLatin1StringView("wss") && !plainToLoopback) return std::nullopt;
    QUrl url = ws;
    // Works on the encoded form so that existing items keep their escapes: a query of "a=1"
    // becomes "a=1&token=" plus the token.
    QString query = ws.query(QUrl::FullyEncoded);
    if (!query.isEmpty()) query += QLatin1Char('&');
    // Percent-encoding keeps characters such as "&", "=" or "+" in the token from being read as
    // query syntax.
    query += QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(info.sessionToken));
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

QByteArray PreFlightRoundTrip::encodeChunk(const QByteArray& pcm, qint64 sequence, const QDateTime& now) {
    // Base64 makes the payload larger: 1600 bytes of PCM become 2136 characters of text.
    const AudioChunk chunk{QStringLiteral("audio.chunk"),       1,        now,         QStringLiteral("rep"),
                           QString::fromLatin1(pcm.toBase64()), sequence, std::nullopt};
    const auto object = encodeRecord(chunk);
    if (!object) return {};
    return QJsonDocument(*object).toJson(QJsonDocument::Compact);
}

QCoro::Task<PreFlightRoundTrip::Result> PreFlightRoundTrip::run(QByteArray pcm, RecordMaker createRecord,
                                                                CancelToken cancel) const {
    if (pcm.size() < kMinimumPCMBytes) co_return fail(PreFlightRoundTripError::InsufficientAudio);
    // The loop ends only through a return. With maxAttempts of 2, a transient first failure pauses
    // and repeats, and a second one fails the test attempt < m_maxAttempts and is returned. The
    // first attempt runs whatever the limit is.
    for (int attempt = 1;; ++attempt) {
        // Stays "none" in the log when creating the record itself failed.
        QString record = QStringLiteral("none");
        PreFlightRoundTripFailure failure;
        auto create = createRecord();
        auto created = co_await create;
        if (created) {
            record = created->recordID;
            auto exchanging = exchange(*created, pcm, cancel);
            auto result = co_await exchanging;
            // A success is returned without looking at the token, so a cancellation that comes
            // just after it does not discard it.
            if (result) co_return result;
            failure = result.error();
        } else {
            failure = failureOf(created.error());
        }
        // Tested before the failure is classified: a cancellation can surface as another error,
        // which would otherwise be logged and perhaps retried.
        if (cancel.isCancelled()) co_return fail(RoundTripCancelled{});
        const QString text = describe(failure);
        if (attempt < m_maxAttempts && isTransient(failure)) {
            logger().error(QStringLiteral("Pre-flight server check attempt %1 failed (record %2): %3 — retrying")
                               .arg(attempt)
                               .arg(record, text));
            auto pause = cancellableSleep(m_retryDelay, cancel);
            const bool slept = co_await pause;
            if (!slept) co_return fail(RoundTripCancelled{});
            continue;
        }
        logger().error(
            QStringLiteral("Pre-flight server check failed on attempt %1 (record %2): %3").arg(attempt).arg(record, text));
        co_return fail(failure);
    }
}

QCoro::Task<PreFlightRoundTrip::Result> PreFlightRoundTrip::exchange(PreFlightInfo info, QByteArray pcm,
                                                                     CancelToken cancel) const {
    const std::optional<QUrl> url = socketURL(info, m_restBaseURL);
    // Only the scheme goes into the error, not the address. This kind is not transient, so run
    // gives up without another attempt.
    if (!url) co_return fail(CallSessionServiceError::invalidWSURL(info.wsURL.scheme()));
    std::shared_ptr<WebSocketTaskProviding> socket = m_transport->webSocketTask(*url);
    socket->resume();

    // Shared by the worker, the deadline and the cancel callback, since any of them may outlast
    // the others.
    auto outcome = std::make_shared<FirstOutcome>();
    startDetached(runWorker(socket, std::move(pcm), m_now, outcome));
    // Separate from the caller's token, so that ending this attempt's deadline does not cancel the
    // whole run.
    CancelToken stopDeadline;
    startDetached(runDeadline(m_deadline, stopDeadline, outcome));
    const int onCancel = cancel.onCancel([outcome] { outcome->settle(fail(RoundTripCancelled{})); });

    auto waiting = outcome->wait();
    Result result = co_await waiting;
    // The caller's token serves all attempts, so a callback left on it would keep this attempt's
    // outcome alive and pile up with each retry.
    cancel.remove(onCancel);
    stopDeadline.cancel();
    socket->cancel(kCloseCode, {});
    co_return result;
}

}  // namespace tx
