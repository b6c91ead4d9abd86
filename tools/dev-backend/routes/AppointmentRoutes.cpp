/*
 * Answers the appointment listing and creation requests from the backend's shared state. A
 * creation request is validated, then matched against earlier operation IDs, and only a new one is
 * checked against the calendar connection, built and stored. Both handlers hold a reference to
 * that state, so it must outlive the routes.
 */
#include "DevBackend.h"
#include "HttpReplies.h"

namespace tx::dev {

// Booked appointments: the listing and idempotent creation.
void DevBackend::addAppointmentRoutes() {
    DevBackendState& s = m_state;

    addRoute(QStringLiteral("/v1/appointments"), Method::Get, [&s](const QHttpServerRequest&) {
        return json({{QStringLiteral("data"), s.appointments}});
    });

    addRoute(QStringLiteral("/v1/appointments"), Method::Post, [&s](const QHttpServerRequest& request) {
        const auto body = bodyObject(request);
        // A missing key reads as an undefined value, which fails the type tests or gives an empty,
        // invalid date, so absent and mistyped fields get the same refusal.
        if (!body || !body->value(QStringLiteral("kind")).isString() || !body->value(QStringLiteral("send_invite")).isBool() ||
            !QDateTime::fromString(body->value(QStringLiteral("start")).toString(), Qt::ISODate).isValid())
            return invalidRequest(QStringLiteral("Expected kind, start and send_invite."));
        if (body->contains(QStringLiteral("duration_min")) && !isWholeNumber(body->value(QStringLiteral("duration_min"))))
            return invalidRequest(QStringLiteral("duration_min must be a whole number."));
        const QString operation = body->value(QStringLiteral("operation_id")).toString();
        // Logged before the lookup and the later refusals, so it counts attempts: two posts with
        // "op-1" leave two entries here but one appointment.
        if (!operation.isEmpty()) s.appointmentOperationIDs.append(operation);
        // The replay precedes the calendar and e-mail checks, so a retry gets its first answer
        // even if the calendar was disconnected since. Only the ID is matched, not the other
        // fields.
        if (!operation.isEmpty() && s.appointmentsByOperation.contains(operation))
            return json(s.appointmentsByOperation.value(operation), Status::Created);
        const bool sendInvite = body->value(QStringLiteral("send_invite")).toBool();
        if (sendInvite && !s.calcomConnected)
            return refusal(Status::Conflict, QStringLiteral("calcom_not_connected"),
                           QStringLiteral("Connect your Cal.com account to send invitations."));
        const QJsonValue email = body->value(QStringLiteral("attendee_email"));
        // A missing or null address passes, but an empty string is refused because it has no @.
        if (email.isString() && !email.toString().contains(u'@'))
            return refusal(Status::UnprocessableEntity, QStringLiteral("invalid_attendee_email"),
                           QStringLiteral("The attendee's e-mail address was refused."));

        // The finished call's scripted calendar outcome; "unknown" leaves the state out.
        const DevCall* call = s.findCall(body->value(QStringLiteral("call_id")).toString());
        // The matching call's own outcome wins; without one, the backend-wide setting applies.
        const QString deliveryState = call ? call->followUp.deliveryState : s.followUp.deliveryState;
        QJsonObject appointment{{QStringLiteral("id"), newID()},
                                {QStringLiteral("status"), QStringLiteral("scheduled")},
                                {QStringLiteral("invite_sent"), sendInvite},
                                {QStringLiteral("delivery_state"), sendInvite ? deliveryState : QStringLiteral("not_requested")},
                                {QStringLiteral("created_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
        // Only these keys are copied, with their JSON types kept, so a client cannot overwrite
        // server-set fields such as id or status.
        for (const char* key : {"call_id", "kind", "start", "duration_min", "attendee_name", "attendee_email", "location"})
            if (body->contains(QLatin1StringView(key)))
                appointment.insert(QLatin1StringView(key), body->value(QLatin1StringView(key)));
        if (sendInvite) appointment.insert(QStringLiteral("calcom_booking_uid"), newToken(QLatin1StringView("bk_")));
        if (appointment.value(QStringLiteral("delivery_state")) == QStringLiteral("unknown"))
            appointment.remove(QStringLiteral("delivery_state"));
        s.appointments.append(appointment);
        // Reached only once every check has passed, so a refused request can be sent again under
        // the same ID. The finished object is stored, so a replay repeats its id and created_at
        // too.
        if (!operation.isEmpty()) s.appointmentsByOperation.insert(operation, appointment);
        return json(appointment, Status::Created);
    });
}

}  // namespace tx::dev
