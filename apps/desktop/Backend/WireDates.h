#pragma once

#include "Core/Json.h"

#include <QDateTime>
#include <QJsonObject>

#include <optional>

namespace tx::wire {

// How an answer's date values are read.
enum class DateStrategy {
    PlainISO8601,     // internet date-time without fractional seconds
    TolerantISO8601,  // with fractional seconds, else without
};

json::Result<QDateTime> date(const QJsonObject& o, QLatin1StringView key, DateStrategy strategy);
json::Result<std::optional<QDateTime>> optionalDate(const QJsonObject& o, QLatin1StringView key, DateStrategy strategy);

// Whole seconds in UTC with "Z" (e.g. 2026-03-05T14:30:00Z).
QString encodeDate(const QDateTime& date);

}  // namespace tx::wire
