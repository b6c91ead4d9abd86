/*
 * Writes the request bodies for calls and pre-flight records and reads their answers. The decoders
 * work field by field and yield either a full struct or an error; the ws_url stays text there, and
 * parseWebSocketURL turns it into a URL as a separate step. A latest pre-flight answer may also be
 * null, which counts as success without a record.
 */
#include "Backend/CallWireTypes.h"

#include "Backend/WireDates.h"
#include "Backend/WireRead.h"
#include "Core/Uuid.h"

#include <QJsonDocument>

namespace tx {

using namespace Qt::StringLiterals;

QByteArray CreateCallRequest::toJson() const {
    QJsonObject o{{u"consent_attested"_s, consentAttested}, {u"post_call_contract"_s, postCallContract}};
    // Without a script the key is left out, not sent as null.
    if (scriptID) o.insert(u"script_id"_s, uuidUpper(*scriptID));
    return json::compact(o);
}

json::Result<CreateCallResponse> CreateCallResponse::decode(const QByteArray& body) {
    TX_READ(o, json::parseObject(body));
    TX_READ(callID, json::string(o, "call_id"_L1));
    TX_READ(wsURL, json::string(o, "ws_url"_L1));
    TX_READ(sessionToken, json::string(o, "session_token"_L1));
    TX_READ(expiresAt, json::string(o, "session_token_expires_at"_L1));
    return CreateCallResponse{callID, wsURL, sessionToken, expiresAt};
}

QByteArray CreatePreFlightRequest::toJson() const {
    QJsonObject o;
    // With no fingerprint the body is still an object, just an empty one.
    if (deviceFingerprint) o.insert(u"device_fingerprint"_s, *deviceFingerprint);
    return json::compact(o);
}

json::Result<CreatePreFlightResponse> CreatePreFlightResponse::decode(const QByteArray& body) {
    TX_READ(o, json::parseObject(body));
    TX_READ(recordID, json::string(o, "record_id"_L1));
    TX_READ(seatID, json::string(o, "seat_id"_L1));
    TX_READ(wsURL, json::string(o, "ws_url"_L1));
    TX_READ(sessionToken, json::string(o, "session_token"_L1));
    TX_READ(expiresAt, json::string(o, "session_token_expires_at"_L1));
    return CreatePreFlightResponse{recordID, seatID, wsURL, sessionToken, expiresAt};
}

json::Result<PreFlightLatestInfo> PreFlightLatestInfo::fromJson(const QJsonObject& o) {
    TX_READ(id, json::string(o, "id"_L1));
    TX_READ(status, json::string(o, "status"_L1));
    TX_READ(fingerprint, json::optionalString(o, "device_fingerprint"_L1));
    TX_READ(completedAt, wire::optionalDate(o, "completed_at"_L1, wire::DateStrategy::TolerantISO8601));
    return PreFlightLatestInfo{id, status, fingerprint, completedAt};
}

json::Result<std::optional<PreFlightLatestInfo>> PreFlightLatestInfo::decodeOptional(const QByteArray& body) {
    // Qt's parser takes only an object or an array at the top, so the answer
    // is read as the one element of an array to accept the literal null.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
    // The size check catches what the wrapping lets through: an empty body becomes "[]" with 0
    // elements, and "{},{}" becomes an array of 2.
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1) return tl::unexpected(u"invalid JSON"_s);
    const QJsonValue value = doc.array().at(0);
    if (value.isNull()) return std::optional<PreFlightLatestInfo>{};
    if (!value.isObject()) return tl::unexpected(u"expected object or null"_s);
    // map wraps only a decoded record; a failure from fromJson passes through unchanged, so a bad
    // record is not mistaken for none.
    return fromJson(value.toObject()).map([](PreFlightLatestInfo info) { return std::optional(std::move(info)); });
}

json::Result<ErrorEnvelopeDTO> ErrorEnvelopeDTO::decode(const QByteArray& body) {
    TX_READ(o, json::parseObject(body));
    TX_READ(code, json::string(o, "code"_L1));
    TX_READ(detail, json::string(o, "detail"_L1));
    return ErrorEnvelopeDTO{code, detail};
}

std::optional<QUrl> parseWebSocketURL(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid()) return std::nullopt;
    return url;
}

}  // namespace tx
