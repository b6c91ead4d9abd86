#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <optional>

namespace tx {

// The instant of a wall-clock time in `zone`: the first occurrence when the
// clocks went back over it, the end of the gap when they skipped it. Qt's own
// choice in a gap differs between versions, so the rule is made here.
std::optional<QDateTime> resolveLocalTime(QDate date, QTime time, const QTimeZone& zone);

// The first instant of the day that holds `instant` in `zone`.
QDateTime startOfDay(const QDateTime& instant, const QTimeZone& zone);

}  // namespace tx
