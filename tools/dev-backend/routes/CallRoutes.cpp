/*
 * Registers the routes that take a call from creation, through its end, to the analysis request
 * and the proposed appointment. Creation checks the request's form, then consent, script and
 * credits, and stores a call and its history entry only when all of them pass. Each call takes
 * over the follow-up settings in force at its creation, and these later steer its analysis and
 * proposal answers. A proposal stays pending until the call has an end time, and an analysis
 * request without a scripted answer is refused until then.
 */
#include "DevBackend.h"
#include "HttpReplies.h"

namespace tx::dev {

// Calls: creation with its refusals, end, analysis requests, proposed appointments.
void DevBackend::addCallRoutes() {
    DevBackendState& s = m_state;

    addRoute(QStringLiteral("/v1/calls"), Method::Post, [this, &s](const QHttpServerRequest& request) {
        const auto body = bodyObject(request);
        // Only the form is judged here: consent_attested must be present as a boolean, but false
        // gets through and is refused further down with its own code. A missing contract reads as
        // an empty string and so fails the comparison.
        if (!body || !body->value(QStringLiteral("consent_attested")).isBool() ||
            body->value(QStringLiteral("post_call_contract")).toString() != QStringLiteral("saved-post-call-analysis-v1"))
            return invalidRequest(QStringLiteral("Expected consent_attested and post_call_contract."));
        if (s.consentPolicy.value(QStringLiteral("status")).toString() != QStringLiteral("set"))
            return refusal(Status::Forbidden, QStringLiteral("consent_required"),
                           QStringLiteral("The organization has not set a recording consent policy."));
        if (!body->value(QStringLiteral("consent_attested")).toBool())
            return refusal(Status::UnprocessableEntity, QStringLiteral("consent_not_attested"),
                           QStringLiteral("Recording consent must be attested for this call."));
        // The script is optional. Without script_id the value stays empty and the call goes ahead,
        // while a named script must exist and carry both ids needed for coaching.
        std::optional<QString> scriptID;
        if (body->contains(QStringLiteral("script_id"))) {
            scriptID = body->value(QStringLiteral("script_id")).toString();
            const auto script = s.findScript(*scriptID);
            if (!script) return refusal(Status::NotFound, QStringLiteral("script_not_found"), QStringLiteral("No such script."));
            if (!script->contains(QStringLiteral("methodology_id")) || !script->contains(QStringLiteral("objection_catalog_id")))
                return refusal(Status::UnprocessableEntity, QStringLiteral("script_not_coachable"),
                               QStringLiteral("This script isn't ready for coaching yet."));
        }
        // Credits are checked last, so a request that names an unknown script gets
        // script_not_found even when the credits are depleted.
        if (s.credits.value(QStringLiteral("threshold_state")).toString() == QStringLiteral("depleted"))
            return refusal(Status::PaymentRequired, QStringLiteral("credits_depleted"), QStringLiteral("No credits left."));

        // The follow-up settings are taken at this moment; changing them in the state afterwards
        // affects only calls created later.
        DevCall call{.callID = newID(),
                     .sessionToken = newToken(QLatin1StringView("st_")),
                     .scriptID = scriptID,
                     .startedAt = QDateTime::currentDateTimeUtc(),
                     .followUp = s.followUp};
        s.calls.insert(call.callID, call);
        // New calls go to the front because the call-history route reads from the start and stops
        // at its limit, which would otherwise cut off the latest ones.
        s.callHistory.prepend(QJsonObject{{QStringLiteral("id"), call.callID},
                                          {QStringLiteral("started_at"), now()},
                                          {QStringLiteral("status"), QStringLiteral("in_progress")}});
        // The port is read from m_port on each request, not when the route is registered, which is
        // why the handler captures this. The expiry is only reported to the client; the stored
        // call is not given it here.
        return json(
            {{QStringLiteral("call_id"), call.callID},
             {QStringLiteral("ws_url"), QStringLiteral("ws://127.0.0.1:%1/v1/calls/%2/stream").arg(m_port).arg(call.callID)},
             {QStringLiteral("session_token"), call.sessionToken},
             {QStringLiteral("session_token_expires_at"), QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate)}},
            Status::Created);
    });

    addRoute(QStringLiteral("/v1/calls/<arg>/end"), Method::Post, [&s](const QString& callID, const QHttpServerRequest&) {
        auto it = s.calls.find(callID);
        if (it == s.calls.end())
            return refusal(Status::NotFound, QStringLiteral("call_not_found"), QStringLiteral("No such call."));
        // Counts each end request for a known call, repeated ones included, and endCall runs again
        // for every one of them.
        ++it->endRequests;
        s.endCall(callID, QDateTime::currentDateTimeUtc());
        return QHttpServerResponse(Status::NoContent);
    });

    addRoute(
        QStringLiteral("/v1/calls/<arg>/analysis"), Method::Post, [&s](const QString& callID, const QHttpServerRequest& request) {
            const auto body = bodyObject(request);
            if (!body || !body->value(QStringLiteral("request_id")).isString())
                return invalidRequest(QStringLiteral("Expected request_id."));
            // Recorded before the call is looked up, so the list also holds the ids of requests
            // that are refused below, even those for unknown calls.
            s.analysisRequestIDs.append(body->value(QStringLiteral("request_id")).toString());
            // Ids are matched here without regard to case, which takes a walk over the calls. The
            // end and proposal routes look the id up as it was given.
            const auto it = std::find_if(s.calls.cbegin(), s.calls.cend(),
                                         [&](const DevCall& c) { return c.callID.compare(callID, Qt::CaseInsensitive) == 0; });
            if (it == s.calls.cend())
                return refusal(Status::NotFound, QStringLiteral("call_not_found"), QStringLiteral("No such call."));
            const auto notEligible = [](const QString& reason) {
                return json({{QStringLiteral("code"), QStringLiteral("not_eligible")}, {QStringLiteral("reason"), reason}},
                            Status::Conflict);
            };
            // The limit resets at the next midnight in UTC: a request at 14:30 UTC on 3 March gets
            // 00:00 UTC on 4 March. The variant without resets_at lets a client meet an answer
            // that lacks the time.
            const auto dailyLimit = [](bool withReset) {
                QJsonObject answer{{QStringLiteral("code"), QStringLiteral("daily_limit_reached")}};
                if (withReset)
                    answer.insert(
                        QStringLiteral("resets_at"),
                        QDateTime(QDateTime::currentDateTimeUtc().date().addDays(1), QTime(0, 0), Qt::UTC).toString(Qt::ISODate));
                return json(answer, Status::Conflict);
            };
            // A scripted answer wins over the real rules below and leaves the daily counter and
            // the set of requested calls untouched. A value that matches none of these cases falls
            // through to those rules.
            const QString& scripted = it->followUp.analysis;
            if (scripted == QStringLiteral("unavailable"))
                return refusal(Status::Forbidden, QStringLiteral("analysis_unavailable"),
                               QStringLiteral("Analysis is not part of this plan."));
            // Everything after the first colon is the reason, so "not_eligible:too_short" answers
            // with "too_short".
            if (scripted.startsWith(QStringLiteral("not_eligible:"))) return notEligible(scripted.section(u':', 1));
            if (scripted == QStringLiteral("daily_limit")) return dailyLimit(true);
            if (scripted == QStringLiteral("daily_limit_without_reset")) return dailyLimit(false);
            if (scripted == QStringLiteral("already_requested"))
                return json({{QStringLiteral("outcome"), QStringLiteral("already_requested")}});
            if (scripted == QStringLiteral("requested"))
                return json({{QStringLiteral("outcome"), QStringLiteral("requested")}}, Status::Accepted);

            if (!it->endedAt) return notEligible(QStringLiteral("in_progress"));
            // Repeats are recognised before the limit is checked, so asking again for an accepted
            // call still gets already_requested once the day's limit is used up. With a limit of
            // 2, two different calls are accepted and a third is refused.
            if (s.analysisRequestedCalls.contains(it->callID))
                return json({{QStringLiteral("outcome"), QStringLiteral("already_requested")}});
            if (s.analysisRequestsToday >= s.analysisDailyLimit) return dailyLimit(true);
            // Stores the call's own id, not the spelling from the URL, so a repeat in other letter
            // case is still found.
            s.analysisRequestedCalls.insert(it->callID);
            ++s.analysisRequestsToday;
            return json({{QStringLiteral("outcome"), QStringLiteral("requested")}}, Status::Accepted);
        });

    // Pending while the call runs and for the call's scripted number of
    // answers after it ended; then its scripted outcome.
    addRoute(QStringLiteral("/v1/calls/<arg>/proposed-appointment"), Method::Get,
             [&s](const QString& callID, const QHttpServerRequest&) {
                 const auto it = s.calls.find(callID);
                 if (it == s.calls.end())
                     return refusal(Status::NotFound, QStringLiteral("call_not_found"), QStringLiteral("No such call."));
                 // The order of the two tests matters: while the call runs, the first one decides
                 // and the fetch is not counted. With a pending count of 2, the first two fetches
                 // after the end compare 0 and 1 and stay pending, and the third compares 2 and
                 // gets the outcome.
                 if (!it->endedAt || it->proposalFetches++ < it->followUp.proposalPendingCount)
                     return json({{QStringLiteral("status"), QStringLiteral("pending")}});
                 if (it->followUp.proposalOutcome == QStringLiteral("failing"))
                     return refusal(Status::InternalServerError, QStringLiteral("proposal_failed"),
                                    QStringLiteral("The proposal could not be made."));
                 QJsonObject answer{{QStringLiteral("status"), QStringLiteral("ready")}};
                 // An outcome other than "failing" or "ready" still answers with status ready but
                 // carries no appointment, which tells the client that there is nothing to
                 // propose.
                 if (it->followUp.proposalOutcome == QStringLiteral("ready"))
                     answer.insert(QStringLiteral("proposed_appointment"), s.proposedAppointment);
                 return json(answer);
             });
}

}  // namespace tx::dev
