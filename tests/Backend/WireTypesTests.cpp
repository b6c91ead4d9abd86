/*
 * Pins down how JSON bodies from the backend become typed values, and how a booking request
 * becomes JSON. Tables of literal bodies run through the decoders and the status mappers, while
 * the other tests look at decoded fields, error texts, ordering, equality and derived text. Each
 * test builds its input in place and calls the functions directly, so no server is involved and no
 * state passes from one test to the next.
 */
#include "Backend/AnalysisRequest.h"
#include "Backend/Appointments.h"
#include "Backend/CalcomConnection.h"
#include "Backend/CallWireTypes.h"
#include "Backend/ConsentPolicy.h"
#include "Backend/Scripts.h"
#include "Backend/SeatWireTypes.h"

#include "ServiceTestSupport.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using namespace tx;

namespace {

// Turns a typed decoder into a yes-or-no check, so that decoders with different result types fit
// the same table column. The decoded value and the error text are lost on the way; tests that need
// them call the decoder itself.
template <typename T>
std::function<bool(const QByteArray&)> decodes(json::Result<T> (*decode)(const QByteArray&)) {
    return [decode](const QByteArray& body) { return decode(body).has_value(); };
}

// Builds the expected moments in UTC. QDateTime compares instants, so a decoded time with another
// offset still equals the matching value from here.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// Which answers each wire type accepts: one line per rule worth guarding.
TEST(WireTypes, AcceptanceTable) {
    const auto credits = decodes(&CreditBalanceResponse::decode);
    const auto history = decodes(&CallHistoryEnvelope::decode);
    const auto today = decodes(&TodayStatsEnvelope::decode);
    const auto seat = decodes(&SeatMeResponse::decode);
    const auto scripts = decodes(&PaginatedScriptsResponse::decode);
    const auto script = decodes(&ScriptHydratedResponse::decode);
    const auto appointments = decodes(&BookedAppointmentListResponse::decode);
    const auto proposed = decodes(&ProposedAppointmentResponseDTO::decode);
    const auto consent = decodes(&ConsentPolicyResponse::decode);
    const auto calcomStatus = decodes(&CalcomConnectionStatusDTO::decode);
    const auto calcomTypes = decodes(&CalcomValidateResponseDTO::decode);
    // This decoder yields an optional inside the result: the body null is a successful answer with
    // nothing in it, while an empty body is an error.
    const auto latest = decodes(&PreFlightLatestInfo::decodeOptional);
    // Members without the surrounding braces, so that a row can put its own id in front and vary
    // that alone.
    const QByteArray item = R"("started_at":"2025-03-01T10:00:00Z","status":"completed")";
    // Leaves out created_at on purpose. One row uses the fragment as it is and must be rejected;
    // the others append the key with a bad or a good date.
    const QByteArray appt = R"("id":"a","kind":"demo","status":"scheduled","invite_sent":false)";

    struct Case {
        const char* what;
        std::function<bool(const QByteArray&)> decode;
        QByteArray body;
        bool accepted;
    };
    // Rows mostly come in near pairs that differ in one detail, which shows the rule being held.
    // Enum text must match exactly, so "ok" passes and "OK" does not. Numbers are not read from
    // strings, and whole-number fields refuse 12.5 or 1.5. An empty list is a valid answer, but a
    // missing or null one is not. Fractional seconds are refused in a credit period yet accepted
    // in the call history, so the date rules cannot be merged into one. An unreadable granted_at
    // does not sink a consent policy, whereas an unreadable created_at rejects the appointment.
    const Case cases[] = {
        {"threshold ok", credits, R"({"balance":1,"threshold_state":"ok"})", true},
        {"threshold low", credits, R"({"balance":1,"threshold_state":"low"})", true},
        {"threshold depleted", credits, R"({"balance":1,"threshold_state":"depleted"})", true},
        {"threshold unprovisioned", credits, R"({"balance":1,"threshold_state":"unprovisioned"})", true},
        {"threshold upper case", credits, R"({"balance":1,"threshold_state":"OK"})", false},
        {"threshold unknown", credits, R"({"balance":1,"threshold_state":"empty"})", false},
        {"threshold empty", credits, R"({"balance":1,"threshold_state":""})", false},
        {"threshold null", credits, R"({"balance":1,"threshold_state":null})", false},
        {"fractional balance", credits, R"({"balance":12.5,"threshold_state":"ok"})", false},
        {"period with fraction", credits, R"({"balance":1,"threshold_state":"ok","period_start":"2025-03-01T00:00:00.500Z"})",
         false},
        {"period with offset", credits,
         R"({"balance":1,"threshold_state":"ok","period_start":"2025-03-01T01:00:00+01:00","period_end":null})", true},
        {"empty history", history, R"({"data":[]})", true},
        {"history without data", history, R"({})", false},
        {"history id no uuid", history, R"({"data":[{"id":"abc",)" + item + "}]}", false},
        {"history id lower case", history, R"({"data":[{"id":"5f0c6a2e-9d1b-4c3a-8e7f-112233445566",)" + item + "}]}", true},
        {"history id upper case", history, R"({"data":[{"id":"5F0C6A2E-9D1B-4C3A-8E7F-112233445566",)" + item + "}]}", true},
        {"history score fraction date", history,
         R"({"data":[{"id":"5f0c6a2e-9d1b-4c3a-8e7f-112233445566","started_at":"2025-03-01T10:00:00.5Z","status":"x","quality_score":85,"ended_at":null}]})",
         true},
        {"history score as text", history,
         R"({"data":[{"id":"5f0c6a2e-9d1b-4c3a-8e7f-112233445566",)" + item + R"(,"quality_score":"85"}]})", false},
        {"today without average", today, R"({"data":{"calls_today":2,"call_day_streak":3}})", true},
        {"today without streak", today, R"({"data":{"calls_today":2}})", false},
        {"seat superadmin as text", seat, R"({"role":"r","organization_id":"o","seat_id":"s","is_superadmin":"true"})", false},
        {"seat without role", seat, R"({"organization_id":"o","seat_id":"s","is_superadmin":true})", false},
        {"script methodology no uuid", scripts,
         R"({"items":[{"id":"0f4a1c2e-7b3d-4e5f-8a9b-1c2d3e4f5a6b","name":"n","call_type":"c","language":"en","version":1,"methodology_id":"x"}]})",
         false},
        {"script without rubric", script, R"({"phases":[]})", false},
        {"script without phases", script, R"({"discovery_rubric":[]})", true},
        {"rubric item without label", script, R"({"discovery_rubric":[{"id":"a","order_index":0}]})", false},
        {"appointments empty", appointments, R"({"data":[]})", true},
        {"appointments data null", appointments, R"({"data":null})", false},
        {"appointment without created_at", appointments, "{\"data\":[{" + appt + "}]}", false},
        {"appointment created_at no date", appointments, "{\"data\":[{" + appt + R"(,"created_at":"yesterday"}]})", false},
        {"appointment start null", appointments,
         "{\"data\":[{" + appt + R"(,"created_at":"2025-03-01T10:00:00Z","start":null}]})", true},
        {"proposal pending", proposed, R"({"status":"pending"})", true},
        {"proposal without confidence", proposed, R"({"status":"ready","proposed_appointment":{"detected":true}})", false},
        {"proposal inferred field not text", proposed,
         R"({"status":"ready","proposed_appointment":{"detected":true,"confidence":"high","inferred_fields":["date",1]}})",
         false},
        {"consent without bases", consent, R"({"status":"set"})", false},
        {"consent base not text", consent, R"({"status":"set","allowed_bases":["one_party",null]})", false},
        {"consent with empty bases, odd grant", consent, R"({"status":"set","allowed_bases":[],"granted_at":"whenever"})", true},
        {"calcom connected only", calcomStatus, R"({"connected":false})", true},
        {"calcom connected as text", calcomStatus, R"({"connected":"true"})", false},
        {"calcom no event types key", calcomTypes, R"({})", false},
        {"calcom fractional id", calcomTypes, R"({"event_types":[{"event_type_id":1.5,"name":"n","slug":"s"}]})", false},
        {"calcom quoted id", calcomTypes, R"({"event_types":[{"event_type_id":"1","name":"n","slug":"s"}]})", false},
        {"latest null", latest, "null", true},
        {"latest empty body", latest, "", false},
        {"latest without status", latest, R"({"id":"r"})", false},
        {"latest number", latest, "1", false},
        {"not JSON", seat, "<html>", false},
        {"JSON array", seat, "[]", false},
    };
    // A failed expectation does not stop the loop, so one run reports all broken rows, each by its
    // label.
    for (const Case& c : cases) EXPECT_EQ(c.decode(c.body), c.accepted) << c.what;
}

TEST(WireTypes, DatesFollowEachStrategy) {
    // Pastes the date between the quotes unescaped, so the argument must not contain quotes or
    // backslashes.
    const auto latest = [](const char* date) {
        return PreFlightLatestInfo::decodeOptional(QByteArray(R"({"id":"r","status":"passed","completed_at":")") + date + "\"}");
    };
    // The star opens the decode result and the arrow opens the optional inside it. The 250
    // milliseconds must survive decoding.
    EXPECT_EQ((*latest("2024-05-01T10:00:00.250Z"))->completedAt, utc(2024, 5, 1, 10, 0, 0, 250));
    // The offset is applied, not dropped: 10:00 at +02:00 is 08:00 UTC.
    EXPECT_EQ((*latest("2024-05-01T10:00:00+02:00"))->completedAt, utc(2024, 5, 1, 8, 0, 0));
    // A space in place of the T is refused, and the message must quote the text that failed.
    EXPECT_TRUE(latest("2024-05-01 10:00:00").error().contains("Unparseable ISO-8601 date: 2024-05-01 10:00:00"));
    // An explicit null is an absent date, not a date that failed to parse.
    EXPECT_EQ((*PreFlightLatestInfo::decodeOptional(R"({"id":"r","status":"s","completed_at":null})"))->completedAt,
              std::nullopt);

    // Covers several tolerances in one body: a negative balance is legal, the unknown key x is
    // ignored, and the missing period_end becomes an empty optional.
    const auto credits = CreditBalanceResponse::decode(
        R"({"balance":-3,"package_size":500,"period_start":"2025-03-01T00:00:00Z","threshold_state":"low","x":1})");
    EXPECT_EQ(*credits, (CreditBalanceResponse{-3, 500, utc(2025, 3, 1, 0, 0, 0), std::nullopt, CreditThresholdState::Low}));
}

// Compares whole messages, so changing their wording breaks these expectations. The path is built
// from the outside in: each container adds its key and a colon in front of the message from the
// level below.
TEST(WireTypes, AFailureNamesWhereItWas) {
    EXPECT_EQ(TodayStatsEnvelope::decode(R"({"data":{"calls_today":2}})").error(),
              "data: key 'call_day_streak': missing integer");
    // Two containers lie above the bad field, so two prefixes precede the key. The value is
    // present but a number, hence "expected string" where an absent one gives "missing string".
    EXPECT_EQ(
        ScriptHydratedResponse::decode(R"({"discovery_rubric":[],"context_variables":{"this_call":{"rep_name":1}}})").error(),
        "context_variables: this_call: key 'rep_name': expected string");
    EXPECT_EQ(ProposedAppointmentResponseDTO::decode(R"({"status":"ready","proposed_appointment":{"detected":true}})").error(),
              "proposed_appointment: key 'confidence': missing string");
    // List elements are named by their zero-based index. The element also lacks its other required
    // fields, but only the bad id is reported.
    EXPECT_EQ(CallHistoryEnvelope::decode(R"({"data":[{"id":"x"}]})").error(), "data[0]: key 'id': expected uuid");
}

TEST(WireTypes, ScriptContextIsSortedStablyWithDefaults) {
    // Order values repeat and arrive unsorted, so that both the sorting and its stability show in
    // the result.
    const auto context = ScriptHydratedResponse::decode(R"({
        "phases":[{"name":"B","order_index":2},{"name":"A","order_index":1},{"name":"C","order_index":2}],
        "discovery_rubric":[{"id":"x","key":"k","label":"X","order_index":0},
                            {"id":"y","label":"Y","order_index":-1},
                            {"id":"z","key":null,"label":"Z","order_index":0}],
        "context_variables":{"this_call":{"rep_name":"","customer_name":null}}})")
                             ->toRuntimeContext();
    // The order values are B 2, A 1 and C 2. A moves to the front, and B stays ahead of C because
    // it came first in the input.
    EXPECT_EQ(context.phaseNames, (QList<QString>{"A", "B", "C"}));
    // Negative positions sort before zero, so y leads; x and z tie at 0 and keep their input
    // order. A missing key and a null key both end up as an empty string.
    EXPECT_EQ(context.rubricItems, (QList<DiscoveryRubricEntry>{{"y", "", "Y"}, {"x", "k", "X"}, {"z", "", "Z"}}));
    // An empty name is kept as an empty string, while a null one becomes an absent value. Callers
    // can tell the two apart.
    EXPECT_EQ(context.repName, QString(""));
    EXPECT_EQ(context.customerName, std::nullopt);
    EXPECT_EQ(context.language, "en");

    // The default "en" stands in only for a missing language; an empty string sent by the backend
    // is passed on unchanged.
    EXPECT_EQ(ScriptHydratedResponse::decode(R"({"discovery_rubric":[],"language":""})")->toRuntimeContext().language, "");
    EXPECT_EQ(ScriptHydratedResponse::decode(R"({"discovery_rubric":[],"context_variables":{}})")->toRuntimeContext().repName,
              std::nullopt);

    // Both items carry a methodology id, and only the second adds an objection catalog id. That
    // addition is what makes a script coachable.
    const auto list = PaginatedScriptsResponse::decode(R"({"items":[
        {"id":"0f4a1c2e-7b3d-4e5f-8a9b-1c2d3e4f5a6b","name":"n","call_type":"c","language":"en","version":1,
         "methodology_id":"6a1e7c55-0b1f-4d61-9a7e-3c0f1d2b4e80"},
        {"id":"0f4a1c2e-7b3d-4e5f-8a9b-1c2d3e4f5a6c","name":"n","call_type":"c","language":"en","version":1,
         "methodology_id":"6a1e7c55-0b1f-4d61-9a7e-3c0f1d2b4e80","objection_catalog_id":"9d2b8c14-5e3a-4f07-b6c1-7a8e9f0d1c23"}]})");
    EXPECT_FALSE(list->items[0].toListItem().isCoachable());
    EXPECT_TRUE(list->items[1].toListItem().isCoachable());
}

TEST(WireTypes, ProposalIdentityKey) {
    const auto response = ProposedAppointmentResponseDTO::decode(
        R"({"status":"ready","proposed_appointment":{"detected":true,"kind":"demo","date":"2026-12-22","time":"15:30",
            "location":"zoom","confidence":"high","inferred_fields":null}})");
    const ProposedAppointmentDTO& proposal = *response->proposedAppointment;
    // The key has six slots joined by five bars. The two slots between time and location have no
    // value here and stay empty, so later parts keep their position and different gaps cannot
    // produce the same key.
    EXPECT_EQ(proposal.identityKey(), "demo|2026-12-22|15:30|||zoom");
    // A null list decodes to an empty one, so readers need no separate check.
    EXPECT_TRUE(proposal.inferredFields.isEmpty());
    ProposedAppointmentDTO other = proposal;
    // Confidence is left out of the identity key but counts in full equality. A proposal whose
    // confidence alone changes is thus still the same proposal, though not an equal value.
    other.confidence = QStringLiteral("low");
    EXPECT_EQ(other.identityKey(), proposal.identityKey());
    EXPECT_NE(other, proposal);
    // With no values at all, the five separators remain.
    EXPECT_EQ(ProposedAppointmentDTO{}.identityKey(), "|||||");
    // A ready status does not promise a proposal; null is accepted, so callers must test the
    // optional before using it.
    EXPECT_EQ(ProposedAppointmentResponseDTO::decode(R"({"status":"ready","proposed_appointment":null})")->proposedAppointment,
              std::nullopt);
}

TEST(WireTypes, BookingRequestEncoding) {
    CreateBookedAppointmentRequest request;
    request.kind = QStringLiteral("follow_up_call");
    // A fixed offset of minus five hours makes the conversion visible: 09:30 local time must be
    // sent as 14:30Z.
    request.start = QDateTime(QDate(2026, 3, 5), QTime(9, 30), QTimeZone(-5 * 3600));
    request.durationMin = 30;
    request.attendeeTimezone = QStringLiteral("America/New_York");
    // The text is compared byte for byte, so key order matters; the keys appear alphabetically.
    // Optional fields that were not set are left out rather than written as null, while
    // send_invite is written even when false. The operation id is not part of the body.
    EXPECT_EQ(
        request.toJson(),
        R"({"attendee_timezone":"America/New_York","duration_min":30,"kind":"follow_up_call","send_invite":false,"start":"2026-03-05T14:30:00Z"})");
    CreateBookedAppointmentRequest retry = request;
    // The operation id counts in equality although it is not in the JSON, so two requests with the
    // same body can still differ. Restoring the id makes them equal again.
    retry.operationID = QStringLiteral("op-2");
    EXPECT_NE(retry, request);
    retry.operationID = request.operationID;
    EXPECT_EQ(retry, request);
}

TEST(WireTypes, ConsentLineRule) {
    // Varies only status and line. The result is wrapped in an optional because consentLineToShow
    // also accepts having no policy at all.
    const auto policy = [](const char* status, std::optional<QString> line) {
        return std::optional(ConsentPolicyResponse{status, std::nullopt, std::move(line), std::nullopt, {}});
    };
    // Whitespace is trimmed at both ends only; the double space inside the sentence must stay.
    EXPECT_EQ(consentLineToShow(policy("set", "  We record  this call. \n")), QString("We record  this call."));
    // A line that is blank after trimming counts as no line, so an empty string is never shown.
    EXPECT_EQ(consentLineToShow(policy("set", " \n ")), std::nullopt);
    // The status is compared exactly: "Set" does not count as "set", even with a usable line.
    EXPECT_EQ(consentLineToShow(policy("Set", "Line")), std::nullopt);
    EXPECT_EQ(consentLineToShow(policy("unset", "Line")), std::nullopt);
    EXPECT_EQ(consentLineToShow(policy("set", std::nullopt)), std::nullopt);
    EXPECT_EQ(consentLineToShow(std::nullopt), std::nullopt);
}

TEST(WireTypes, AnalysisAnswers) {
    using R = AnalysisRequestResult;
    const QDateTime reset = utc(2026, 12, 17, 0, 0, 0);
    struct Case {
        int status;
        QByteArray body;
        // An empty result with decodeError false means that the status and body match no known
        // answer; with decodeError true, a success status came with a body that could not be used.
        std::optional<R> result;
        bool decodeError;
    };
    // On 200 or 202, any outcome text other than the exact "already_requested" counts as
    // requested, so an unfamiliar value such as "queued" still succeeds, but a body without
    // outcome is a decode error. 403 and 404 mean unavailable whatever the body says. For 409 the
    // code decides, and an unreadable or missing reset time still yields the daily limit, only
    // without a time. The two readable reset times name the same instant: 01:00 at +01:00 is
    // midnight UTC.
    const Case cases[] = {
        {200, R"({"outcome":"already_requested"})", R::alreadyRequested(), false},
        {202, R"({"outcome":"Already_Requested"})", R::requested(), false},
        {200, R"({"outcome":"queued"})", R::requested(), false},
        {200, "", std::nullopt, true},
        {200, R"({"status":"ok"})", std::nullopt, true},
        {403, "nope", R::unavailable(), false},
        {404, "", R::unavailable(), false},
        {409, R"({"code":"not_eligible"})", R::notEligible(""), false},
        {409, R"({"code":"not_eligible","reason":"in_progress"})", R::notEligible("in_progress"), false},
        {409, R"({"code":"daily_limit_reached","resets_at":"2026-12-17T00:00:00.000Z"})", R::dailyLimit(reset), false},
        {409, R"({"code":"daily_limit_reached","resets_at":"2026-12-17T01:00:00+01:00"})", R::dailyLimit(reset), false},
        {409, R"({"code":"daily_limit_reached","resets_at":"tomorrow"})", R::dailyLimit(std::nullopt), false},
        {409, R"({"code":"daily_limit_reached"})", R::dailyLimit(std::nullopt), false},
        {409, R"({"code":"other"})", std::nullopt, false},
        {409, "busy", std::nullopt, false},
        {401, "", std::nullopt, false},
    };
    for (const Case& c : cases) {
        // Adds the body to any failure message below, since the rows have no labels.
        SCOPED_TRACE(c.body.toStdString());
        const AnalysisAnswerMapping mapped = mapAnalysisAnswer(c.status, c.body);
        EXPECT_EQ(mapped.result, c.result);
        EXPECT_EQ(mapped.decodeError.has_value(), c.decodeError);
    }
}

TEST(WireTypes, CalendarRefusals) {
    using E = CalcomConnectionError;
    using K = CalcomConnectionError::Kind;
    struct Case {
        int status;
        QByteArray body;
        E expected;
    };
    // Status and code must match as a pair: calcom_invalid_key means InvalidKey with 422 but stays
    // a plain HTTP error with 409. 503 is decided by the status alone, even when the body carries
    // a known code. Other answers keep their status and body text. An empty body is replaced by a
    // placeholder, and so are the two bytes of the last row, which are not valid UTF-8 because c3
    // must be followed by a continuation byte and 28 is not one.
    const Case cases[] = {
        {409, R"({"code":"calcom_not_connected"})", E::of(K::NotConnected)},
        {422, R"({"code":"calcom_invalid_event_type","extra":1})", E::of(K::InvalidEventType)},
        {422, R"({"code":"calcom_invalid_key"})", E::of(K::InvalidKey)},
        {503, R"({"code":"calcom_invalid_key"})", E::of(K::Unavailable)},
        {503, "", E::of(K::Unavailable)},
        {422, R"({"code":"calcom_not_connected"})", E::http(422, R"({"code":"calcom_not_connected"})")},
        {409, R"({"code":"calcom_invalid_key"})", E::http(409, R"({"code":"calcom_invalid_key"})")},
        {422, R"({"code":"CALCOM_INVALID_KEY"})", E::http(422, R"({"code":"CALCOM_INVALID_KEY"})")},
        {409, R"({"code":null})", E::http(409, R"({"code":null})")},
        {409, "", E::http(409, "<empty body>")},
        {409, "plain text", E::http(409, "plain text")},
        {0, "offline", E::http(0, "offline")},
        {500, "\xc3\x28", E::http(500, "<empty body>")},
    };
    for (const Case& c : cases) EXPECT_EQ(E::from(c.status, c.body), c.expected) << c.status << ' ' << c.body.toStdString();

    // Both entries share id and name and differ only in the slug. The conversion must keep both in
    // their order, so the id cannot serve as a unique key for the options.
    const auto options =
        CalcomValidateResponseDTO::decode(
            R"({"event_types":[{"event_type_id":7,"name":"a","slug":"x"},{"event_type_id":7,"name":"a","slug":"y"}]})")
            ->toOptions();
    EXPECT_EQ(options, (QList<CalcomEventTypeOption>{{7, "a", "x"}, {7, "a", "y"}}));
    // Fields absent from the answer arrive as empty values in the status.
    EXPECT_EQ(CalcomConnectionStatusDTO::decode(R"({"connected":true})")->toStatus(), (CalcomConnectionStatus{true, {}, {}}));
}

}  // namespace
