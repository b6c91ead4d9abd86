/*
 * Registers the routes that report, check, save and drop a Cal.com connection, all working on the
 * backend's shared state. Validating and saving pass the key through one common check, so both
 * refuse a bad key in the same way. Saving also compares the event type with those offered for
 * that key and changes the state only after every check has passed, so a refused request leaves
 * the earlier connection as it was. It needs no validate call beforehand.
 */
#include "DevBackend.h"
#include "HttpReplies.h"

namespace tx::dev {

// The Cal.com connection: status, key validation, save and disconnect.
void DevBackend::addCalcomRoutes() {
    DevBackendState& s = m_state;

    addRoute(QStringLiteral("/v1/me/calcom/connection"), Method::Get,
             [&s](const QHttpServerRequest&) { return json(s.calcomStatus()); });

    // Returns the refusal to send, or nullopt if the key may be used. A key in both sets is
    // answered as unavailable, because that set is looked up first. The handlers capture this
    // lambda by value, since the local is gone by the time a request arrives.
    const auto keyRefusal = [&s](const QString& key) -> std::optional<QHttpServerResponse> {
        if (s.calcomUnavailableKeys.contains(key))
            return refusal(Status::ServiceUnavailable, QStringLiteral("calcom_unavailable"),
                           QStringLiteral("Cal.com did not answer."));
        if (!s.calcomValidKeys.contains(key))
            return refusal(Status::UnprocessableEntity, QStringLiteral("calcom_invalid_key"),
                           QStringLiteral("Cal.com refused the API key."));
        return std::nullopt;
    };

    addRoute(QStringLiteral("/v1/me/calcom/validate"), Method::Post, [&s, keyRefusal](const QHttpServerRequest& request) {
        const auto body = bodyObject(request);
        if (!body || !body->value(QStringLiteral("api_key")).isString())
            return invalidRequest(QStringLiteral("Expected api_key."));
        if (auto refused = keyRefusal(body->value(QStringLiteral("api_key")).toString())) return std::move(*refused);
        return json({{QStringLiteral("event_types"), s.calcomEventTypesFor(body->value(QStringLiteral("api_key")).toString())}});
    });

    addRoute(QStringLiteral("/v1/me/calcom/connection"), Method::Put, [&s, keyRefusal](const QHttpServerRequest& request) {
        const auto body = bodyObject(request);
        if (!body || !body->value(QStringLiteral("api_key")).isString() ||
            !isWholeNumber(body->value(QStringLiteral("event_type_id"))))
            return invalidRequest(QStringLiteral("Expected api_key and an integer event_type_id."));
        if (auto refused = keyRefusal(body->value(QStringLiteral("api_key")).toString())) return std::move(*refused);
        const qint64 eventTypeID = body->value(QStringLiteral("event_type_id")).toInteger();
        const QJsonArray offered = s.calcomEventTypesFor(body->value(QStringLiteral("api_key")).toString());
        // An account that offers no event types makes this false, so nothing can be saved for it.
        const bool known = std::any_of(offered.cbegin(), offered.cend(), [&](const QJsonValue& v) {
            return v.toObject().value(QStringLiteral("event_type_id")).toInteger() == eventTypeID;
        });
        if (!known)
            return refusal(Status::UnprocessableEntity, QStringLiteral("calcom_invalid_event_type"),
                           QStringLiteral("The event type does not belong to this account."));
        // Flag and event type change together, here and on disconnect. The key itself is not kept
        // by this handler.
        s.calcomConnected = true;
        s.calcomEventTypeID = eventTypeID;
        return json(s.calcomStatus());
    });

    addRoute(QStringLiteral("/v1/me/calcom/connection"), Method::Delete, [&s](const QHttpServerRequest&) {
        if (!s.calcomConnected)
            return refusal(Status::Conflict, QStringLiteral("calcom_not_connected"),
                           QStringLiteral("No Cal.com account is connected."));
        s.calcomConnected = false;
        s.calcomEventTypeID.reset();
        return QHttpServerResponse(Status::NoContent);
    });
}

}  // namespace tx::dev
