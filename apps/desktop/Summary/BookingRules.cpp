/*
 * Turns the values of a booking form into a request, and turns bookings and failures into the
 * texts shown for them. Nothing here keeps state: a result depends only on the arguments, the
 * passed time zone and the fixed locale of textLocale. Times travel both ways: prefillDate parses
 * the backend's strings into an instant, makeRequest sends an instant as UTC, and whenLabel and
 * sentDetail format one in a zone. Failures are read by three separate functions, for the user's
 * message, for the "not connected" test and for a short technical name.
 */
#include "BookingRules.h"
#include "LocalTime.h"

#include <QStringList>

#include <charconv>

namespace tx::booking {
namespace {

const QString kMiddleDot = QStringLiteral(" \u00B7 ");

// Whitespace alone counts as no value: "  " gives none and " Ann " gives "Ann".
std::optional<QString> trimmedOrNone(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// Optional sign and ASCII digits only; anything else, or overflow, gives none.
std::optional<int> strictInt(QStringView text) {
    const QByteArray ascii = text.toLatin1();  // anything outside Latin-1 becomes '?' and fails
    const char* begin = ascii.constData();
    const char* end = begin + ascii.size();
    // std::from_chars takes a leading minus but no plus, so the plus is stepped over by hand. The
    // check after it stops "+-5" from being read as -5.
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && *begin == '-') return std::nullopt;
    }
    int value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // An empty text or a lone "+" leaves begin at end; a stop short of the end means trailing
    // characters, as in "12a".
    if (begin == end || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// Exactly `count` integers, or none at all: "2025-03-05" split at "-" gives 2025, 3 and 5. Empty
// pieces are dropped before counting, so a separator is never read as a minus sign. Ranges are
// left to the caller.
std::optional<QList<int>> numbers(const QString& text, QChar separator, qsizetype count) {
    const QStringList pieces = text.split(separator, Qt::SkipEmptyParts);
    if (pieces.size() != count) return std::nullopt;
    QList<int> values;
    for (const QString& piece : pieces) {
        const auto value = strictInt(piece);
        if (!value) return std::nullopt;
        values.append(*value);
    }
    return values;
}

}  // namespace

QLocale textLocale() { return QLocale(QLocale::English, QLocale::UnitedStates); }

// The e-mail test is only a first filter; an address the backend refuses with status 422 gets its
// own text in userFacingError.
bool confirmEnabled(const QString& name, const QString& email, std::optional<bool> calcomConnected, bool lateBlocked) {
    return !name.trimmed().isEmpty() && email.contains(u'@') && calcomConnected.value_or(true) && !lateBlocked;
}

CreateBookedAppointmentRequest makeRequest(AppointmentKind kind, const QDateTime& when, const QString& withName,
                                           const QString& email, AppointmentLocation location, const QTimeZone& zone) {
    const QTime local = when.toTimeZone(zone).time();
    // The seconds are subtracted from the instant instead of rebuilding it from the wall clock, so
    // a time in an hour that occurs twice keeps its occurrence. 14:30:45.250 loses 45,250 ms and
    // becomes 14:30:00.000.
    const QDateTime start = when.addMSecs(-(qint64(local.second()) * 1000 + local.msec())).toUTC();
    const QString zoneID = QString::fromUtf8(zone.id());
    CreateBookedAppointmentRequest request;
    request.kind = toWire(kind);
    request.start = start;
    request.attendeeName = trimmedOrNone(withName);
    request.attendeeEmail = trimmedOrNone(email);
    request.location = toWire(location);
    request.attendeeTimezone = zoneID.isEmpty() ? std::nullopt : std::optional(zoneID);
    request.sendInvite = true;
    return request;
}

QString userFacingError(const AppointmentBookingFailure& failure) {
    if (std::holds_alternative<BookedAppointmentError>(failure)) return QStringLiteral("Booking isn't available right now.");
    if (const auto* error = std::get_if<CallSessionServiceError>(&failure)) {
        using K = CallSessionServiceError::Kind;
        // A missing token and the statuses 401 and 403 share one answer, because signing in again
        // is the remedy for each. Statuses without a case of their own, 409 among them, fall
        // through to the general text at the end.
        if (error->kind == K::MissingClerkJWT || (error->kind == K::Http && (error->status == 401 || error->status == 403)))
            return QStringLiteral("Please sign in again to book.");
        if (error->kind == K::Http && error->status == 422) return QStringLiteral("Check the prospect's email and try again.");
    }
    return QStringLiteral("Couldn't book the appointment. Please try again.");
}

// Status 409 alone is not enough: the message must also carry the code, so other conflicts are
// treated as ordinary failures.
bool isCalcomNotConnected(const AppointmentBookingFailure& failure) {
    const auto* error = std::get_if<CallSessionServiceError>(&failure);
    return error && error->kind == CallSessionServiceError::Kind::Http && error->status == 409 &&
           error->message.contains(QStringLiteral("calcom_not_connected"));
}

QString deliveryHeadline(const BookedAppointmentDTO& appointment) {
    // A missing state matches none of the names below and so ends, like an unknown one, as
    // "unverified". Only "succeeded" claims a calendar entry.
    const QString state = appointment.deliveryState.value_or(QString());
    if (state == QStringLiteral("succeeded")) return QStringLiteral("Calendar booked");
    if (state == QStringLiteral("not_requested")) return QStringLiteral("Recorded here \u2014 invite not requested");
    if (state == QStringLiteral("pending")) return QStringLiteral("Recorded here \u2014 calendar status pending");
    if (state == QStringLiteral("failed")) return QStringLiteral("Recorded here \u2014 calendar unavailable");
    return QStringLiteral("Recorded here \u2014 calendar unverified");
}

QString sentDetail(const BookedAppointmentDTO& appointment, const QTimeZone& zone) {
    QStringList parts;
    const auto kind = appointmentKindFromWire(appointment.kind);
    // A wire name this build does not know is still shown, in humanised form, instead of being
    // dropped.
    parts.append(kind ? label(*kind) : humanisedWireName(appointment.kind));
    if (appointment.start)
        parts.append(textLocale().toString(appointment.start->toTimeZone(zone), QStringLiteral("MMM d, yyyy 'at' h:mm AP")));
    if (appointment.location && !appointment.location->isEmpty()) {
        const auto location = appointmentLocationFromWire(*appointment.location);
        parts.append(location ? label(*location) : humanisedWireName(*appointment.location));
    }
    // Joining at the end keeps separators only between parts that exist: without a location, kind
    // and start are joined by a single dot.
    return parts.join(kMiddleDot);
}

QString whenLabel(const QDateTime& when, const QTimeZone& zone) {
    const QDateTime local = when.toTimeZone(zone);
    const QLocale locale = textLocale();
    return locale.toString(local, QStringLiteral("ddd, MMM d")) + kMiddleDot + locale.toString(local, QStringLiteral("h:mm AP"));
}

std::optional<QDateTime> prefillDate(const std::optional<QString>& date, const std::optional<QString>& time,
                                     const QTimeZone& zone) {
    if (!date || !time) return std::nullopt;
    const auto ymd = numbers(*date, u'-', 3);
    const auto hm = numbers(*time, u':', 2);
    if (!ymd || !hm) return std::nullopt;
    const int year = ymd->at(0), month = ymd->at(1), day = ymd->at(2), hour = hm->at(0), minute = hm->at(1);
    // Checked before QDate and QTime are built. The day test is coarse, since 31 passes for every
    // month; the calendar check below settles the month's real length.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
    const QDate calendarDay(year, month, day);  // invalid for 30 February and the like
    if (!calendarDay.isValid()) return std::nullopt;
    // A time skipped by a clock change still gives a result: 02:30 on a day that jumps from 2:00
    // to 3:00 becomes the instant of 3:00.
    return resolveLocalTime(calendarDay, QTime(hour, minute), zone);
}

QString describe(const AppointmentBookingFailure& failure) {
    return std::visit(
        [](const auto& error) -> QString {
            // The booking error has a fixed name; the other alternatives go to the overloads in
            // tx. The call is qualified so that it cannot pick this function again through a
            // conversion back to the variant.
            if constexpr (std::is_same_v<std::decay_t<decltype(error)>, BookedAppointmentError>)
                return QStringLiteral("serviceUnavailable");
            else
                return tx::describe(error);
        },
        failure);
}

}  // namespace tx::booking
