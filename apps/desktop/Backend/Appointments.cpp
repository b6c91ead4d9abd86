/*
 * Writes booking requests and reads booked and proposed appointments from the backend's JSON.
 * Decoding runs from the raw body to an object, then field by field through fromJson, where a
 * required field that does not read ends the decode with an error. The fromJson functions take an
 * object already parsed, so the same field reading serves a single body, a list or a nested
 * object.
 */
#include "Backend/Appointments.h"

#include "Backend/WireDates.h"
#include "Backend/WireRead.h"

namespace tx {

using namespace Qt::StringLiterals;

namespace {

// Leaves the key out altogether instead of writing a JSON null.
void insertIfPresent(QJsonObject& o, const QString& key, const std::optional<QString>& value) {
    if (value) o.insert(key, *value);
}

}  // namespace

QByteArray CreateBookedAppointmentRequest::toJson() const {
    // These three keys are written in every body, send_invite even when it is false; the rest
    // depend on what the caller filled in.
    QJsonObject o{{u"kind"_s, kind}, {u"start"_s, wire::encodeDate(start)}, {u"send_invite"_s, sendInvite}};
    insertIfPresent(o, u"call_id"_s, callID);
    if (durationMin) o.insert(u"duration_min"_s, *durationMin);
    insertIfPresent(o, u"attendee_name"_s, attendeeName);
    insertIfPresent(o, u"attendee_email"_s, attendeeEmail);
    insertIfPresent(o, u"location"_s, location);
    insertIfPresent(o, u"attendee_timezone"_s, attendeeTimezone);
    insertIfPresent(o, u"operation_id"_s, operationID);
    return json::compact(o);
}

// The backend must send id, kind, status, invite_sent and created_at. A start may be absent, so
// code that shows or sorts appointments has to allow for one without a time.
json::Result<BookedAppointmentDTO> BookedAppointmentDTO::fromJson(const QJsonObject& o) {
    constexpr auto tolerant = wire::DateStrategy::TolerantISO8601;
    TX_READ(id, json::string(o, "id"_L1));
    TX_READ(callID, json::optionalString(o, "call_id"_L1));
    TX_READ(kind, json::string(o, "kind"_L1));
    TX_READ(start, wire::optionalDate(o, "start"_L1, tolerant));
    TX_READ(durationMin, json::optionalInteger(o, "duration_min"_L1));
    TX_READ(attendeeName, json::optionalString(o, "attendee_name"_L1));
    TX_READ(attendeeEmail, json::optionalString(o, "attendee_email"_L1));
    TX_READ(location, json::optionalString(o, "location"_L1));
    TX_READ(status, json::string(o, "status"_L1));
    TX_READ(inviteSent, json::boolean(o, "invite_sent"_L1));
    TX_READ(bookingUID, json::optionalString(o, "calcom_booking_uid"_L1));
    TX_READ(createdAt, wire::date(o, "created_at"_L1, tolerant));
    TX_READ(deliveryState, json::optionalString(o, "delivery_state"_L1));
    TX_READ(deliveryReason, json::optionalString(o, "delivery_reason"_L1));
    // The values are matched to the members by position. Neighbours such as attendeeName and
    // attendeeEmail share a type, so a swapped pair would still compile; keep this order equal to
    // the declaration.
    return BookedAppointmentDTO{id,       callID, kind,       start,      durationMin, attendeeName,  attendeeEmail,
                                location, status, inviteSent, bookingUID, createdAt,   deliveryState, deliveryReason};
}

json::Result<BookedAppointmentDTO> BookedAppointmentDTO::decode(const QByteArray& body) {
    TX_READ(o, json::parseObject(body));
    return fromJson(o);
}

json::Result<BookedAppointmentListResponse> BookedAppointmentListResponse::decode(const QByteArray& body) {
    TX_READ(o, json::parseObject(body));
    TX_READ(array, json::array(o, "data"_L1));
    TX_READ(items, json::objectList<BookedAppointmentDTO>(array, "data"_L1, &BookedAppointmentDTO::fromJson));
    return BookedAppointmentListResponse{items};
}

// Two proposals with the same six details share a key even if confidence, inferred fields or quote
// differ. An absent detail and an empty one look alike: kind "demo" and time "10:30" alone give
// "demo||10:30|||".
QString ProposedAppointmentDTO::identityKey() const {
    return QStringList{kind.value_or(QString()),         date.value_or(QString()),          time.value_or(QString()),
                       attendeeName.value_or(QString()), attendeeEmail.value_or(QString()), location.value_or(QString())}
        .join(u'|');
}

json::Result<ProposedAppointmentDTO> ProposedAppointmentDTO::fromJson(const QJsonObject& o) {
    TX_READ(detected, json::boolean(o, "detected"_L1));
    TX_READ(kind, json::optionalString(o, "kind"_L1));
    TX_READ(date, json::optionalString(o, "date"_L1));
    TX_READ(time, json::optionalString(o, "time"_L1));
    TX_READ(attendeeName, json::optionalString(o, "attendee_name"_L1));
    TX_READ(attendeeEmail, json::optionalString(o, "attendee_email"_L1));
    TX_READ(location, json::optionalString(o, "location"_L1));
    TX_READ(confidence, json::string(o, "confidence"_L1));
    TX_READ(inferredArray, json::optionalArray(o, "inferred_fields"_L1));
    // An empty array stands in for an absent list, so both cases take the same path through
    // stringList.
    TX_READ(inferred, wire::stringList(inferredArray.value_or(QJsonArray()), "inferred_fields"_L1));
    TX_READ(evidenceQuote, json::optionalString(o, "evidence_quote"_L1));
    return ProposedAppointmentDTO{detected,      kind,     date,       time,     attendeeName,
                                  attendeeEmail, location, confidence, inferred, evidenceQuote};
}

json::Result<ProposedAppointmentResponseDTO> ProposedAppointmentResponseDTO::decode(const QByteArray& body) {
    TX_READ(o, json::parseObject(body));
    TX_READ(status, json::string(o, "status"_L1));
    TX_READ(proposalObject, json::optionalObject(o, "proposed_appointment"_L1));
    std::optional<ProposedAppointmentDTO> proposal;
    // No proposal is a valid answer, for instance while the status is "pending". One that is
    // present but does not decode fails the whole response instead of passing as absent.
    if (proposalObject) {
        TX_READ(read, wire::within("proposed_appointment"_L1, ProposedAppointmentDTO::fromJson(*proposalObject)));
        proposal = read;
    }
    return ProposedAppointmentResponseDTO{status, proposal};
}

}  // namespace tx
