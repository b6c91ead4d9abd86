#include "LocalTime.h"

#include <QSet>

namespace tx {
namespace {

constexpr qint64 kDayMs = 86'400'000;

int offsetAt(const QTimeZone& zone, qint64 utcMs) { return zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC)); }

}  // namespace

std::optional<QDateTime> resolveLocalTime(QDate date, QTime time, const QTimeZone& zone) {
    if (!date.isValid() || !time.isValid() || !zone.isValid()) return std::nullopt;
    // The wall-clock reading as if it were UTC; every real instant of it is
    // that reading minus one of the offsets in force around it.
    const qint64 wall = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    QSet<int> offsets{offsetAt(zone, wall - 2 * kDayMs), offsetAt(zone, wall + 2 * kDayMs)};
    const auto around = zone.transitions(QDateTime::fromMSecsSinceEpoch(wall - 2 * kDayMs, Qt::UTC),
                                         QDateTime::fromMSecsSinceEpoch(wall + 2 * kDayMs, Qt::UTC));
    for (const auto& transition : around) offsets.insert(transition.offsetFromUtc);

    std::optional<qint64> first;
    for (int offset : offsets) {
        const qint64 candidate = wall - qint64(offset) * 1000;
        if (offsetAt(zone, candidate) == offset && (!first || candidate < *first)) first = candidate;
    }
    if (first) return QDateTime::fromMSecsSinceEpoch(*first, Qt::UTC);

    // Skipped by a clock change: the transition that skipped it is the next existing time.
    for (const auto& transition : around) {
        const qint64 at = transition.atUtc.toMSecsSinceEpoch();
        const qint64 wallBefore = at + qint64(offsetAt(zone, at - 1)) * 1000;
        const qint64 wallAfter = at + qint64(transition.offsetFromUtc) * 1000;
        if (wallBefore <= wall && wall < wallAfter) return transition.atUtc.toUTC();
    }
    return std::nullopt;
}

QDateTime startOfDay(const QDateTime& instant, const QTimeZone& zone) {
    const QDate day = instant.toTimeZone(zone).date();
    return resolveLocalTime(day, QTime(0, 0), zone).value_or(instant);
}

}  // namespace tx
