/*
 * Typed forms of the backend's answers on seats, credits, call history and daily statistics. A
 * static decode() builds a value from a whole body, and fromJson() builds one from an object
 * already parsed out of an envelope. Optional fields may be missing from an answer, while the
 * decoders require the others.
 */
#pragma once

#include "Core/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tx {

struct SeatMeResponse {
    // decode() fills these by position; the three strings must keep this order, since a swap would
    // compile unnoticed.
    QString role;
    QString organizationID;
    QString seatID;
    bool isSuperadmin = false;
    bool operator==(const SeatMeResponse&) const = default;

    static json::Result<SeatMeResponse> decode(const QByteArray& body);
};

// The backend's spellings are in toWire(), and reading goes through a separate list of states, so
// a new enumerator has to be added in both.
enum class CreditThresholdState { Ok, Low, Depleted, Unprovisioned };
QString toWire(CreditThresholdState state);
// Exact, case-sensitive; anything else is no state.
std::optional<CreditThresholdState> creditThresholdStateFromWire(QStringView text);

// Dates read with the plain ISO-8601 strategy (no fractional seconds).
struct CreditBalanceResponse {
    qint64 balance = 0;
    std::optional<qint64> packageSize;
    std::optional<QDateTime> periodStart;
    std::optional<QDateTime> periodEnd;
    // Ok holds only for a default-constructed object; decode() sets the state it read or fails.
    CreditThresholdState thresholdState = CreditThresholdState::Ok;
    bool operator==(const CreditBalanceResponse&) const = default;

    static json::Result<CreditBalanceResponse> decode(const QByteArray& body);
};

// Dates read with the tolerant ISO-8601 strategy.
struct CallHistoryItem {
    QUuid id;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    QString status;
    std::optional<double> qualityScore;
    std::optional<qint64> durationSeconds;
    std::optional<QString> scoringStatus;
    bool operator==(const CallHistoryItem&) const = default;

    static json::Result<CallHistoryItem> fromJson(const QJsonObject& o);
};

struct CallHistoryEnvelope {
    QList<CallHistoryItem> data;

    static json::Result<CallHistoryEnvelope> decode(const QByteArray& body);
};

struct TodayStatsDTO {
    qint64 callsToday = 0;
    std::optional<double> avgScoreToday;
    qint64 callDayStreak = 0;
    bool operator==(const TodayStatsDTO&) const = default;

    static json::Result<TodayStatsDTO> fromJson(const QJsonObject& o);
};

struct TodayStatsEnvelope {
    TodayStatsDTO data;

    static json::Result<TodayStatsEnvelope> decode(const QByteArray& body);
};

}  // namespace tx
