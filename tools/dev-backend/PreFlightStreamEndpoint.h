#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWebSocket>

#include <memory>
#include <optional>

namespace tx::dev {

class DevBackend;

// How the backend answers a pre-flight check. The creation answers are faults
// of "POST /v1/pre-flight" in the backend's one fault table; the rest script
// the record's socket.
enum class PreFlightScenario {
    Pass,  // three transcripts, then a saved completion (none for all-zero audio)
    Create500,
    Create503,
    Create401,
    Create404,
    CreateNever,               // the creation request is never answered
    HandshakeRefused,          // the socket's opening handshake is refused
    DropMidSend,               // TCP dropped after 100 chunks
    CompleteBeforeTranscript,  // completion without any transcript message
    RepBytesShort,             // "rep_bytes" 319999
    RepBytesString,            // "rep_bytes" sent as the string "320000"
    NoTranscriptCount,         // no "transcript_chunks_received"
    Silent,                    // nothing ever comes back
    SilentFirstAttempt,        // the first socket is silent, later ones pass
};
QString toWire(PreFlightScenario scenario);  // "pass", "create-500", …, "silent-first-attempt"
std::optional<PreFlightScenario> preFlightScenarioFromWire(const QString& name);

// What one record's socket received.
struct PreFlightStreamStats {
    qint64 frames = 0;  // accepted "audio.chunk" frames
    qint64 bytes = 0;   // their decoded PCM bytes
    QByteArray sha256;  // hex SHA-256 of those bytes, set when the 200th frame arrived
    QStringList rejections;
    int closeCode = 0;  // the client's close code, once the socket closed
};

// The socket of a pre-flight record, /v1/pre-flight/{record_id}/stream: only
// that record's session token, one socket per record, every frame checked.
// After the 200th chunk it answers as the scenario says and marks the record
// passed or failed with its completion time.
class PreFlightStreamEndpoint : public QObject {
    Q_OBJECT
public:
    static constexpr int kChunks = 200;

    // Attaches to the backend (its child): sockets come through the live
    // endpoint's otherStreams. The scenario starts from TX_DEV_PREFLIGHT_SCENARIO,
    // else "pass"; POST /_dev/pre-flight/scenario {"scenario": name} changes it.
    static PreFlightStreamEndpoint* attach(DevBackend& backend);
    static PreFlightStreamEndpoint* of(DevBackend& backend);

    PreFlightScenario scenario() const { return m_scenario; }
    void setScenario(PreFlightScenario scenario);
    bool setScenario(const QString& name);

    const QHash<QString, PreFlightStreamStats>& stats() const { return m_stats; }
    qint64 connections() const { return m_connections; }
    qint64 refusals() const { return m_refusals; }

private:
    struct Socket;
    explicit PreFlightStreamEndpoint(DevBackend& backend);
    void open(std::unique_ptr<QWebSocket> socket);
    void onFrame(const std::shared_ptr<Socket>& socket, const QString& text);
    void answer(const std::shared_ptr<Socket>& socket);
    void finish(const QString& recordID, bool passed);

    DevBackend& m_backend;
    PreFlightScenario m_scenario = PreFlightScenario::Pass;
    bool m_creationFaultSet = false;
    QHash<QString, PreFlightStreamStats> m_stats;
    QSet<QString> m_opened;  // records that already had their socket
    qint64 m_connections = 0;
    int m_socketsInScenario = 0;
    qint64 m_refusals = 0;
};

}  // namespace tx::dev
