/*
 * Holds the wire records of the calendar connection and the reading of its failures. Request
 * records write JSON, response records decode it and convert to the plain types the rest of the
 * program uses. A refused request goes through CalcomConnectionError::from, which combines the
 * status with the code in the body, and describe turns the resulting error into text.
 */
#include "Backend/CalcomConnection.h"

#include "Backend/CallSessionServiceError.h"
#include "Backend/HttpStatus.h"
#include "Backend/WireRead.h"

namespace tx {

using namespace Qt::StringLiterals;

// A code counts only together with its own status: "calcom_invalid_key" gives InvalidKey with 422
// but falls through to Http with 400. A body that is no envelope is not an error in itself; the
// status then decides alone.
CalcomConnectionError CalcomConnectionError::from(int status, const QByteArray& data) {
    const auto envelope = CalcomErrorEnvelopeDTO::decode(data);
    const QString code = envelope ? envelope->code : QString();
    if (envelope && status == 409 && code == u"calcom_not_connected") return of(Kind::NotConnected);
    if (envelope && status == 422 && code == u"calcom_invalid_event_type") return of(Kind::InvalidEventType);
    if (envelope && status == 422 && code == u"calcom_invalid_key") return of(Kind::InvalidKey);
    // The body plays no part here, so a 503 without a readable envelope is still Unavailable.
    if (status == 503) return of(Kind::Unavailable);
    return http(status, bodyMessage(data));
}

QByteArray CalcomValidateRequest::toJson() const { return json::compact({{u"api_key"_s, apiKey}}); }

json::Result<CalcomEventTypeOptionDTO> CalcomEventTypeOptionDTO::fromJson(const QJsonObject& o) {
    TX_READ(id, json::integer(o, "event_type_id"_L1));
    TX_READ(name, json::string(o, "name"_L1));
    TX_READ(slug, json::string(o, "slug"_L1));
    return CalcomEventTypeOptionDTO{id, name, slug};
}

json::Result<CalcomValidateResponseDTO> CalcomValidateResponseDTO::decode(const QByteArray& body) {
    TX_READ(o, json::parseObject(body));
    TX_READ(array, json::array(o, "event_types"_L1));
    TX_READ(types, json::objectList<CalcomEventTypeOptionDTO>(array, "event_types"_L1, &CalcomEventTypeOptionDTO::fromJson));
    return CalcomValidateResponseDTO{types};
}

// Keeps the order in which the backend listed the event types.
QList<CalcomEventTypeOption> CalcomValidateResponseDTO::toOptions() const {
    QList<CalcomEventTypeOption> options;
    options.reserve(eventTypes.size());
    for (const auto& t : eventTypes) options.append({t.eventTypeID, t.name, t.slug});
    return options;
}

QByteArray CalcomConnectionUpsertRequest::toJson() const {
    return json::compact({{u"api_key"_s, apiKey}, {u"event_type_id"_s, eventTypeID}});
}

json::Result<CalcomConnectionStatusDTO> CalcomConnectionStatusDTO::decode(const QByteArray& body) {
    TX_READ(o, json::parseObject(body));
    TX_READ(connected, json::boolean(o, "connected"_L1));
    TX_READ(username, json::optionalString(o, "calcom_username"_L1));
    TX_READ(eventTypeName, json::optionalString(o, "event_type_name"_L1));
    return CalcomConnectionStatusDTO{connected, username, eventTypeName};
}

// Fails when there is no "code", which from() takes to mean that the body is no envelope.
json::Result<CalcomErrorEnvelopeDTO> CalcomErrorEnvelopeDTO::decode(const QByteArray& body) {
    TX_READ(o, json::parseObject(body));
    TX_READ(code, json::string(o, "code"_L1));
    return CalcomErrorEnvelopeDTO{code};
}

QString describe(const CalcomConnectionError& error) {
    using Kind = CalcomConnectionError::Kind;
    switch (error.kind) {
        // The status is filled in before the message, so a "%1" or "%2" inside the server's text
        // is not taken for a placeholder. A 500 without a body reads "http(status: 500, message:
        // <empty body>)".
        case Kind::Http: return u"http(status: %1, message: %2)"_s.arg(error.status).arg(error.message);
        case Kind::DecodeFailed: return u"decodeFailed(%1)"_s.arg(error.message);
        case Kind::MissingClerkJWT: return u"missingClerkJWT"_s;
        case Kind::InvalidKey: return u"invalidKey"_s;
        case Kind::InvalidEventType: return u"invalidEventType"_s;
        case Kind::NotConnected: return u"notConnected"_s;
        case Kind::Unavailable: return u"unavailable"_s;
    }
    return {};
}

QString describe(const CalcomFailure& failure) {
    // The overload is picked by the alternative held. A type added to the variant needs a describe
    // of its own, or it could convert back to CalcomFailure and call this function again.
    return std::visit([](const auto& error) { return describe(error); }, failure);
}

}  // namespace tx
