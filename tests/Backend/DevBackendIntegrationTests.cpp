/*
 * Runs the service clients over HTTP against a dev::DevBackend living in the same process, so that
 * requests, routes, stored state and decoding are checked as a whole. The fixture starts one
 * backend on a free port for each test; client() makes services for it, and some tests also look
 * straight into its state or its request journal. Calls change that state, so the order of steps
 * inside a test matters: analysis, for instance, is refused until the call has ended.
 */
#include "Backend/BackendHealthService.h"
#include "Backend/CallSessionService.h"
#include "DevBackend.h"

#include "ServiceTestSupport.h"

#include <QCoroTask>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tx;
using namespace tx::test;

namespace {

// Both ids have to match scripts known to the backend: the first can start a call, the second is
// refused with script_not_coachable.
const QUuid kCoachable = QUuid::fromString(QStringLiteral("0f4a1c2e-7b3d-4e5f-8a9b-1c2d3e4f5a6b"));
const QUuid kDraft = QUuid::fromString(QStringLiteral("c81d4fae-7dec-41d0-a765-00a0c91e6bf6"));

class DevBackendIntegration : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test goes on
        // with a backend that failed to load or to listen.
        ASSERT_TRUE(backend.loadError().isEmpty()) << backend.loadError().toStdString();
        ASSERT_NE(backend.start(0), 0);
    }
    // The default token is the one the backend accepts. No time-out policy is passed, so the
    // service uses its own limits.
    CallSessionService client(std::optional<QString> token = QStringLiteral("dev-session-token")) {
        return CallSessionService(backend.baseUrl(), fixedToken(token), &nam);
    }

    dev::DevBackend backend;
    QNetworkAccessManager nam;
};

TEST_F(DevBackendIntegration, HomeAndWelcomeReads) {
    auto service = client();
    const auto seat = QCoro::waitFor(service.getSeatMe());
    ASSERT_TRUE(seat);
    EXPECT_EQ(*seat, (SeatMeResponse{"rep", "org_dev_talvoranex", "seat_dev_rep_1", false}));
    // The seat id comes from the previous answer, as it would in a client that first asks who it
    // is.
    EXPECT_EQ(QCoro::waitFor(service.getCredits(seat->seatID))->thresholdState, CreditThresholdState::Ok);
    EXPECT_EQ(QCoro::waitFor(service.fetchCallHistory(2))->size(), 2);
    // The seeded history moves with the calendar: one call today, calls on the two days before.
    const auto today = QCoro::waitFor(service.fetchTodayStats(QStringLiteral("Etc/UTC")));
    ASSERT_TRUE(today);
    EXPECT_EQ(*today, (TodayStatsDTO{1, 76.5, 3}));
    const auto appointments = QCoro::waitFor(service.listBookedAppointments());
    ASSERT_EQ(appointments->size(), 9);
    EXPECT_GT(appointments->at(0).start, QDateTime::currentDateTimeUtc());

    const auto scripts = QCoro::waitFor(service.listScripts(50, 0));
    // Equals the limit asked for, so this is a full page and not necessarily the whole list.
    ASSERT_EQ(scripts->size(), 50);
    EXPECT_TRUE(scripts->at(0).isCoachable());
    EXPECT_FALSE(scripts->at(2).isCoachable());
    const auto context = QCoro::waitFor(service.fetchScriptRuntimeContext(kCoachable));
    EXPECT_EQ(context->phaseNames, (QList<QString>{"Opening", "Discovery", "Solution fit", "Next steps"}));
    EXPECT_EQ(context->repName, QString("Alex"));

    const auto policy = QCoro::waitFor(service.getConsentPolicy());
    EXPECT_TRUE(consentLineToShow(*policy).has_value());

    BackendHealthService health(backend.baseUrl(), &nam);
    EXPECT_EQ(QCoro::waitFor(health.attempt()), BackendHealthResult::success("0.1.0-dev"));
}

TEST_F(DevBackendIntegration, CallRoadFromStartToAnalysisAndBooking) {
    auto service = client();
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.startCall(kDraft, true))),
              "backend(status: 422, code: script_not_coachable, detail: This script isn't ready for coaching yet.)");

    const auto call = QCoro::waitFor(service.startCall(kCoachable, true));
    ASSERT_TRUE(call);
    // The stream address must contain the id of the call just created, and the token given to the
    // client must equal the one stored with it.
    EXPECT_EQ(call->wsURL.path(), "/v1/calls/" + call->callID + "/stream");
    ASSERT_NE(backend.state().findCall(call->callID), nullptr);
    EXPECT_EQ(backend.state().findCall(call->callID)->sessionToken, call->sessionToken);

    // The start answer carries the id as text, but requestAnalysis and the history use QUuid.
    const QUuid callID = QUuid::fromString(call->callID);
    const QUuid requestID = QUuid::createUuid();
    // While the call runs, the proposal is pending and the analysis is refused as in_progress;
    // ending the call below changes both.
    EXPECT_EQ(QCoro::waitFor(service.fetchProposedAppointment(call->callID))->status, "pending");
    EXPECT_EQ(*QCoro::waitFor(service.requestAnalysis(callID, requestID)), AnalysisRequestResult::notEligible("in_progress"));

    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.endCall(call->callID))), "ok");
    const auto proposal = QCoro::waitFor(service.fetchProposedAppointment(call->callID));
    // The proposal lies six days after today's UTC date, so the key is built at run time: on
    // 2026-03-05 it would start with demo|2026-03-11|15:30.
    const QString proposedDate = QDateTime::currentDateTimeUtc().date().addDays(6).toString(Qt::ISODate);
    EXPECT_EQ(proposal->proposedAppointment->identityKey(),
              "demo|" + proposedDate + "|15:30|Jordan Lee|jordan@example.com|google_meet");
    EXPECT_EQ(*QCoro::waitFor(service.requestAnalysis(callID, requestID)), AnalysisRequestResult::requested());
    // Repeating the same request id is recognised and answered as already requested, so a client
    // may safely ask again after losing an answer.
    EXPECT_EQ(*QCoro::waitFor(service.requestAnalysis(callID, requestID)), AnalysisRequestResult::alreadyRequested());
    const auto latest = QCoro::waitFor(service.fetchCallHistory(1));
    EXPECT_EQ(latest->at(0).id, callID);
    EXPECT_TRUE(latest->at(0).endedAt.has_value());

    CreateBookedAppointmentRequest booking;
    booking.callID = call->callID;
    booking.kind = QStringLiteral("demo");
    booking.start = QDateTime::currentDateTimeUtc().addDays(2);
    booking.attendeeEmail = QStringLiteral("jordan@example.com");
    booking.operationID = QStringLiteral("op-1");
    const auto booked = QCoro::waitFor(service.createBookedAppointment(booking));
    ASSERT_TRUE(booked);
    EXPECT_EQ(booked->deliveryState, QString("not_requested"));
    EXPECT_EQ(booked->id, QCoro::waitFor(service.createBookedAppointment(booking))->id);  // same operation, same booking
    booking.sendInvite = true;
    // A repeat under op-1 gave back the existing booking, so the booking with an invitation goes
    // out under a new operation id. It is refused because no calendar is connected in this test.
    booking.operationID = QStringLiteral("op-2");
    const auto refused = QCoro::waitFor(service.createBookedAppointment(booking));
    EXPECT_TRUE(outcomeOf(refused).startsWith("http(status: 409") && outcomeOf(refused).contains("calcom_not_connected"));

    // There is no record before createPreFlight, which is a successful empty answer; afterwards
    // the same read finds the new record with its fingerprint.
    EXPECT_EQ(*QCoro::waitFor(service.getLatestPreFlight(QStringLiteral("seat_dev_rep_1"))), std::nullopt);
    const auto record = QCoro::waitFor(service.createPreFlight(QStringLiteral("fp")));
    EXPECT_EQ(record->seatID, "seat_dev_rep_1");
    const auto pending = QCoro::waitFor(service.getLatestPreFlight(record->seatID));
    EXPECT_EQ((*pending)->deviceFingerprint, QString("fp"));
}

// The steps build on each other: disconnecting fails while nothing is connected, a refused save
// has to come before the good one, and the status is read again after each change that succeeded.
TEST_F(DevBackendIntegration, CalendarConnectionLifecycle) {
    auto service = client();
    using K = CalcomConnectionError::Kind;
    EXPECT_EQ(*QCoro::waitFor(service.fetchCalcomConnection()), (CalcomConnectionStatus{false, {}, {}}));
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.disconnectCalcom())), describe(CalcomConnectionError::of(K::NotConnected)));
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.validateCalcomKey("wrong"))), "invalidKey");
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.validateCalcomKey("cal_live_unavailable"))), "unavailable");
    EXPECT_EQ(QCoro::waitFor(service.validateCalcomKey("cal_live_dev_key"))->size(), 2);
    // The key is good here, so the refusal is about the event type alone; 101 with the same key is
    // accepted next.
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.saveCalcomConnection("cal_live_dev_key", 999))), "invalidEventType");
    const CalcomConnectionStatus connected{true, QString("alex-dev"), QString("30 min demo")};
    EXPECT_EQ(*QCoro::waitFor(service.saveCalcomConnection("cal_live_dev_key", 101)), connected);
    EXPECT_EQ(*QCoro::waitFor(service.fetchCalcomConnection()), connected);
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.disconnectCalcom())), "ok");
    EXPECT_FALSE(QCoro::waitFor(service.fetchCalcomConnection())->connected);
}

// A backend started over a state file finds what the clients changed before
// it stopped; an unreadable file is refused with its reason, not replaced.
TEST_F(DevBackendIntegration, AStateFileKeepsCallsBookingsAndTheCalendarAcrossARestart) {
    QTemporaryDir dir;
    const QString stateFile = dir.filePath(QStringLiteral("dev-backend.json"));
    // An empty return value means success; otherwise it is the reason for the refusal. It has to
    // run before the calls below, as they are expected in the file.
    ASSERT_EQ(backend.useStateFile(stateFile, false), QString());
    auto service = client();
    const auto open = QCoro::waitFor(service.startCall(kCoachable, true));
    // Started second but ended first, which lets the history check tell the order of starting from
    // the state of the calls.
    const auto ended = QCoro::waitFor(service.startCall(kCoachable, true));
    ASSERT_TRUE(open && ended);
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.endCall(ended->callID))), "ok");
    ASSERT_TRUE(QCoro::waitFor(service.saveCalcomConnection("cal_live_dev_key", 101)));

    // The first backend is still alive, so what this one finds must have been written while that
    // one was running and not when it shut down.
    dev::DevBackend restarted;
    ASSERT_EQ(restarted.useStateFile(stateFile, false), QString());
    ASSERT_NE(restarted.start(0), 0);
    CallSessionService again(restarted.baseUrl(), fixedToken(QStringLiteral("dev-session-token")), &nam);
    ASSERT_NE(restarted.state().findCall(open->callID), nullptr);
    EXPECT_FALSE(restarted.state().findCall(open->callID)->endedAt);
    EXPECT_TRUE(restarted.state().findCall(ended->callID)->endedAt);
    const auto history = QCoro::waitFor(again.fetchCallHistory(2));
    ASSERT_EQ(history->size(), 2);
    EXPECT_EQ(history->at(0).id, QUuid::fromString(ended->callID));  // newest first
    EXPECT_EQ(history->at(1).id, QUuid::fromString(open->callID));
    EXPECT_TRUE(QCoro::waitFor(again.fetchCalcomConnection())->connected);
    // The call left open is still the client's to end.
    EXPECT_EQ(outcomeOf(QCoro::waitFor(again.endCall(open->callID))), "ok");

    dev::DevBackend fresh;
    // With true the stored state is set aside and the backend begins without calls or a connected
    // calendar, although the file held both.
    ASSERT_EQ(fresh.useStateFile(stateFile, true), QString());
    EXPECT_TRUE(fresh.state().calls.isEmpty());
    EXPECT_FALSE(fresh.state().calcomConnected);

    QFile broken(stateFile);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The two closing braces are missing, so the file is not valid JSON. Opening it for writing
    // has already removed the earlier content.
    broken.write("{\"backend\": {\"calls\": [{\"call_id\": \"x\"}]");
    broken.close();
    dev::DevBackend refusing;
    EXPECT_TRUE(refusing.useStateFile(stateFile, false).contains(QLatin1String("--fresh")));
    // Read back to show that the refusal left the user's file as it was.
    QFile kept(stateFile);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().startsWith("{\"backend\": {\"calls\""));
}

TEST_F(DevBackendIntegration, EveryRestEndpointWantsTheToken) {
    auto stranger = client(QStringLiteral("not-the-token"));
    EXPECT_EQ(outcomeOf(QCoro::waitFor(stranger.getSeatMe())),
              R"(http(status: 401, message: {"code":"unauthorized","detail":"A valid bearer token is required."}))");
    // startCall turns a refusal with code and detail into a backend error, while the other two
    // calls keep the body in an http error.
    EXPECT_TRUE(
        outcomeOf(QCoro::waitFor(stranger.startCall(kCoachable, true))).startsWith("backend(status: 401, code: unauthorized"));
    EXPECT_TRUE(outcomeOf(QCoro::waitFor(stranger.fetchCalcomConnection())).startsWith("http(status: 401"));
    // The refused startCall must not have left a call behind, so the token is checked before the
    // state is changed.
    EXPECT_TRUE(backend.state().calls.isEmpty());
}

TEST_F(DevBackendIntegration, FaultsAnswerInsteadOfTheRouteAndTheJournalKeepsEveryRequest) {
    auto service = client();
    // The fault is set for a route pattern, where <arg> takes the place of the seat id. With times
    // = 1 it answers once, and the next request reaches the route again.
    backend.setFault("GET", "/v1/seats/<arg>/credits",
                     {.status = 503, .body = R"({"code":"unavailable","detail":"Try later."})", .times = 1});
    // Only a delay is given, so the route still answers by itself, 200 ms later.
    backend.setFault("GET", "/v1/organization/consent-policy", {.delay = std::chrono::milliseconds(200)});
    backend.setFault("GET", "/v1/seats/me", {.hang = true, .times = 1});

    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.getCredits("seat_dev_rep_1"))),
              R"(http(status: 503, message: {"code":"unavailable","detail":"Try later."}))");
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.getCredits("seat_dev_rep_1"))), "ok");  // the fault was used up
    EXPECT_EQ(outcomeOf(QCoro::waitFor(service.getConsentPolicy())), "ok");            // late but answered

    // The service would wait 60 s for getSeatMe; 300 ms ends the wait for the hanging answer soon.
    RecordingTimeouts timeouts{.applied = std::chrono::milliseconds(300)};
    CallSessionService impatient(backend.baseUrl(), fixedToken(QStringLiteral("dev-session-token")), &nam, timeouts.policy());
    EXPECT_EQ(outcomeOf(QCoro::waitFor(impatient.getSeatMe())), "transport(timedOut)");

    // The journal keeps the order of arrival and also lists requests answered by a fault or left
    // hanging, hence four entries with the credits twice.
    EXPECT_EQ(backend.journal(), (QStringList{"GET /v1/seats/seat_dev_rep_1/credits", "GET /v1/seats/seat_dev_rep_1/credits",
                                              "GET /v1/organization/consent-policy", "GET /v1/seats/me"}));
}

}  // namespace
