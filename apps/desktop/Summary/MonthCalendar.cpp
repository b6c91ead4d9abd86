/*
 * Holds a selected instant and a displayed month and works out the day grid from them at each
 * read, without caching cells. The setters, page and choose store a value and then emit
 * gridChanged, on which a view reads the days again. Month starts, cells and day comparisons go
 * through resolveLocalTime in one zone, so equal days meet at the same instant. The displayed
 * month starts invalid, which gives an empty grid; the first valid value given to setSelection
 * fills it.
 */
#include "MonthCalendar.h"

#include "BookingRules.h"
#include "LocalTime.h"

#include <QStringList>

namespace tx {

MonthCalendar::MonthCalendar(QObject* parent, QTimeZone zone) : QObject(parent), m_zone(std::move(zone)) {}

// The year and month are read in `zone`, not in the date's own: an instant late on 31 March in UTC
// may already belong to April there.
std::optional<QDateTime> MonthCalendar::startOfMonth(const QDateTime& date, const QTimeZone& zone) {
    if (!date.isValid()) return std::nullopt;
    const QDate local = date.toTimeZone(zone).date();
    return resolveLocalTime(QDate(local.year(), local.month(), 1), QTime(0, 0), zone);
}

QList<QDateTime> MonthCalendar::gridDays(const QDateTime& date, const QTimeZone& zone) {
    const auto monthStart = startOfMonth(date, zone);
    if (!monthStart) return {};
    const QDate first = monthStart->toTimeZone(zone).date();
    // 1 March 2025 is a Saturday, day 6, so the grid starts 5 days earlier, on Monday 24 February.
    const QDate gridStart = first.addDays(-(first.dayOfWeek() - 1));  // Monday is 1
    QList<QDateTime> days;
    // Up to 6 leading days and 31 days of the month make 37, which five weeks could not hold.
    // Stepping by calendar date, not by 24 hours, keeps days with a clock change in place.
    for (int i = 0; i < 42; ++i)
        if (const auto day = resolveLocalTime(gridStart.addDays(i), QTime(0, 0), zone)) days.append(*day);
    return days;
}

// The date comes from `day` and the time from `timeFrom`, both read in `zone`, with milliseconds
// dropped: 5 March and a time of 14:30:20.500 give 5 March 14:30:20. If that cannot be resolved,
// `day` comes back unchanged.
QDateTime MonthCalendar::merging(const QDateTime& day, const QDateTime& timeFrom, const QTimeZone& zone) {
    const QTime time = timeFrom.toTimeZone(zone).time();
    const QTime wholeSeconds(time.hour(), time.minute(), time.second());
    return resolveLocalTime(day.toTimeZone(zone).date(), wholeSeconds, zone).value_or(day);
}

void MonthCalendar::setSelection(const QDateTime& selection) {
    if (!selection.isValid() || m_selection == selection) return;
    // Must be read before the assignment below, which makes the selection valid.
    const bool first = !m_selection.isValid();
    m_selection = selection;
    emit selectionChanged();
    if (first) {
        m_displayedMonth = startOfMonth(selection, m_zone).value_or(selection);
        emit displayedMonthChanged();
    }
    emit gridChanged();
}

void MonthCalendar::setMinDate(const QDateTime& minDate) {
    if (m_minDate == minDate) return;
    m_minDate = minDate;
    emit minDateChanged();
    // canPageBack has gridChanged as its notifier too, so a new limit also refreshes that
    // property.
    emit gridChanged();
}

void MonthCalendar::setFrozenToday(const QDateTime& today) {
    if (m_frozenToday == today) return;
    m_frozenToday = today;
    emit frozenTodayChanged();
    emit gridChanged();
}

QString MonthCalendar::title() const {
    return booking::textLocale().toString(m_displayedMonth.toTimeZone(m_zone), QStringLiteral("MMMM yyyy"));
}

bool MonthCalendar::canPageBack() const {
    if (!m_minDate.isValid()) return true;
    const auto minMonth = startOfMonth(m_minDate, m_zone);
    // Month starts are compared, so with a minimum of 10 March paging back is possible from April
    // but not from March.
    return !minMonth || m_displayedMonth > *minMonth;
}

QList<CalendarDay> MonthCalendar::days() const {
    const QDateTime now = m_frozenToday.isValid() ? m_frozenToday : QDateTime::currentDateTimeUtc();
    // Today, the minimum and the selection are each cut to the start of their day, the form the
    // cells have, so == and < compare whole days. A minimum of 5 March 15:00 leaves 5 March
    // enabled and disables 4 March.
    const QDateTime today = startOfDay(now, m_zone);
    const std::optional<QDateTime> minDay = m_minDate.isValid() ? std::optional(startOfDay(m_minDate, m_zone)) : std::nullopt;
    const QDateTime selected = m_selection.isValid() ? startOfDay(m_selection, m_zone) : QDateTime();
    const QDate month = m_displayedMonth.toTimeZone(m_zone).date();
    const QLocale locale = booking::textLocale();

    QList<CalendarDay> cells;
    for (const QDateTime& day : gridDays(m_displayedMonth, m_zone)) {
        const QDate date = day.toTimeZone(m_zone).date();
        CalendarDay cell;
        cell.day = day;
        cell.number = date.day();
        cell.monthName = locale.monthName(date.month(), QLocale::LongFormat);
        cell.isSelected = day == selected;
        cell.isToday = day == today;
        cell.isInMonth = date.year() == month.year() && date.month() == month.month();
        cell.isDisabled = minDay && day < *minDay;
        QStringList label{cell.monthName + u' ' + QString::number(cell.number)};
        if (cell.isToday) label.append(QStringLiteral("today"));
        if (cell.isDisabled) label.append(QStringLiteral("unavailable"));
        cell.accessibleName = label.join(QStringLiteral(", "));
        cells.append(cell);
    }
    return cells;
}

QVariantList MonthCalendar::daysForQml() const {
    QVariantList list;
    for (const CalendarDay& day : days()) list.append(QVariant::fromValue(day));
    return list;
}

// Negative values page back, across years too: -1 from January 2025 shows December 2024. The
// minimum date is not consulted here; callers ask canPageBack.
void MonthCalendar::page(int months) {
    const QDate shown = m_displayedMonth.toTimeZone(m_zone).date().addMonths(months);
    const auto moved = resolveLocalTime(QDate(shown.year(), shown.month(), 1), QTime(0, 0), m_zone);
    if (!moved) return;
    m_displayedMonth = *moved;
    emit displayedMonthChanged();
    emit gridChanged();
}

void MonthCalendar::choose(const QDateTime& day) {
    // Without a selection the day lends its own time, which for a grid cell is the start of the
    // day. The displayed month stays as it is, even when the cell belongs to a neighbouring month.
    const QDateTime chosen = merging(day, m_selection.isValid() ? m_selection : day, m_zone);
    if (chosen == m_selection) return;
    m_selection = chosen;
    emit selectionChanged();
    emit gridChanged();
}

}  // namespace tx
