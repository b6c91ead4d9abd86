/*
 * Serves the seat, its credits, the recent calls and the figures for the current day. Nothing is
 * changed here: the day's figures are worked out from the call history on each request, so a newly
 * created call counts at once.
 */
#include "DevBackend.h"
#include "HttpReplies.h"

namespace tx::dev {

// The seat, its credits and the dashboard figures.
void DevBackend::addSeatRoutes() {
    DevBackendState& s = m_state;

    addRoute(QStringLiteral("/v1/seats/me"), Method::Get, [&s](const QHttpServerRequest&) { return json(s.seat); });

    addRoute(QStringLiteral("/v1/seats/<arg>/credits"), Method::Get, [&s](const QString& seatID, const QHttpServerRequest&) {
        if (seatID != s.seatID())
            return refusal(Status::NotFound, QStringLiteral("seat_not_found"), QStringLiteral("No such seat."));
        return json(s.credits);
    });

    addRoute(QStringLiteral("/v1/dashboard/user/call-history"), Method::Get, [&s](const QHttpServerRequest& request) {
        const auto limit = queryInt(request, QStringLiteral("limit"));
        if (!limit || *limit < 0) return invalidRequest(QStringLiteral("limit must be a whole number of at least 0."));
        QJsonArray data;
        for (qsizetype i = 0; i < s.callHistory.size() && i < *limit; ++i) data.append(s.callHistory.at(i));
        return json({{QStringLiteral("data"), data}});
    });

    addRoute(QStringLiteral("/v1/dashboard/user/today"), Method::Get, [&s](const QHttpServerRequest& request) {
        const QTimeZone zone(request.query().queryItemValue(QStringLiteral("tz"), QUrl::FullyDecoded).toUtf8());
        if (!zone.isValid()) return invalidRequest(QStringLiteral("tz must be a time-zone name."));
        // The day is the one in the caller's time zone: at 23:30 UTC on 3 March it is already 4
        // March in Berlin.
        const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(zone).date();
        int calls = 0, scored = 0;
        double scoreSum = 0;
        QSet<QDate> days;
        for (const QJsonValue& v : s.callHistory) {
            const QJsonObject item = v.toObject();
            const QDateTime started =
                QDateTime::fromString(item.value(QStringLiteral("started_at")).toString(), Qt::ISODateWithMs);
            const QDate day = started.toTimeZone(zone).date();
            // Must come before the skip below, since the streak also needs the days before today.
            days.insert(day);
            if (day != today) continue;
            ++calls;
            // Calls without a score count as calls but stay out of the average: scores of 80 and
            // 60 plus one unscored call give 3 calls and an average of 70.
            if (item.value(QStringLiteral("quality_score")).isDouble()) {
                scoreSum += item.value(QStringLiteral("quality_score")).toDouble();
                ++scored;
            }
        }
        int streak = 0;
        // Walks back from today to the first day without a call. Calls on 2, 3 and 4 March give 3
        // on 4 March, but 0 on 5 March until a call is made that day.
        for (QDate d = today; days.contains(d); d = d.addDays(-1)) ++streak;
        QJsonObject stats{{QStringLiteral("calls_today"), calls}, {QStringLiteral("call_day_streak"), streak}};
        // Without a scored call the average is left out, which also avoids dividing by zero.
        if (scored > 0) stats.insert(QStringLiteral("avg_score_today"), scoreSum / scored);
        return json({{QStringLiteral("data"), stats}});
    });
}

}  // namespace tx::dev
