#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tx::dev {

// How the backend answers the follow-up requests of one finished call.
struct DevFollowUpScript {
    // "eligible" (the normal rules), "requested", "already_requested",
    // "not_eligible:<reason>", "daily_limit", "daily_limit_without_reset" or "unavailable".
    QString analysis = QStringLiteral("eligible");
    int proposalPendingCount = 0;                         // "pending" answers before the outcome
    QString proposalOutcome = QStringLiteral("ready");    // "ready", "ready_without_proposal" or "failing"
    QString deliveryState = QStringLiteral("succeeded");  // of a booking that asks for an invitation

    // {"analysis": …, "proposal_pending_count": N, "proposal_outcome": …, "delivery_state": …}; absent keys keep the defaults.
    static std::optional<DevFollowUpScript> fromJson(const QJsonObject& object, QString* reason);
};

// What the live stream received on one channel of a call: accepted
// "audio.chunk" frames, those loud enough to be speech, the loudest one.
struct DevChannelAudio {
    qint64 chunks = 0;
    qint64 voicedChunks = 0;
    double peakRMS = 0;  // 0 to 1

    // A 50 ms chunk at or above this RMS (about -40 dBFS) carries speech, not silence or hiss.
    static constexpr double kVoiceRMS = 0.01;
    void add(const QByteArray& pcm);
};

// One call started through POST /v1/calls; the live stream accepts only its token.
struct DevCall {
    QString callID;
    QString sessionToken;
    std::optional<QString> scriptID;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    int endRequests = 0;         // POST /v1/calls/<id>/end received, duplicates included
    DevFollowUpScript followUp;  // copied from the backend's default when the call starts
    int proposalFetches = 0;
    QHash<QString, DevChannelAudio> audio;  // by channel: "rep", "customer"
    QList<int> closeCodes;                  // how each of its live sockets ended
    QStringList clientActions;              // each "client.event" action its live sockets sent

    // For GET /_dev/journal.
    QJsonObject toJournal() const;
    // What a state file keeps of it (its identity and whether it ended; not its audio).
    QJsonObject toStored() const;
    static std::optional<DevCall> fromStored(const QJsonObject& object);
};

// One pre-flight record created through POST /v1/pre-flight.
struct DevPreFlightRecord {
    QString recordID;
    QString seatID;
    QString sessionToken;
    std::optional<QString> deviceFingerprint;
    QString status;  // "pending" until the round trip reports back
    std::optional<QDateTime> completedAt;
};

// The in-memory world of the development backend, seeded from a JSON file.
// Plain data: the HTTP layer reads and changes it on the server's thread.
struct DevBackendState {
    QString version;
    QString organizationID;
    QJsonObject consentPolicy;
    QJsonObject seat;  // role, seat_id, is_superadmin (organization_id added on load)
    QJsonObject credits;
    int analysisDailyLimit = 0;
    QJsonArray scripts;       // hydrated scripts, list fields included
    QJsonArray callHistory;   // newest first
    QJsonArray appointments;  // in booking order
    QJsonObject proposedAppointment;
    DevFollowUpScript followUp;  // for calls started from now on

    QSet<QString> calcomValidKeys;
    QSet<QString> calcomUnavailableKeys;
    QString calcomUsername;
    QJsonArray calcomEventTypes;
    // Valid keys of accounts that have only some of the event types (maybe none).
    QHash<QString, QSet<qint64>> calcomKeyEventTypes;
    bool calcomConnected = false;
    std::optional<qint64> calcomEventTypeID;

    QJsonObject signInSeed;  // the "auth" section: the sign-in stand-in's users

    // A further seeded account answers the REST requests that carry its
    // `accountToken`, or a sign-in stand-in session of its `accountUser`.
    // Its seed is the root seed with the account's own keys in their place;
    // `accountFaults` are fault-table entries that hit only its requests.
    QString accountToken;
    QString accountUser;
    QJsonArray accountFaults;
    std::vector<DevBackendState> accounts;  // of the root seed only

    QHash<QString, DevCall> calls;
    QList<DevPreFlightRecord> preFlightRecords;
    QSet<QString> analysisRequestedCalls;
    int analysisRequestsToday = 0;
    QHash<QString, QJsonObject> appointmentsByOperation;
    // Idempotency keys in arrival order, repeats included, so tests can see a retry reuse one.
    QStringList analysisRequestIDs;
    QStringList appointmentOperationIDs;
    QList<QJsonObject> crashEnvelopes;  // {"project", "header", "items": [{"type", "payload"}]}

    // What a state file keeps of the world: what the clients changed (calls,
    // history, bookings, the calendar connection), not what the seed gives.
    QJsonObject toStored() const;
    // Puts stored changes over the seeded state; the reason names what is wrong.
    bool restoreStored(const QJsonObject& stored, QString* reason);

    // Reads a seed document; the reason names what is wrong with it. A seed
    // with "seed_date" has its dates moved by the days from that date to
    // `today` (the current UTC date when invalid), so that the history keeps
    // a today and the booked appointments stay ahead.
    static std::optional<DevBackendState> fromSeed(const QByteArray& json, QString* reason, QDate today = {});

    QString seatID() const { return seat.value(QStringLiteral("seat_id")).toString(); }
    const DevCall* findCall(const QString& callID) const;
    // Marks a call ended once (the end request or the live stream's "call.ended");
    // false for an unknown call.
    bool endCall(const QString& callID, const QDateTime& at);
    int endRequestCount(const QString& callID) const;
    // Marks a pre-flight record finished (the round-trip endpoint reports here).
    bool completePreFlight(const QString& recordID, const QString& status, const QDateTime& at);
    std::optional<QJsonObject> findScript(const QString& scriptID) const;
    QJsonObject calcomStatus() const;
    // The event types of the account behind a valid key.
    QJsonArray calcomEventTypesFor(const QString& key) const;
};

}  // namespace tx::dev
