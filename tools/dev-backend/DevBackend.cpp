#include "DevBackend.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace tx::dev {
namespace {

using Method = QHttpServerRequest::Method;
using Status = QHttpServerResponse::StatusCode;

QString now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate); }
QString newID() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
QString newToken(QLatin1StringView prefix) {
    return prefix + QUuid::createUuid().toString(QUuid::Id128);
}

QHttpServerResponse json(const QJsonObject& object, Status status = Status::Ok) {
    return QHttpServerResponse(object, status);
}

// The backend's error envelope: {"code": …, "detail": …}.
QHttpServerResponse refusal(Status status, const QString& code, const QString& detail) {
    return json(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("detail"), detail}}, status);
}

QHttpServerResponse unauthorized() {
    return refusal(Status::Unauthorized, QStringLiteral("unauthorized"),
                   QStringLiteral("A valid bearer token is required."));
}

QHttpServerResponse invalidRequest(const QString& detail) {
    return refusal(Status::UnprocessableEntity, QStringLiteral("invalid_request"), detail);
}

std::optional<QJsonObject> bodyObject(const QHttpServerRequest& request) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(request.body(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

bool isWholeNumber(const QJsonValue& v) {
    return v.isDouble() && std::isfinite(v.toDouble()) && v.toDouble() == std::trunc(v.toDouble());
}

std::optional<int> queryInt(const QHttpServerRequest& request, const QString& name) {
    bool ok = false;
    const int value = request.query().queryItemValue(name).toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

}  // namespace

DevBackend::DevBackend(DevBackendOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)) {
    const QString path = m_options.seedPath.isEmpty() ? QStringLiteral(":/dev-backend/seed.json") : m_options.seedPath;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadError = QStringLiteral("cannot read seed %1").arg(path);
    } else if (auto state = DevBackendState::fromSeed(file.readAll(), &m_loadError)) {
        m_state = std::move(*state);
    }
    const QString token = m_options.bearerToken;
    m_verifyToken = [token](const QString& candidate) { return !token.isEmpty() && candidate == token; };
    addRoutes();
}

DevBackend::~DevBackend() = default;

quint16 DevBackend::start(quint16 port) {
    if (!m_loadError.isEmpty()) return 0;
    m_port = m_server.listen(QHostAddress::LocalHost, port);
    return m_port;
}

QUrl DevBackend::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }

void DevBackend::setTokenVerifier(std::function<bool(const QString&)> verifier) {
    m_verifyToken = std::move(verifier);
}

bool DevBackend::isAuthorized(const QHttpServerRequest& request) const {
    const QByteArray header = request.value("Authorization");
    if (!header.startsWith("Bearer ")) return false;
    return m_verifyToken(QString::fromUtf8(header.mid(7)));
}

void DevBackend::addRoutes() {
    DevBackendState& s = m_state;

    m_server.route(QStringLiteral("/healthz"), Method::Get, [&s] {
        return json({{QStringLiteral("status"), QStringLiteral("ok")}, {QStringLiteral("version"), s.version}});
    });

    // --- calls -----------------------------------------------------------
    m_server.route(QStringLiteral("/v1/calls"), Method::Post, [this, &s](const QHttpServerRequest& request) {
        if (!isAuthorized(request)) return unauthorized();
        const auto body = bodyObject(request);
        if (!body || !body->value(QStringLiteral("consent_attested")).isBool() ||
            body->value(QStringLiteral("post_call_contract")).toString() != QStringLiteral("saved-post-call-analysis-v1"))
            return invalidRequest(QStringLiteral("Expected consent_attested and post_call_contract."));
        if (s.consentPolicy.value(QStringLiteral("status")).toString() != QStringLiteral("set"))
            return refusal(Status::Forbidden, QStringLiteral("consent_required"),
                           QStringLiteral("The organization has not set a recording consent policy."));
        if (!body->value(QStringLiteral("consent_attested")).toBool())
            return refusal(Status::UnprocessableEntity, QStringLiteral("consent_not_attested"),
                           QStringLiteral("Recording consent must be attested for this call."));
        std::optional<QString> scriptID;
        if (body->contains(QStringLiteral("script_id"))) {
            scriptID = body->value(QStringLiteral("script_id")).toString();
            const auto script = s.findScript(*scriptID);
            if (!script) return refusal(Status::NotFound, QStringLiteral("script_not_found"), QStringLiteral("No such script."));
            if (!script->contains(QStringLiteral("methodology_id")) || !script->contains(QStringLiteral("objection_catalog_id")))
                return refusal(Status::UnprocessableEntity, QStringLiteral("script_not_coachable"),
                               QStringLiteral("This script isn't ready for coaching yet."));
        }
        if (s.credits.value(QStringLiteral("threshold_state")).toString() == QStringLiteral("depleted"))
            return refusal(Status::PaymentRequired, QStringLiteral("credits_depleted"), QStringLiteral("No credits left."));

        DevCall call{newID(), newToken(QLatin1StringView("st_")), scriptID, QDateTime::currentDateTimeUtc(), std::nullopt};
        s.calls.insert(call.callID, call);
        s.callHistory.prepend(QJsonObject{{QStringLiteral("id"), call.callID},
                                          {QStringLiteral("started_at"), now()},
                                          {QStringLiteral("status"), QStringLiteral("in_progress")}});
        return json({{QStringLiteral("call_id"), call.callID},
                     {QStringLiteral("ws_url"), QStringLiteral("ws://127.0.0.1:%1/v1/calls/%2/stream").arg(m_port).arg(call.callID)},
                     {QStringLiteral("session_token"), call.sessionToken},
                     {QStringLiteral("session_token_expires_at"),
                      QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate)}},
                    Status::Created);
    });

    m_server.route(QStringLiteral("/v1/calls/<arg>/end"), Method::Post,
                   [this, &s](const QString& callID, const QHttpServerRequest& request) {
        if (!isAuthorized(request)) return unauthorized();
        auto it = s.calls.find(callID);
        if (it == s.calls.end()) return refusal(Status::NotFound, QStringLiteral("call_not_found"), QStringLiteral("No such call."));
        if (!it->endedAt) {
            it->endedAt = QDateTime::currentDateTimeUtc();
            for (qsizetype i = 0; i < s.callHistory.size(); ++i) {
                QJsonObject item = s.callHistory.at(i).toObject();
                if (item.value(QStringLiteral("id")).toString() != callID) continue;
                item.insert(QStringLiteral("ended_at"), it->endedAt->toString(Qt::ISODate));
                item.insert(QStringLiteral("status"), QStringLiteral("completed"));
                item.insert(QStringLiteral("duration_seconds"), it->startedAt.secsTo(*it->endedAt));
                s.callHistory.replace(i, item);
            }
        }
        return QHttpServerResponse(Status::NoContent);
    });

    m_server.route(QStringLiteral("/v1/calls/<arg>/analysis"), Method::Post,
                   [this, &s](const QString& callID, const QHttpServerRequest& request) {
        if (!isAuthorized(request)) return unauthorized();
        const auto body = bodyObject(request);
        if (!body || !body->value(QStringLiteral("request_id")).isString())
            return invalidRequest(QStringLiteral("Expected request_id."));
        const auto it = std::find_if(s.calls.cbegin(), s.calls.cend(), [&](const DevCall& c) {
            return c.callID.compare(callID, Qt::CaseInsensitive) == 0;
        });
        if (it == s.calls.cend()) return refusal(Status::NotFound, QStringLiteral("call_not_found"), QStringLiteral("No such call."));
        if (!it->endedAt)
            return json({{QStringLiteral("code"), QStringLiteral("not_eligible")}, {QStringLiteral("reason"), QStringLiteral("in_progress")}},
                        Status::Conflict);
        if (s.analysisRequestedCalls.contains(it->callID))
            return json({{QStringLiteral("outcome"), QStringLiteral("already_requested")}});
        if (s.analysisRequestsToday >= s.analysisDailyLimit) {
            const QDateTime midnight(QDateTime::currentDateTimeUtc().date().addDays(1), QTime(0, 0), Qt::UTC);
            return json({{QStringLiteral("code"), QStringLiteral("daily_limit_reached")},
                         {QStringLiteral("resets_at"), midnight.toString(Qt::ISODate)}},
                        Status::Conflict);
        }
        s.analysisRequestedCalls.insert(it->callID);
        ++s.analysisRequestsToday;
        return json({{QStringLiteral("outcome"), QStringLiteral("requested")}}, Status::Accepted);
    });

    m_server.route(QStringLiteral("/v1/calls/<arg>/proposed-appointment"), Method::Get,
                   [this, &s](const QString& callID, const QHttpServerRequest& request) {
        if (!isAuthorized(request)) return unauthorized();
        const DevCall* call = s.findCall(callID);
        if (!call) return refusal(Status::NotFound, QStringLiteral("call_not_found"), QStringLiteral("No such call."));
        if (!call->endedAt) return json({{QStringLiteral("status"), QStringLiteral("pending")}});
        return json({{QStringLiteral("status"), QStringLiteral("ready")},
                     {QStringLiteral("proposed_appointment"), s.proposedAppointment}});
    });

    // --- pre-flight --------------------------------------------------------
    m_server.route(QStringLiteral("/v1/pre-flight"), Method::Post, [this, &s](const QHttpServerRequest& request) {
        if (!isAuthorized(request)) return unauthorized();
        const auto body = bodyObject(request);
        if (!body) return invalidRequest(QStringLiteral("Expected a JSON object."));
        const QJsonValue fingerprint = body->value(QStringLiteral("device_fingerprint"));
        if (!fingerprint.isUndefined() && !fingerprint.isString())
            return invalidRequest(QStringLiteral("device_fingerprint must be a string."));
        DevPreFlightRecord record{newID(), s.seatID(), newToken(QLatin1StringView("pf_")),
                                  fingerprint.isString() ? std::optional(fingerprint.toString()) : std::nullopt,
                                  QStringLiteral("pending"), std::nullopt};
        s.preFlightRecords.append(record);
        return json({{QStringLiteral("record_id"), record.recordID},
                     {QStringLiteral("seat_id"), record.seatID},
                     {QStringLiteral("ws_url"), QStringLiteral("ws://127.0.0.1:%1/v1/pre-flight/%2/stream").arg(m_port).arg(record.recordID)},
                     {QStringLiteral("session_token"), record.sessionToken},
                     {QStringLiteral("session_token_expires_at"),
                      QDateTime::currentDateTimeUtc().addSecs(600).toString(Qt::ISODate)}},
                    Status::Created);
    });

    m_server.route(QStringLiteral("/v1/seats/<arg>/pre-flight/latest"), Method::Get,
                   [this, &s](const QString& seatID, const QHttpServerRequest& request) {
        if (!isAuthorized(request)) return unauthorized();
        if (seatID != s.seatID()) return refusal(Status::NotFound, QStringLiteral("seat_not_found"), QStringLiteral("No such seat."));
        if (s.preFlightRecords.isEmpty()) return QHttpServerResponse("application/json", QByteArray("null"));
        const DevPreFlightRecord& latest = s.preFlightRecords.constLast();
        QJsonObject record{{QStringLiteral("id"), latest.recordID}, {QStringLiteral("status"), latest.status}};
        if (latest.deviceFingerprint) record.insert(QStringLiteral("device_fingerprint"), *latest.deviceFingerprint);
        if (latest.completedAt) record.insert(QStringLiteral("completed_at"), latest.completedAt->toString(Qt::ISODateWithMs));
        return json(record);
    });

    // --- seat, credits, dashboard --------------------------------------------
    m_server.route(QStringLiteral("/v1/seats/me"), Method::Get, [this, &s](const QHttpServerRequest& request) {
        if (!isAuthorized(request)) return unauthorized();
        return json(s.seat);
    });

    m_server.route(QStringLiteral("/v1/seats/<arg>/credits"), Method::Get,
                   [this, &s](const QString& seatID, const QHttpServerRequest& request) {
        if (!isAuthorized(request)) return unauthorized();
        if (seatID != s.seatID()) return refusal(Status::NotFound, QStringLiteral("seat_not_found"), QStringLiteral("No such seat."));
        return json(s.credits);
    });

    m_server.route(QStringLiteral("/v1/dashboard/user/call-history"), Method::Get, [this, &s](const QHttpServerRequest& request) {
        if (!isAuthorized(request)) return unauthorized();
        const auto limit = queryInt(request, QStringLiteral("limit"));
        if (!limit || *limit < 0) return invalidRequest(QStringLiteral("limit must be a whole number of at least 0."));
        QJsonArray data;
        for (qsizetype i = 0; i < s.callHistory.size() && i < *limit; ++i) data.append(s.callHistory.at(i));
        return json({{QStringLiteral("data"), data}});
    });

    m_server.route(QStringLiteral("/v1/dashboard/user/today"), Method::Get, [this, &s](const QHttpServerRequest& request) {
        if (!isAuthorized(request)) return unauthorized();
        const QTimeZone zone(request.query().queryItemValue(QStringLiteral("tz"), QUrl::FullyDecoded).toUtf8());
        if (!zone.isValid()) return invalidRequest(QStringLiteral("tz must be a time-zone name."));
        const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(zone).date();
        int calls = 0, scored = 0;
        double scoreSum = 0;
        QSet<QDate> days;
        for (const QJsonValue& v : s.callHistory) {
            const QJsonObject item = v.toObject();
            const QDateTime started = QDateTime::fromString(item.value(QStringLiteral("started_at")).toString(), Qt::ISODateWithMs);
            const QDate day = started.toTimeZone(zone).date();
            days.insert(day);
            if (day != today) continue;
            ++calls;
            if (item.value(QStringLiteral("quality_score")).isDouble()) {
                scoreSum += item.value(QStringLiteral("quality_score")).toDouble();
                ++scored;
            }
        }
        int streak = 0;
        for (QDate d = today; days.contains(d); d = d.addDays(-1)) ++streak;
        QJsonObject stats{{QStringLiteral("calls_today"), calls}, {QStringLiteral("call_day_streak"), streak}};
        if (scored > 0) stats.insert(QStringLiteral("avg_score_today"), scoreSum / scored);
        return json({{QStringLiteral("data"), stats}});
    });

    // --- scripts ---------------------------------------------------------------
    m_server.route(QStringLiteral("/v1/scripts"), Method::Get, [this, &s](const QHttpServerRequest& request) {
        if (!isAuthorized(request)) return unauthorized();
        const auto limit = queryInt(request, QStringLiteral("limit"));
        const auto offset = queryInt(request, QStringLiteral("offset"));
        if (!limit || !offset || *limit < 0 || *offset < 0)
            return invalidRequest(QStringLiteral("limit and offset must be whole numbers of at least 0."));
        QJsonArray items;
        for (qsizetype i = *offset; i < s.scripts.size() && items.size() < *limit; ++i) {
            const QJsonObject script = s.scripts.at(i).toObject();
            QJsonObject item;
            for (const char* key : {"id", "name", "call_type", "language", "version", "methodology_id", "objection_catalog_id"})
                if (script.contains(QLatin1StringView(key))) item.insert(QLatin1StringView(key), script.value(QLatin1StringView(key)));
            items.append(item);
        }
        return json({{QStringLiteral("items"), items}});
    });

    m_server.route(QStringLiteral("/v1/scripts/<arg>"), Method::Get,
                   [this, &s](const QString& scriptID, const QHttpServerRequest& request) {
        if (!isAuthorized(request)) return unauthorized();
        const auto script = s.findScript(scriptID);
        if (!script) return refusal(Status::NotFound, QStringLiteral("script_not_found"), QStringLiteral("No such script."));
        QJsonObject hydrated;
        for (const char* key : {"phases", "discovery_rubric", "context_variables", "language"})
            if (script->contains(QLatin1StringView(key))) hydrated.insert(QLatin1StringView(key), script->value(QLatin1StringView(key)));
        return json(hydrated);
    });

    // --- appointments ------------------------------------------------------------
    m_server.route(QStringLiteral("/v1/appointments"), Method::Get, [this, &s](const QHttpServerRequest& request) {
        if (!isAuthorized(request)) return unauthorized();
        return json({{QStringLiteral("data"), s.appointments}});
    });

    m_server.route(QStringLiteral("/v1/appointments"), Method::Post, [this, &s](const QHttpServerRequest& request) {
        if (!isAuthorized(request)) return unauthorized();
        const auto body = bodyObject(request);
        if (!body || !body->value(QStringLiteral("kind")).isString() || !body->value(QStringLiteral("send_invite")).isBool() ||
            !QDateTime::fromString(body->value(QStringLiteral("start")).toString(), Qt::ISODate).isValid())
            return invalidRequest(QStringLiteral("Expected kind, start and send_invite."));
        if (body->contains(QStringLiteral("duration_min")) && !isWholeNumber(body->value(QStringLiteral("duration_min"))))
            return invalidRequest(QStringLiteral("duration_min must be a whole number."));
        const QString operation = body->value(QStringLiteral("operation_id")).toString();
        if (!operation.isEmpty() && s.appointmentsByOperation.contains(operation))
            return json(s.appointmentsByOperation.value(operation), Status::Created);
        const bool sendInvite = body->value(QStringLiteral("send_invite")).toBool();
        if (sendInvite && !s.calcomConnected)
            return refusal(Status::Conflict, QStringLiteral("calcom_not_connected"),
                           QStringLiteral("Connect your Cal.com account to send invitations."));
        const QJsonValue email = body->value(QStringLiteral("attendee_email"));
        if (email.isString() && !email.toString().contains(u'@'))
            return refusal(Status::UnprocessableEntity, QStringLiteral("invalid_attendee_email"),
                           QStringLiteral("The attendee's e-mail address was refused."));

        QJsonObject appointment{{QStringLiteral("id"), newID()},
                                {QStringLiteral("status"), QStringLiteral("scheduled")},
                                {QStringLiteral("invite_sent"), sendInvite},
                                {QStringLiteral("delivery_state"), sendInvite ? QStringLiteral("succeeded") : QStringLiteral("not_requested")},
                                {QStringLiteral("created_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
        for (const char* key : {"call_id", "kind", "start", "duration_min", "attendee_name", "attendee_email", "location"})
            if (body->contains(QLatin1StringView(key))) appointment.insert(QLatin1StringView(key), body->value(QLatin1StringView(key)));
        if (sendInvite) appointment.insert(QStringLiteral("calcom_booking_uid"), newToken(QLatin1StringView("bk_")));
        s.appointments.append(appointment);
        if (!operation.isEmpty()) s.appointmentsByOperation.insert(operation, appointment);
        return json(appointment, Status::Created);
    });

    // --- organisation --------------------------------------------------------------
    m_server.route(QStringLiteral("/v1/organization/consent-policy"), Method::Get, [this, &s](const QHttpServerRequest& request) {
        if (!isAuthorized(request)) return unauthorized();
        return json(s.consentPolicy);
    });

    // --- Cal.com connection ------------------------------------------------------------
    m_server.route(QStringLiteral("/v1/me/calcom/connection"), Method::Get, [this, &s](const QHttpServerRequest& request) {
        if (!isAuthorized(request)) return unauthorized();
        return json(s.calcomStatus());
    });

    const auto keyRefusal = [&s](const QString& key) -> std::optional<QHttpServerResponse> {
        if (s.calcomUnavailableKeys.contains(key))
            return refusal(Status::ServiceUnavailable, QStringLiteral("calcom_unavailable"), QStringLiteral("Cal.com did not answer."));
        if (!s.calcomValidKeys.contains(key))
            return refusal(Status::UnprocessableEntity, QStringLiteral("calcom_invalid_key"), QStringLiteral("Cal.com refused the API key."));
        return std::nullopt;
    };

    m_server.route(QStringLiteral("/v1/me/calcom/validate"), Method::Post,
                   [this, &s, keyRefusal](const QHttpServerRequest& request) {
        if (!isAuthorized(request)) return unauthorized();
        const auto body = bodyObject(request);
        if (!body || !body->value(QStringLiteral("api_key")).isString()) return invalidRequest(QStringLiteral("Expected api_key."));
        if (auto refused = keyRefusal(body->value(QStringLiteral("api_key")).toString())) return std::move(*refused);
        return json({{QStringLiteral("event_types"), s.calcomEventTypesFor(body->value(QStringLiteral("api_key")).toString())}});
    });

    m_server.route(QStringLiteral("/v1/me/calcom/connection"), Method::Put,
                   [this, &s, keyRefusal](const QHttpServerRequest& request) {
        if (!isAuthorized(request)) return unauthorized();
        const auto body = bodyObject(request);
        if (!body || !body->value(QStringLiteral("api_key")).isString() || !isWholeNumber(body->value(QStringLiteral("event_type_id"))))
            return invalidRequest(QStringLiteral("Expected api_key and an integer event_type_id."));
        if (auto refused = keyRefusal(body->value(QStringLiteral("api_key")).toString())) return std::move(*refused);
        const qint64 eventTypeID = body->value(QStringLiteral("event_type_id")).toInteger();
        const QJsonArray offered = s.calcomEventTypesFor(body->value(QStringLiteral("api_key")).toString());
        const bool known = std::any_of(offered.cbegin(), offered.cend(), [&](const QJsonValue& v) {
            return v.toObject().value(QStringLiteral("event_type_id")).toInteger() == eventTypeID;
        });
        if (!known)
            return refusal(Status::UnprocessableEntity, QStringLiteral("calcom_invalid_event_type"),
                           QStringLiteral("The event type does not belong to this account."));
        s.calcomConnected = true;
        s.calcomEventTypeID = eventTypeID;
        return json(s.calcomStatus());
    });

    m_server.route(QStringLiteral("/v1/me/calcom/connection"), Method::Delete, [this, &s](const QHttpServerRequest& request) {
        if (!isAuthorized(request)) return unauthorized();
        if (!s.calcomConnected)
            return refusal(Status::Conflict, QStringLiteral("calcom_not_connected"), QStringLiteral("No Cal.com account is connected."));
        s.calcomConnected = false;
        s.calcomEventTypeID.reset();
        return QHttpServerResponse(Status::NoContent);
    });

    m_server.setMissingHandler([](const QHttpServerRequest&, QHttpServerResponder&& responder) {
        responder.write(QJsonDocument(QJsonObject{{QStringLiteral("code"), QStringLiteral("not_found")},
                                                  {QStringLiteral("detail"), QStringLiteral("No such endpoint.")}}),
                        QHttpServerResponder::StatusCode::NotFound);
    });
}

}  // namespace tx::dev
