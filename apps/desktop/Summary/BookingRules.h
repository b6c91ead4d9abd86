#pragma once

#include "AppointmentBooking.h"
#include "Backend/AppointmentKinds.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace tx::booking {

// The locale the booking texts are written in, whatever the machine's.
QLocale textLocale();

// Confirm is possible: a name, an e-mail with "@", a calendar not known to be
// disconnected, and no "not connected" answer seen.
bool confirmEnabled(const QString& name, const QString& email, std::optional<bool> calcomConnected, bool lateBlocked);

// The request a card sends: start cut to its minute, name and e-mail trimmed
// (empty ones left out), the zone's IANA name (left out when there is none),
// an invitation always; no call ID and no operation ID yet.
CreateBookedAppointmentRequest makeRequest(AppointmentKind kind, const QDateTime& when, const QString& withName,
                                           const QString& email, AppointmentLocation location,
                                           const QTimeZone& zone = QTimeZone::systemTimeZone());

QString userFacingError(const AppointmentBookingFailure& failure);
bool isCalcomNotConnected(const AppointmentBookingFailure& failure);

QString deliveryHeadline(const BookedAppointmentDTO& appointment);
QString sentDetail(const BookedAppointmentDTO& appointment, const QTimeZone& zone = QTimeZone::systemTimeZone());
// "Thu, Mar 5 · 2:30 PM".
QString whenLabel(const QDateTime& when, const QTimeZone& zone = QTimeZone::systemTimeZone());

// The backend's proposed "YYYY-MM-DD" and "HH:MM" in `zone`; none when either
// is missing, malformed or names a day that does not exist.
std::optional<QDateTime> prefillDate(const std::optional<QString>& date, const std::optional<QString>& time,
                                     const QTimeZone& zone);

inline const QString kUncertainOutcomeText = QStringLiteral(
    "The last booking's calendar status is uncertain. Restore the original details to check that request, or check "
    "Cal.com before starting another booking.");

QString describe(const AppointmentBookingFailure& failure);

}  // namespace tx::booking
