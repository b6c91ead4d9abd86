/*
 * Scripts the server side of a pre-flight audio check, from the answer to the creation request to
 * the last message on the record's socket. Sockets arrive through the live endpoint's handler for
 * other paths, are matched to a record and its token in open, and then feed onFrame, which counts
 * and hashes the chunks it accepts. The last chunk triggers answer, which sends what the scenario
 * asks for and lets finish write the outcome into the backend's record. Scenarios about creation
 * never reach a socket: they are set as a fault on the creation route. A socket keeps the scenario
 * it was opened with, so a later change affects new sockets only.
 */
#include "PreFlightStreamEndpoint.h"

#include "DevBackend.h"
#include "HttpReplies.h"
#include "LiveStreamEndpoint.h"

#include <QHttpServer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

#include <array>
#include <cmath>

namespace tx::dev {

namespace {

// Both directions of the name conversion scan this table, so a scenario without an entry can't be
// chosen by name and has an empty wire name. The length is written out, so a new entry also needs
// a larger number here.
constexpr std::array<std::pair<PreFlightScenario, const char*>, 14> kNames{{
    {PreFlightScenario::Pass, "pass"},
    {PreFlightScenario::Create500, "create-500"},
    {PreFlightScenario::Create503, "create-503"},
    {PreFlightScenario::Create401, "create-401"},
    {PreFlightScenario::Create404, "create-404"},
    {PreFlightScenario::CreateNever, "create-never"},
    {PreFlightScenario::HandshakeRefused, "handshake-refused"},
    {PreFlightScenario::DropMidSend, "drop-mid-send"},
    {PreFlightScenario::CompleteBeforeTranscript, "complete-before-transcript"},
    {PreFlightScenario::RepBytesShort, "rep-bytes-319999"},
    {PreFlightScenario::RepBytesString, "rep-bytes-string"},
    {PreFlightScenario::NoTranscriptCount, "no-transcript-count"},
    {PreFlightScenario::Silent, "silent"},
    {PreFlightScenario::SilentFirstAttempt, "silent-first-attempt"},
}};

// "/v1/pre-flight/<id>/stream" → id
std::optional<QString> recordIDOf(const QUrl& url) {
    // The leading slash yields an empty first part, so "/v1/pre-flight/abc/stream" splits into "",
    // "v1", "pre-flight", "abc" and "stream": five parts with the id at index 3. Decoding comes
    // before the split, so an encoded slash inside the id adds a part and the path is refused.
    const QStringList parts = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'));
    if (parts.size() != 5 || !parts[0].isEmpty() || parts[1] != QLatin1StringView("v1") ||
        parts[2] != QLatin1StringView("pre-flight") || parts[3].isEmpty() || parts[4] != QLatin1StringView("stream"))
        return std::nullopt;
    return parts[3];
}

// UTC with whole seconds: "2026-12-16T08:00:00Z".
bool isWholeSecondUtc(const QJsonValue& v) {
    // The pattern fixes the shape and excludes fractions and offsets, but it would accept month
    // 13; the parse that follows rejects dates that don't exist.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));
    return v.isString() && form.match(v.toString()).hasMatch() && QDateTime::fromString(v.toString(), Qt::ISODate).isValid();
}

// Gives the HTTP status for scenarios that fail creation with an answer. CreateNever gets none
// here because it hangs instead of answering, and setScenario handles it separately.
std::optional<int> creationStatus(PreFlightScenario scenario) {
    switch (scenario) {
        case PreFlightScenario::Create500: return 500;
        case PreFlightScenario::Create503: return 503;
        case PreFlightScenario::Create401: return 401;
        case PreFlightScenario::Create404: return 404;
        default: return std::nullopt;
    }
}

void send(QWebSocket* socket, const QJsonObject& message) {
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

}  // namespace

// State of one accepted socket, shared by its signal handlers and freed with the last of them. The
// QPointer turns null once the QWebSocket is destroyed, so a holder of this struct can tell that
// nobody is left to answer.
struct PreFlightStreamEndpoint::Socket {
    QPointer<QWebSocket> socket;
    QString recordID;
    PreFlightScenario scenario = PreFlightScenario::Pass;
    qint64 lastSequence = 0;
    bool allZero = true;
    bool answered = false;
    QCryptographicHash hash{QCryptographicHash::Sha256};
};

QString toWire(PreFlightScenario scenario) {
    for (const auto& [value, name] : kNames)
        if (value == scenario) return QLatin1StringView(name);
    return {};
}

std::optional<PreFlightScenario> preFlightScenarioFromWire(const QString& name) {
    for (const auto& [value, wire] : kNames)
        if (name == QLatin1StringView(wire)) return value;
    return std::nullopt;
}

// Returns the endpoint already attached if there is one, so the routes are registered once per
// backend. A new one is owned by the backend as its QObject parent.
PreFlightStreamEndpoint* PreFlightStreamEndpoint::attach(DevBackend& backend) {
    if (auto* existing = of(backend)) return existing;
    return new PreFlightStreamEndpoint(backend);
}

PreFlightStreamEndpoint* PreFlightStreamEndpoint::of(DevBackend& backend) {
    return backend.findChild<PreFlightStreamEndpoint*>(QString(), Qt::FindDirectChildrenOnly);
}

PreFlightStreamEndpoint::PreFlightStreamEndpoint(DevBackend& backend) : QObject(&backend), m_backend(backend) {
    // Installing this handler replaces any earlier one, because the live endpoint has a single
    // slot for sockets on other paths.
    LiveStreamEndpoint::attach(backend)->otherStreams = [this](std::unique_ptr<QWebSocket> socket) { open(std::move(socket)); };
    // Like the live socket: a route takes the upgrade and answers nothing, so
    // the handshake goes on; a refused handshake answers 403 instead.
    backend.httpServer().route(QStringLiteral("/v1/pre-flight/<arg>/stream"),
                               [this](const QString&, const QHttpServerRequest&, QHttpServerResponder&& responder) {
                                   if (m_scenario != PreFlightScenario::HandshakeRefused) return;
                                   ++m_refusals;
                                   responder.write(QHttpServerResponder::StatusCode::Forbidden);
                               });
    backend.httpServer().route(
        QStringLiteral("/_dev/pre-flight/scenario"), QHttpServerRequest::Method::Post, [this](const QHttpServerRequest& request) {
            // A body that isn't a JSON object gives an empty object and so an undefined value,
            // which the string check turns into a 400 just like an unknown name.
            const QJsonValue name = QJsonDocument::fromJson(request.body()).object().value(QStringLiteral("scenario"));
            if (!name.isString() || !setScenario(name.toString()))
                return QHttpServerResponse(QHttpServerResponder::StatusCode::BadRequest);
            return QHttpServerResponse(QHttpServerResponder::StatusCode::NoContent);
        });
    const QString chosen = qEnvironmentVariable("TX_DEV_PREFLIGHT_SCENARIO", QStringLiteral("pass"));
    // An unknown name only warns: the scenario then stays at the member's default, Pass.
    if (!setScenario(chosen)) qWarning("dev-backend: unknown pre-flight scenario %s", qPrintable(chosen));
}

bool PreFlightStreamEndpoint::setScenario(const QString& name) {
    const auto scenario = preFlightScenarioFromWire(name);
    if (!scenario) return false;
    setScenario(*scenario);
    return true;
}

void PreFlightStreamEndpoint::setScenario(PreFlightScenario scenario) {
    m_scenario = scenario;
    // Restarting the count makes SilentFirstAttempt begin again with a silent socket each time a
    // scenario is set, even if it is the same one.
    m_socketsInScenario = 0;
    const QString method = QStringLiteral("POST");
    const QString rule = QStringLiteral("/v1/pre-flight");
    if (const auto status = creationStatus(scenario)) {
        RouteFault fault;
        fault.status = *status;
        fault.body = QJsonDocument(QJsonObject{{QStringLiteral("detail"), QStringLiteral("scripted failure")}})
                         .toJson(QJsonDocument::Compact);
        m_backend.setFault(method, rule, fault);
        m_creationFaultSet = true;
    } else if (scenario == PreFlightScenario::CreateNever) {
        RouteFault fault;
        fault.hang = true;
        m_backend.setFault(method, rule, fault);
        // The flag remembers that the fault on the creation route came from here. Without it,
        // choosing a socket scenario would also wipe a fault that someone else put on that route.
        m_creationFaultSet = true;
    } else if (m_creationFaultSet) {
        m_backend.setFault(method, rule, RouteFault{});  // a fault with no effect: creation answers again
        m_creationFaultSet = false;
    }
}

void PreFlightStreamEndpoint::open(std::unique_ptr<QWebSocket> owned) {
    // Ownership passes from the unique_ptr to this object as QObject parent, and the socket then
    // deletes itself after disconnecting. This holds for refused sockets too, which get no other
    // handlers.
    QWebSocket* raw = owned.release();
    raw->setParent(this);
    connect(raw, &QWebSocket::disconnected, raw, &QObject::deleteLater);
    const std::optional<QString> recordID = recordIDOf(raw->requestUrl());
    const DevPreFlightRecord* record = nullptr;
    for (const DevPreFlightRecord& candidate : std::as_const(m_backend.state().preFlightRecords))
        if (recordID && candidate.recordID == *recordID) record = &candidate;
    const QString token = QUrlQuery(raw->requestUrl()).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    // The empty-token test comes before the comparison so that a record with an empty session
    // token can't be opened by leaving the token out. An unknown record gets the same 4401 as a
    // wrong token.
    if (!record || token.isEmpty() || token != record->sessionToken) {
        raw->close(static_cast<QWebSocketProtocol::CloseCode>(4401), QStringLiteral("unauthorized"));
        return;
    }
    // Ids are not removed from m_opened here on disconnect, so a reconnect for the same record is
    // closed as well; a retry needs a new record. The scenario is tested again because it may have
    // changed since the handshake went through.
    if (m_opened.contains(*recordID) || m_scenario == PreFlightScenario::HandshakeRefused) {
        raw->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("one socket per record"));
        return;
    }
    m_opened.insert(*recordID);
    ++m_connections;
    auto socket = std::make_shared<Socket>();
    socket->socket = raw;
    socket->recordID = *recordID;
    socket->scenario = m_scenario;
    // Only accepted sockets are counted. The first becomes Silent and the second and later ones
    // Pass, so the rest of the code never sees SilentFirstAttempt on a socket.
    if (m_scenario == PreFlightScenario::SilentFirstAttempt)
        socket->scenario = ++m_socketsInScenario == 1 ? PreFlightScenario::Silent : PreFlightScenario::Pass;
    m_stats.insert(*recordID, {});
    // The close code can still be read here although deletion was connected first, because
    // deleteLater waits for the event loop.
    connect(raw, &QWebSocket::disconnected, this, [this, id = *recordID, raw] { m_stats[id].closeCode = raw->closeCode(); });
    connect(raw, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) { onFrame(socket, text); });
    connect(raw, &QWebSocket::binaryMessageReceived, this,
            [this, socket](const QByteArray&) { m_stats[socket->recordID].rejections.append(QStringLiteral("binary frame")); });
}

// Every check comes before the first change of state, so a refused frame leaves only its reason in
// the statistics; the hash, the counters and the expected sequence stay as they were. The socket
// stays open after a refusal.
void PreFlightStreamEndpoint::onFrame(const std::shared_ptr<Socket>& socket, const QString& text) {
    PreFlightStreamStats& stats = m_stats[socket->recordID];
    const auto reject = [&stats](const QString& why) { stats.rejections.append(why); };
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject()) return reject(QStringLiteral("not a JSON object"));
    const QJsonObject frame = document.object();
    if (frame.value(QLatin1StringView("type")).toString() != QLatin1StringView("audio.chunk"))
        return reject(QStringLiteral("not an audio.chunk"));
    // A missing or unusable version yields an empty optional, which compares unequal to 1 and is
    // refused as well.
    if (wholeNumber(frame.value(QLatin1StringView("version"))) != 1) return reject(QStringLiteral("version is not 1"));
    if (frame.value(QLatin1StringView("channel")).toString() != QLatin1StringView("rep"))
        return reject(QStringLiteral("channel is not rep"));
    if (!isWholeSecondUtc(frame.value(QLatin1StringView("timestamp"))))
        return reject(QStringLiteral("timestamp is not UTC with whole seconds"));
    const QJsonValue payload = frame.value(QLatin1StringView("payload"));
    // Strict decoding refuses stray characters instead of skipping them, so the byte count below
    // is that of a well-formed payload.
    const auto decoded = QByteArray::fromBase64Encoding(payload.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!payload.isString() || !decoded || decoded.decoded.size() != kFrameBytes)
        return reject(QStringLiteral("payload is not Base64 of %1 bytes").arg(kFrameBytes));
    const auto sequence = wholeNumber(frame.value(QLatin1StringView("sequence")));
    // Sequences start at 1 and must have no gaps or repeats. After 5, a frame numbered 7 is
    // refused and 6 is still the one expected. Number 201 is refused too, so the final branch
    // below runs once per socket. A missing sequence is reported as -1.
    if (!sequence || *sequence != socket->lastSequence + 1 || *sequence > kChunks)
        return reject(QStringLiteral("sequence %1 out of order").arg(sequence.value_or(-1)));
    socket->lastSequence = *sequence;
    ++stats.frames;
    stats.bytes += decoded.decoded.size();
    socket->hash.addData(decoded.decoded);
    // Once a non-zero byte has been seen the flag stays false and later chunks are not scanned.
    if (socket->allZero) socket->allZero = decoded.decoded.count('\0') == decoded.decoded.size();

    // With 200 chunks this fires at number 100, which has already been counted. Aborting drops the
    // connection without a close frame and leaves the record's status untouched.
    if (socket->scenario == PreFlightScenario::DropMidSend && *sequence == kChunks / 2 && socket->socket) {
        socket->socket->abort();
        return;
    }
    if (*sequence == kChunks) {
        // Taken at the last chunk, so the digest covers the accepted payloads in sequence order,
        // without refused frames.
        stats.sha256 = socket->hash.result().toHex();
        answer(socket);
    }
}

void PreFlightStreamEndpoint::answer(const std::shared_ptr<Socket>& socket) {
    QWebSocket* ws = socket->socket;
    if (!ws || socket->answered) return;
    // Set before the scenario is looked at, so a silent socket counts as answered too.
    socket->answered = true;
    const qint64 bytes = m_stats.value(socket->recordID).bytes;
    const auto transcript = [ws](int i) {
        send(ws, {{QStringLiteral("type"), QStringLiteral("preflight.transcript")},
                  {QStringLiteral("version"), 1},
                  {QStringLiteral("text"), QStringLiteral("Sample sentence %1.").arg(i)}});
    };
    QJsonObject complete{{QStringLiteral("type"), QStringLiteral("preflight.complete")},
                         {QStringLiteral("version"), 1},
                         {QStringLiteral("rep_bytes"), bytes},
                         {QStringLiteral("transcript_chunks_received"), 3}};
    int transcripts = 3;
    switch (socket->scenario) {
        // Returning here also skips finish, so the record keeps the status it had.
        case PreFlightScenario::Silent: return;
        // The completion still claims three received transcripts although none is sent.
        case PreFlightScenario::CompleteBeforeTranscript: transcripts = 0; break;
        // Inserting under an existing key replaces the value, so 320000 received bytes are
        // reported as 319999.
        case PreFlightScenario::RepBytesShort: complete.insert(QStringLiteral("rep_bytes"), bytes - 1); break;
        case PreFlightScenario::RepBytesString: complete.insert(QStringLiteral("rep_bytes"), QString::number(bytes)); break;
        case PreFlightScenario::NoTranscriptCount: complete.remove(QStringLiteral("transcript_chunks_received")); break;
        default:
            // Silence has nothing to transcribe.
            if (socket->allZero) {
                transcripts = 0;
                complete.insert(QStringLiteral("transcript_chunks_received"), 0);
            }
            break;
    }
    for (int i = 1; i <= transcripts; ++i) transcript(i);
    send(ws, complete);
    // Only the plain Pass scenario can mark a record passed, and only if the audio wasn't all zero
    // and no frame was refused on the way. A client that had one frame refused and then sent it
    // correctly still gets three transcripts, but its record is marked failed.
    finish(socket->recordID, socket->scenario == PreFlightScenario::Pass && transcripts > 0 &&
                                 m_stats.value(socket->recordID).rejections.isEmpty());
}

void PreFlightStreamEndpoint::finish(const QString& recordID, bool passed) {
    // The records are changed in place in the backend's state. If the record is gone by now,
    // nothing happens.
    for (DevPreFlightRecord& record : m_backend.state().preFlightRecords) {
        if (record.recordID != recordID) continue;
        record.status = passed ? QStringLiteral("passed") : QStringLiteral("failed");
        record.completedAt = QDateTime::currentDateTimeUtc();
    }
}

}  // namespace tx::dev
