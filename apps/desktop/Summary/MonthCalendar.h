#pragma once

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimeZone>
#include <QVariantList>

#include <optional>

namespace tx {

// One day of the month grid, as the view draws it.
struct CalendarDay {
    Q_GADGET
    Q_PROPERTY(QDateTime day MEMBER day)
    Q_PROPERTY(int number MEMBER number)
    Q_PROPERTY(QString monthName MEMBER monthName)
    Q_PROPERTY(bool isSelected MEMBER isSelected)
    Q_PROPERTY(bool isToday MEMBER isToday)
    Q_PROPERTY(bool isInMonth MEMBER isInMonth)
    Q_PROPERTY(bool isDisabled MEMBER isDisabled)
    Q_PROPERTY(QString accessibleName MEMBER accessibleName)
    Q_PROPERTY(QString isoDate READ isoDate)
public:
    QString isoDate() const { return day.date().toString(Qt::ISODate); }
    QDateTime day;  // the first moment of the day
    int number = 0;
    QString monthName;
    bool isSelected = false;
    bool isToday = false;
    bool isInMonth = false;
    bool isDisabled = false;
    QString accessibleName;  // "March 5, today, unavailable"
    bool operator==(const CalendarDay&) const = default;
};

// The month calendar of the when-picker: a Monday-first six-week grid of the
// displayed month; a tapped day keeps the selection's time of day. Dates are
// computed in one time zone (the system's unless given).
class MonthCalendar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDateTime selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(QDateTime minDate READ minDate WRITE setMinDate NOTIFY minDateChanged)
    Q_PROPERTY(QDateTime frozenToday READ frozenToday WRITE setFrozenToday NOTIFY frozenTodayChanged)
    Q_PROPERTY(QDateTime displayedMonth READ displayedMonth NOTIFY displayedMonthChanged)
    Q_PROPERTY(QString title READ title NOTIFY displayedMonthChanged)
    Q_PROPERTY(bool canPageBack READ canPageBack NOTIFY gridChanged)
    Q_PROPERTY(QVariantList days READ daysForQml NOTIFY gridChanged)

public:
    explicit MonthCalendar(QObject* parent = nullptr, QTimeZone zone = QTimeZone::systemTimeZone());

    static QList<QDateTime> gridDays(const QDateTime& date, const QTimeZone& zone);
    static QDateTime merging(const QDateTime& day, const QDateTime& timeFrom, const QTimeZone& zone);
    static std::optional<QDateTime> startOfMonth(const QDateTime& date, const QTimeZone& zone);

    QDateTime selection() const { return m_selection; }
    // The first selection also picks the month shown; later ones do not move it.
    void setSelection(const QDateTime& selection);
    QDateTime minDate() const { return m_minDate; }
    void setMinDate(const QDateTime& minDate);
    QDateTime frozenToday() const { return m_frozenToday; }
    void setFrozenToday(const QDateTime& today);
    QDateTime displayedMonth() const { return m_displayedMonth; }
    QString title() const;
    bool canPageBack() const;
    QList<CalendarDay> days() const;
    QVariantList daysForQml() const;

    Q_INVOKABLE void page(int months);
    // A tapped day: that day at the selection's time of day.
    Q_INVOKABLE void choose(const QDateTime& day);

signals:
    void selectionChanged();
    void minDateChanged();
    void frozenTodayChanged();
    void displayedMonthChanged();
    void gridChanged();

private:
    QTimeZone m_zone;
    QDateTime m_selection;
    QDateTime m_minDate;      // invalid: no lower limit
    QDateTime m_frozenToday;  // invalid: the real today
    QDateTime m_displayedMonth;
};

}  // namespace tx
