/*
 * Pins down the plain functions behind the summary's booking form, mostly with tables of input and
 * expected result. They follow a booking in order: a proposed date and time become an instant, the
 * form is checked, a request is built, and the answer turns into an error sentence, a block or the
 * booked texts. Instants are written in UTC and the zone is passed in as Berlin, so results do not
 * depend on the machine's own zone.
 */
#include "Summary/BookingRules.h"
#include "SharedFixtures.h"
#include "Summary/SummaryText.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tx;
using namespace tx::booking;

namespace {

using tx::test::kBerlin;

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

TEST(SummaryText, DurationRoundsHalvesAwayFromZeroAndNeverGoesNegative) {
    // Minutes are not carried into hours: 3725 seconds are 62 minutes and 5 seconds. 59.5 rounds
    // to 60 and so shows 1:00, while negative, NaN and infinite values all fall back to 0:00.
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},     {59.4, "0:59"},         {59.5, "1:00"},
        {3725, "62:05"}, {-3, "0:00"},           {-0.5, "0:00"},
        {0.5, "0:01"},   {std::nan(""), "0:00"}, {std::numeric_limits<double>::infinity(), "0:00"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(summary::durationText(seconds), QString(text)) << seconds;
}

TEST(BookingRules, PrefillDateReadsStrictDateAndTimeInTheGivenZone) {
    struct Case {
        std::optional<QString> date, time;
        std::optional<QDateTime> expected;
    };
    // Berlin is one hour ahead of UTC in winter and two in summer, so 09:05 in March is 08:05 UTC
    // and 14:30 in July is 12:30. Missing leading zeros are accepted, but stray spaces, seconds or
    // a missing half give no date at all. In the spring gap 02:30 moves to 03:00 summer time,
    // which is 01:00 UTC.
    const Case cases[] = {
        {"2026-03-05", "09:05", utc(2026, 3, 5, 8, 5)},
        {"2026-3-5", "9:5", utc(2026, 3, 5, 8, 5)},
        {"2026-07-01", "14:30", utc(2026, 7, 1, 12, 30)},  // summer time
        {"2026-02-29", "09:05", std::nullopt},             // not a leap year
        {"2026-02-30", "09:05", std::nullopt},
        {"2026-04-31", "09:05", std::nullopt},
        {"2026-03-05", "24:00", std::nullopt},
        {"2026-03-05", "09:60", std::nullopt},
        {"2026-03-05", "09:05:00", std::nullopt},
        {"2026-03-05T09:05", "09:05", std::nullopt},
        {" 2026-03-05", "09:05", std::nullopt},
        {"2026-03-05", "09:05 ", std::nullopt},
        {"2026-13-05", "09:05", std::nullopt},
        {"2026-03-05", "9x:05", std::nullopt},
        {"99999999999-03-05", "09:05", std::nullopt},  // overflow
        {std::nullopt, "09:05", std::nullopt},
        {"2026-03-05", std::nullopt, std::nullopt},
        {"2026-03-29", "02:30", utc(2026, 3, 29, 1, 0)},  // in the spring gap: the next existing time
    };
    // QDateTime compares instants, so a result in Berlin time still equals its expected value in
    // UTC.
    for (const Case& c : cases)
        EXPECT_EQ(prefillDate(c.date, c.time, kBerlin), c.expected)
            << c.date.value_or("none").toStdString() << " " << c.time.value_or("none").toStdString();
}

TEST(BookingRules, ConfirmNeedsANameAnAtSignAndACalendarNotKnownToBeDisconnected) {
    // The connection has three states: unknown lets the booking through, and only a known false
    // stops it.
    EXPECT_TRUE(confirmEnabled("Dana", "dana@example.com", std::nullopt, false));
    EXPECT_TRUE(confirmEnabled("Dana", "  dana@example.com ", true, false));
    EXPECT_FALSE(confirmEnabled(" \n\t", "dana@example.com", true, false));
    EXPECT_FALSE(confirmEnabled("Dana", "dana.example.com", true, false));
    EXPECT_FALSE(confirmEnabled("Dana", "dana@example.com", false, false));
    // The last flag blocks by itself, even with a connected calendar and valid fields.
    EXPECT_FALSE(confirmEnabled("Dana", "dana@example.com", true, true));
}

TEST(BookingRules, RequestCutsTheStartToItsMinuteTrimsAndAlwaysInvites) {
    const auto request = makeRequest(AppointmentKind::FollowUp, utc(2026, 3, 5, 13, 30, 42, 250), "  Dana Reyes\n",
                                     " dana@example.com ", AppointmentLocation::Zoom, kBerlin);
    // Seconds and milliseconds are dropped, not rounded: 13:30:42.250 becomes 13:30:00.
    EXPECT_EQ(request.start, utc(2026, 3, 5, 13, 30));
    // Read back from the serialized bytes, so the key names and wire values are tested as they are
    // sent.
    const QJsonObject json = QJsonDocument::fromJson(request.toJson()).object();
    EXPECT_EQ(json.value("kind").toString(), "follow_up_call");
    EXPECT_EQ(json.value("start").toString(), "2026-03-05T13:30:00Z");
    EXPECT_EQ(json.value("attendee_name").toString(), "Dana Reyes");
    EXPECT_EQ(json.value("attendee_email").toString(), "dana@example.com");
    EXPECT_EQ(json.value("location").toString(), "zoom");
    EXPECT_EQ(json.value("attendee_timezone").toString(), "Europe/Berlin");
    EXPECT_TRUE(json.value("send_invite").toBool());
    // Unset optionals are left out of the JSON altogether rather than sent as null. The caller can
    // still add a call ID before sending, as ControllerBooking does.
    for (const char* absent : {"duration_min", "call_id", "operation_id"}) EXPECT_FALSE(json.contains(absent)) << absent;

    const auto blank = makeRequest(AppointmentKind::Demo, utc(2026, 3, 5, 13, 30), " ", "", AppointmentLocation::Phone, kBerlin);
    // Text that is blank after trimming becomes an unset optional, not an empty string.
    EXPECT_FALSE(blank.attendeeName);
    EXPECT_FALSE(blank.attendeeEmail);
}

TEST(BookingRules, ErrorsBecomeOneSentenceAndANotConnectedAnswerBlocks) {
    using E = CallSessionServiceError;
    // The kind of error counts as well as its number: an HTTP 422 asks for a better email, but a
    // backend error carrying 422 gets the general sentence. Response bodies such as "bad email"
    // are not shown to the user.
    const std::pair<AppointmentBookingFailure, const char*> cases[] = {
        {BookedAppointmentError::ServiceUnavailable, "Booking isn't available right now."},
        {E::http(401, "x"), "Please sign in again to book."},
        {E::http(403, "x"), "Please sign in again to book."},
        {E::missingClerkJWT(), "Please sign in again to book."},
        {E::http(422, "bad email"), "Check the prospect's email and try again."},
        {E::http(409, "{\"code\":\"conflict\"}"), "Couldn't book the appointment. Please try again."},
        {E::http(500, "<empty body>"), "Couldn't book the appointment. Please try again."},
        {E::backend(422, "x", "y"), "Couldn't book the appointment. Please try again."},
        {E::decodeFailed("x"), "Couldn't book the appointment. Please try again."},
        {TransportError{TransportError::Kind::TimedOut}, "Couldn't book the appointment. Please try again."},
    };
    for (const auto& [failure, sentence] : cases) EXPECT_EQ(userFacingError(failure), QString(sentence)) << sentence;

    // Three things must hold together: an HTTP error, status 409 and the calcom_not_connected
    // code. Each line below breaks one of them.
    EXPECT_TRUE(isCalcomNotConnected(E::http(409, R"({"code":"calcom_not_connected"})")));
    EXPECT_FALSE(isCalcomNotConnected(E::http(409, R"({"code":"conflict"})")));
    EXPECT_FALSE(isCalcomNotConnected(E::http(422, "calcom_not_connected")));
    EXPECT_FALSE(isCalcomNotConnected(E::backend(409, "calcom_not_connected", "")));
}

TEST(BookingRules, BookedTexts) {
    BookedAppointmentDTO booked;
    booked.kind = "follow_up_call";
    booked.location = "in_person";
    // No start has been set yet, so the date part is skipped and the separator joins just the two
    // others.
    EXPECT_EQ(sentDetail(booked, kBerlin), QString::fromUtf8("Follow-up call · In Person"));
    booked.location = "";
    EXPECT_EQ(sentDetail(booked, kBerlin), "Follow-up call");
    // A kind without a label of its own is split at underscores and each word capitalised, with
    // the rest in lower case. follow_up_call does have its own label, or it would read "Follow Up
    // Call".
    booked.kind = "site_VISIT";
    booked.start = utc(2026, 3, 5, 13, 30);
    booked.location = "google_meet";
    EXPECT_EQ(sentDetail(booked, kBerlin), QString::fromUtf8("Site Visit · Mar 5, 2026 at 2:30 PM · Google Meet"));

    // A state that is not recognised and one that is absent both read as unverified, so neither
    // claims a calendar booking.
    const std::pair<std::optional<QString>, const char*> headlines[] = {
        {"succeeded", "Calendar booked"},
        {"not_requested", "Recorded here — invite not requested"},
        {"pending", "Recorded here — calendar status pending"},
        {"failed", "Recorded here — calendar unavailable"},
        {"queued", "Recorded here — calendar unverified"},
        {std::nullopt, "Recorded here — calendar unverified"},
    };
    for (const auto& [state, headline] : headlines) {
        booked.deliveryState = state;
        EXPECT_EQ(deliveryHeadline(booked), QString::fromUtf8(headline));
    }

    // 13:30 UTC is 2:30 PM in Berlin. Unlike the booked detail, this label names the weekday and
    // leaves out the year.
    EXPECT_EQ(whenLabel(utc(2026, 3, 5, 13, 30), kBerlin), QString::fromUtf8("Thu, Mar 5 · 2:30 PM"));
}

}  // namespace
