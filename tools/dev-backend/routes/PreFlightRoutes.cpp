/*
 * Creates pre-flight records and reports the latest one of the seat. A new record starts as
 * pending, and its creator receives a stream URL and a session token for it. The second route
 * looks only at the end of the list, so a new record hides an older one, whatever the status of
 * either.
 */
#include "DevBackend.h"
#include "HttpReplies.h"

namespace tx::dev {

// Pre-flight records: creation and the latest record of a seat.
void DevBackend::addPreFlightRoutes() {
    DevBackendState& s = m_state;

    addRoute(QStringLiteral("/v1/pre-flight"), Method::Post, [this, &s](const QHttpServerRequest& request) {
        const auto body = bodyObject(request);
        if (!body) return invalidRequest(QStringLiteral("Expected a JSON object."));
        const QJsonValue fingerprint = body->value(QStringLiteral("device_fingerprint"));
        // Leaving the fingerprint out is fine, but an explicit JSON null is neither undefined nor
        // a string and is refused.
        if (!fingerprint.isUndefined() && !fingerprint.isString())
            return invalidRequest(QStringLiteral("device_fingerprint must be a string."));
        // The values are matched to the fields by position. Several are strings, so swapping two
        // of them would still compile and store them in the wrong fields.
        DevPreFlightRecord record{newID(),
                                  s.seatID(),
                                  newToken(QLatin1StringView("pf_")),
                                  fingerprint.isString() ? std::optional(fingerprint.toString()) : std::nullopt,
                                  QStringLiteral("pending"),
                                  std::nullopt};
        s.preFlightRecords.append(record);
        return json(
            {{QStringLiteral("record_id"), record.recordID},
             {QStringLiteral("seat_id"), record.seatID},
             {QStringLiteral("ws_url"),
              QStringLiteral("ws://127.0.0.1:%1/v1/pre-flight/%2/stream").arg(m_port).arg(record.recordID)},
             {QStringLiteral("session_token"), record.sessionToken},
             {QStringLiteral("session_token_expires_at"), QDateTime::currentDateTimeUtc().addSecs(600).toString(Qt::ISODate)}},
            Status::Created);
    });

    addRoute(QStringLiteral("/v1/seats/<arg>/pre-flight/latest"), Method::Get,
             [&s](const QString& seatID, const QHttpServerRequest&) {
                 if (seatID != s.seatID())
                     return refusal(Status::NotFound, QStringLiteral("seat_not_found"), QStringLiteral("No such seat."));
                 // A known seat without records is not an error: the answer is a bare JSON null,
                 // which is written by hand here because it is not an object.
                 if (s.preFlightRecords.isEmpty()) return QHttpServerResponse("application/json", QByteArray("null"));
                 const DevPreFlightRecord& latest = s.preFlightRecords.constLast();
                 QJsonObject record{{QStringLiteral("id"), latest.recordID}, {QStringLiteral("status"), latest.status}};
                 // Optional values are left out of the answer when unset, not sent as null.
                 if (latest.deviceFingerprint) record.insert(QStringLiteral("device_fingerprint"), *latest.deviceFingerprint);
                 if (latest.completedAt)
                     record.insert(QStringLiteral("completed_at"), latest.completedAt->toString(Qt::ISODateWithMs));
                 return json(record);
             });
}

}  // namespace tx::dev
