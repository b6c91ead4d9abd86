#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tx::dev {

// One call started through POST /v1/calls; the live stream accepts only its token.
struct DevCall {
    QString callID;
    QString sessionToken;
    std::optional<QString> scriptID;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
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

    QSet<QString> calcomValidKeys;
    QSet<QString> calcomUnavailableKeys;
    QString calcomUsername;
    QJsonArray calcomEventTypes;
    bool calcomConnected = false;
    std::optional<qint64> calcomEventTypeID;

    QHash<QString, DevCall> calls;
    QList<DevPreFlightRecord> preFlightRecords;
    QSet<QString> analysisRequestedCalls;
    int analysisRequestsToday = 0;
    QHash<QString, QJsonObject> appointmentsByOperation;
    QList<QJsonObject> crashEnvelopes;  // {"project", "header", "items": [{"type", "payload"}]}

    // Reads a seed document; the reason names what is wrong with it. A seed
    // with "seed_date" has its dates moved by the days from that date to
    // `today` (the current UTC date when invalid), so that the history keeps
    // a today and the booked appointments stay ahead.
    static std::optional<DevBackendState> fromSeed(const QByteArray& json, QString* reason, QDate today = {});

    QString seatID() const { return seat.value(QStringLiteral("seat_id")).toString(); }
    const DevCall* findCall(const QString& callID) const;
    // Marks a pre-flight record finished (the round-trip endpoint reports here).
    bool completePreFlight(const QString& recordID, const QString& status, const QDateTime& at);
    std::optional<QJsonObject> findScript(const QString& scriptID) const;
    QJsonObject calcomStatus() const;
};

}  // namespace tx::dev
