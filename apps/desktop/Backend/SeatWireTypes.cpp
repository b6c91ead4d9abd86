/*
 * Decodes the answers about a seat, its credit balance, its call history and the day's statistics.
 * Each decode() parses a whole body and reads its fields in turn, and the first failure ends it
 * with an error text. The two envelopes take the value under "data" and leave its contents to the
 * fromJson() of the inner type. How strictly dates are read depends on the answer: the balance
 * uses the plain strategy, the call history the tolerant one.
 */
#include "Backend/SeatWireTypes.h"

#include "Backend/WireDates.h"
#include "Backend/WireRead.h"

// GCC 12 reports a false "maybe uninitialized" for moved-from std::optional<QString>.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace tx {

using namespace Qt::StringLiterals;

json::Result<SeatMeResponse> SeatMeResponse::decode(const QByteArray& body) {
    TX_READ(o, json::parseObject(body));
    TX_READ(role, json::string(o, "role"_L1));
    TX_READ(organizationID, json::string(o, "organization_id"_L1));
    TX_READ(seatID, json::string(o, "seat_id"_L1));
    TX_READ(isSuperadmin, json::boolean(o, "is_superadmin"_L1));
    return SeatMeResponse{role, organizationID, seatID, isSuperadmin};
}

QString toWire(CreditThresholdState state) {
    switch (state) {
        case CreditThresholdState::Ok: return u"ok"_s;
        case CreditThresholdState::Low: return u"low"_s;
        case CreditThresholdState::Depleted: return u"depleted"_s;
        case CreditThresholdState::Unprovisioned: return u"unprovisioned"_s;
    }
    // Reached only by a value outside the enumeration, such as one made by a cast. Without a
    // default label, compilers can warn when a new state has no case.
    return {};
}

std::optional<CreditThresholdState> creditThresholdStateFromWire(QStringView text) {
    // Compares against toWire(), so the spellings stand in one place: "depleted" fails against
    // "ok" and "low" and matches the third. A new state must be added to this list as well, or it
    // can be written but not read back.
    for (auto state : {CreditThresholdState::Ok, CreditThresholdState::Low, CreditThresholdState::Depleted,
                       CreditThresholdState::Unprovisioned})
        if (text == toWire(state)) return state;
    return std::nullopt;
}

json::Result<CreditBalanceResponse> CreditBalanceResponse::decode(const QByteArray& body) {
    // With this strategy a period_start of 2026-03-05T14:30:00Z is read, while one ending in
    // 00.250Z fails the whole balance.
    constexpr auto plain = wire::DateStrategy::PlainISO8601;
    TX_READ(o, json::parseObject(body));
    TX_READ(balance, json::integer(o, "balance"_L1));
    TX_READ(packageSize, json::optionalInteger(o, "package_size"_L1));
    TX_READ(periodStart, wire::optionalDate(o, "period_start"_L1, plain));
    TX_READ(periodEnd, wire::optionalDate(o, "period_end"_L1, plain));
    TX_READ(stateText, json::string(o, "threshold_state"_L1));
    const auto state = creditThresholdStateFromWire(stateText);
    // An unknown state fails the whole answer, so it is never mistaken for the field's default,
    // Ok.
    if (!state) return tl::unexpected(u"key 'threshold_state': unknown value"_s);
    return CreditBalanceResponse{balance, packageSize, periodStart, periodEnd, *state};
}

json::Result<CallHistoryItem> CallHistoryItem::fromJson(const QJsonObject& o) {
    constexpr auto tolerant = wire::DateStrategy::TolerantISO8601;
    TX_READ(id, json::uuid(o, "id"_L1));
    TX_READ(startedAt, wire::date(o, "started_at"_L1, tolerant));
    // A missing or null end is accepted, but one that is present and malformed still fails the
    // item.
    TX_READ(endedAt, wire::optionalDate(o, "ended_at"_L1, tolerant));
    TX_READ(status, json::string(o, "status"_L1));
    TX_READ(qualityScore, json::optionalNumber(o, "quality_score"_L1));
    TX_READ(durationSeconds, json::optionalInteger(o, "duration_seconds"_L1));
    TX_READ(scoringStatus, json::optionalString(o, "scoring_status"_L1));
    // Assigned by name, so this does not depend on the order in which the fields are declared.
    CallHistoryItem item;
    item.id = id;
    item.startedAt = startedAt;
    item.endedAt = endedAt;
    item.status = status;
    item.qualityScore = qualityScore;
    item.durationSeconds = durationSeconds;
    item.scoringStatus = std::move(scoringStatus);
    return item;
}

json::Result<CallHistoryEnvelope> CallHistoryEnvelope::decode(const QByteArray& body) {
    TX_READ(o, json::parseObject(body));
    TX_READ(array, json::array(o, "data"_L1));
    TX_READ(items, json::objectList<CallHistoryItem>(array, "data"_L1, &CallHistoryItem::fromJson));
    return CallHistoryEnvelope{items};
}

json::Result<TodayStatsDTO> TodayStatsDTO::fromJson(const QJsonObject& o) {
    TX_READ(callsToday, json::integer(o, "calls_today"_L1));
    // No average stays distinct from an average of 0.
    TX_READ(avgScoreToday, json::optionalNumber(o, "avg_score_today"_L1));
    TX_READ(callDayStreak, json::integer(o, "call_day_streak"_L1));
    return TodayStatsDTO{callsToday, avgScoreToday, callDayStreak};
}

json::Result<TodayStatsEnvelope> TodayStatsEnvelope::decode(const QByteArray& body) {
    TX_READ(o, json::parseObject(body));
    TX_READ(data, json::object(o, "data"_L1));
    // Adds the outer key, so a bad field inside is reported with "data: " in front of its own
    // error.
    TX_READ(stats, wire::within("data"_L1, TodayStatsDTO::fromJson(data)));
    return TodayStatsEnvelope{stats};
}

}  // namespace tx
