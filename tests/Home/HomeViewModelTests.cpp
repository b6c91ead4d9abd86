/*
 * Runs the Home view model against the development backend over real requests and checks what its
 * tiles, start button and stored state end up as. The first half covers a pass of Home: loading,
 * failures, the health loop, the pre-flight backfill and the seeded accounts. A test shapes the
 * backend or the token first, starts a run, waits for the tile it needs and then checks tiles and
 * journal. The second half starts calls, which either reach the call screen or come back to Home,
 * in some cases with a refusal. Pauses of the health loop use the manual clock, while delayed
 * answers take real time.
 */
#include "HomeTestSupport.h"

#include "Home/HomeTexts.h"
#include "Platform/Auth/AuthClient.h"
#include "SignInStandIn.h"

namespace tx::test {
namespace {

// The message tiles show when the token is missing or when the backend answers 401 or 403.
const QString kSession = QStringLiteral("Session expired — sign in again");
// The development backend's seeded accounts beside the default one.
const QString kEmptyAccount = QStringLiteral("dev-empty-token");
const QString kFailingAccount = QStringLiteral("dev-failing-token");
// Holds a space, a slash, a non-ASCII letter, a question mark and a hash. Left unencoded, the
// slash would split the path segment and the question mark would start a query.
const QString kEmptySeat = QStringLiteral("seat 2/β?#x");
// The same identifier percent-encoded as UTF-8, where the Greek letter takes two bytes, CE B2.
const QString kEmptySeatPath = QStringLiteral("/v1/seats/seat%202%2F%CE%B2%3F%23x");

TEST_F(HomeTest, LoadsEveryTileOfTheDevelopmentAccount) {
    signIn();
    startRun();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(home->seat().value()->seatID, backend.state().seatID());
    EXPECT_EQ(home->credits().value()->balance, 420);
    // An upper limit: the card lists at most five calls.
    EXPECT_LE(home->recentCalls().value()->size(), 5);
    EXPECT_FALSE(home->bookedAppointments().value()->isEmpty());
    EXPECT_TRUE(home->today().isLoaded());
    // The health tile carries the server's version as its value.
    EXPECT_EQ(home->health(), TileState<QString>::loaded(backend.state().version));
    EXPECT_FALSE(home->authExpired());
    EXPECT_TRUE(home->micGranted());
    EXPECT_EQ(requests(QStringLiteral("GET /v1/dashboard/user/call-history")), 1);
}

TEST_F(HomeTest, ExpiredSeatFailsCreditsWithoutAskingForThem) {
    // The path for credits contains the seat ID, so without a seat there is nothing to ask for.
    backend.setFault(QStringLiteral("GET"), QStringLiteral("/v1/seats/me"), {.status = 401});
    startRun();
    ASSERT_TRUE(waitUntil([this] { return home->credits().isFailed(); }));
    EXPECT_TRUE(home->authExpired());
    EXPECT_EQ(home->seat(), TileState<SeatMeResponse>::failed(kSession));
    EXPECT_EQ(home->credits(), TileState<CreditBalanceResponse>::failed(QStringLiteral("Unavailable")));
    // Matches the end of the line because the seat ID stands in the middle of the path.
    for (const QString& line : backend.journal()) EXPECT_FALSE(line.endsWith(QLatin1String("/credits"))) << line.toStdString();
}

TEST_F(HomeTest, WithoutATokenFourTilesFailAndHealthStillRuns) {
    // Takes away the bearer token, so requests that need a sign-in cannot succeed.
    token.reset();
    startRun();
    ASSERT_TRUE(waitLoaded());
    EXPECT_TRUE(home->authExpired());
    EXPECT_EQ(home->seat().message(), kSession);
    EXPECT_EQ(home->recentCalls().message(), kSession);
    EXPECT_EQ(home->bookedAppointments().message(), kSession);
    EXPECT_EQ(home->today().message(), kSession);
    // Credits depend on the seat, so they report themselves unavailable instead of repeating the
    // session message.
    EXPECT_EQ(home->credits().message(), QStringLiteral("Unavailable"));
    // The health check needs no sign-in.
    EXPECT_TRUE(home->health().isLoaded());
}

TEST_F(HomeTest, EachFailingEndpointFailsItsOwnTile) {
    // The fault is set on the route pattern, with `<arg>` in the place of the seat ID.
    backend.setFault(QStringLiteral("GET"), QStringLiteral("/v1/seats/<arg>/credits"), {.status = 500});
    backend.setFault(QStringLiteral("GET"), QStringLiteral("/v1/appointments"), {.status = 503});
    backend.setFault(QStringLiteral("GET"), QStringLiteral("/v1/dashboard/user/today"), {.status = 403});
    startRun();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(home->credits().message(), QStringLiteral("Request failed (HTTP 500)"));
    EXPECT_EQ(home->bookedAppointments().message(), QStringLiteral("Request failed (HTTP 503)"));
    // A 403 is treated as an expired sign-in and raises the shared flag, while the 500 and the 503
    // above show their status code and concern one tile.
    EXPECT_EQ(home->today().message(), kSession);
    EXPECT_TRUE(home->recentCalls().isLoaded());
    EXPECT_TRUE(home->authExpired());

    // The next pass clears the flag; the tiles keep their states until answered.
    backend.clearFaults();
    startRun();
    // Checked right after the start, before new answers are awaited: the flag is cleared at once,
    // while the failed tile keeps its old state.
    EXPECT_FALSE(home->authExpired());
    EXPECT_TRUE(home->today().isFailed());
    ASSERT_TRUE(waitUntil([this] { return home->today().isLoaded() && home->credits().isLoaded(); }));
}

TEST_F(HomeTest, HealthRetriesOnceAfterTwoSecondsThenWaitsTheCadence) {
    // One failure, so the retry two seconds later succeeds.
    backend.setFault(QStringLiteral("GET"), QStringLiteral("/healthz"), {.status = 503, .times = 1});
    startRun();
    ASSERT_TRUE(waitUntil([this] { return clock.pendingSleepers() == 1; }));
    EXPECT_TRUE(home->health().isLoading());  // one failed probe is never shown
    clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(waitUntil([this] { return home->health().isLoaded(); }));

    // Two failures this time: the regular probe after 30 seconds and its retry. Set while the loop
    // pauses, so that both of them meet it.
    backend.setFault(QStringLiteral("GET"), QStringLiteral("/healthz"), {.status = 503, .times = 2});
    ASSERT_TRUE(waitUntil([this] { return clock.pendingSleepers() == 1; }));
    clock.advance(std::chrono::seconds(30));
    // The third requested sleep is the pause before the retry, which shows that the first of the
    // two probes has already failed.
    ASSERT_TRUE(waitUntil([this] { return clock.requestedSleeps().size() == 3; }));
    clock.advance(std::chrono::seconds(2));
    // The tile turns to failed after the second failure in a row.
    ASSERT_TRUE(waitUntil([this] { return home->health().isFailed(); }));
    EXPECT_EQ(home->health().message(), QStringLiteral("Server answered HTTP 503"));
    ASSERT_TRUE(waitUntil([this] { return clock.requestedSleeps().size() == 4; }));
    const auto sleeps = clock.requestedSleeps();
    // In order: the first retry, the cadence, the second retry and the cadence again. A failed
    // pair returns to the normal pace and is not retried faster.
    EXPECT_EQ(sleeps, (std::vector<std::chrono::nanoseconds>{std::chrono::seconds(2), std::chrono::seconds(30),
                                                             std::chrono::seconds(2), std::chrono::seconds(30)}));

    // Leaving during the pause: no further probe.
    const auto probes = requests(QStringLiteral("GET /healthz"));
    cancelRun();
    // Twice the cadence, enough for another probe if the loop were still running.
    clock.advance(std::chrono::seconds(60));
    QCoreApplication::processEvents();
    EXPECT_EQ(requests(QStringLiteral("GET /healthz")), probes);
}

TEST_F(HomeTest, BackfillsAPassTheBackendHoldsForThisMachine) {
    signIn();
    dev::DevPreFlightRecord record;
    record.recordID = QStringLiteral("pf-1");
    record.seatID = backend.state().seatID();
    record.deviceFingerprint = kFingerprint;
    record.status = QStringLiteral("passed");
    // The pass exists on the backend alone; nothing is stored locally, so the model has to fetch
    // it.
    backend.state().preFlightRecords.append(record);
    startRun();
    // The checks below count on the backfill being finished by the time credits have loaded.
    ASSERT_TRUE(waitUntil([this] { return home->credits().isLoaded(); }));
    EXPECT_TRUE(session->hasPassedPreFlight());
    EXPECT_EQ(home->preFlightPassedAt(), clock.now());  // no completion date: now
}

TEST_F(HomeTest, BackfillIgnoresOtherMachinesAndSkipsWhenPassed) {
    signIn();
    dev::DevPreFlightRecord record;
    record.recordID = QStringLiteral("pf-1");
    record.seatID = backend.state().seatID();
    // A pass belongs to the machine it was made on, so this record must not count here.
    record.deviceFingerprint = QStringLiteral("another machine");
    record.status = QStringLiteral("passed");
    backend.state().preFlightRecords.append(record);
    startRun();
    ASSERT_TRUE(waitUntil([this] { return home->credits().isLoaded(); }));
    EXPECT_FALSE(session->hasPassedPreFlight());
    EXPECT_EQ(home->preFlightPassedAt(), std::nullopt);

    const QDateTime earlier = clock.now().addDays(-2), later = clock.now().addDays(-1);
    // The later pass belongs to another seat on the same machine. The date shown is the newest one
    // for this user, so this pass is expected below and not the seat's own.
    storePass(QStringLiteral("other seat"), later);
    storePass(backend.state().seatID(), earlier);
    // Leaves just the second run's requests for the loop at the end.
    backend.clearJournal();
    startRun();
    const QString creditsLine = QStringLiteral("GET /v1/seats/%1/credits").arg(backend.state().seatID());
    ASSERT_TRUE(waitUntil([&] { return requests(creditsLine) == 1; }));
    EXPECT_TRUE(session->hasPassedPreFlight());
    EXPECT_EQ(home->preFlightPassedAt(), later);
    // With a local pass in place the backend is not asked about pre-flight at all.
    for (const QString& line : backend.journal()) EXPECT_FALSE(line.contains(QLatin1String("pre-flight"))) << line.toStdString();
}

TEST_F(HomeTest, ALeftPassDropsItsLateAnswers) {
    backend.setFault(QStringLiteral("GET"), QStringLiteral("/v1/dashboard/user/call-history"),
                     {.status = 500, .delay = std::chrono::milliseconds(800), .times = 1});
    startRun();
    // The first request must have reached the backend before the run is cancelled. The fault
    // applies once, and otherwise the second run could take it.
    ASSERT_TRUE(waitUntil([this] { return requests(QStringLiteral("GET /v1/dashboard/user/call-history")) == 1; }));
    cancelRun();
    startRun();
    ASSERT_TRUE(waitUntil([this] { return home->recentCalls().isLoaded(); }));
    // The condition cannot become true, so this keeps events running for 1200 ms, past the 800 ms
    // delay.
    waitUntil([] { return false; }, 1200);  // past the first answer's delay
    // The late 500 belongs to the cancelled run and must not replace the newer answer.
    EXPECT_TRUE(home->recentCalls().isLoaded());
}

TEST_F(HomeTest, TimeZoneAndSeatReachTheBackendUnchanged) {
    // A plus sign left bare in a query is commonly decoded as a space, so this zone name tests the
    // encoding.
    timeZone = QStringLiteral("Etc/GMT+3");
    startRun();
    ASSERT_TRUE(waitUntil([this] { return !home->today().isLoading(); }));
    EXPECT_TRUE(home->today().isLoaded());
}

// MARK: the seeded accounts

TEST_F(HomeTest, EmptyAccountLoadsEmptyTilesUnderItsOddSeatID) {
    signIn();
    dev::DevPreFlightRecord record;
    record.recordID = QStringLiteral("pf-1");
    record.seatID = kEmptySeat;
    record.deviceFingerprint = kFingerprint;
    record.status = QStringLiteral("passed");
    // Accounts are looked up by token. The record goes to the account that `token` selects below,
    // not to the default one.
    backend.account(kEmptyAccount)->preFlightRecords.append(record);
    token = kEmptyAccount;
    startRun();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(home->seat().value()->seatID, kEmptySeat);
    ASSERT_TRUE(home->credits().isLoaded()) << home->credits().message().toStdString();
    // Credits that were not set up still load; this is a state of its own and not a failure.
    EXPECT_EQ(home->credits().value()->thresholdState, CreditThresholdState::Unprovisioned);
    EXPECT_TRUE(home->recentCalls().value()->isEmpty());
    EXPECT_TRUE(home->bookedAppointments().value()->isEmpty());
    EXPECT_EQ(home->today().value()->callsToday, 0);
    // The identifier travels as one encoded path segment, both ways.
    EXPECT_EQ(requests(QStringLiteral("GET ") + kEmptySeatPath + QStringLiteral("/credits")), 1);
    // The pre-flight request uses the same encoded segment as the one for credits.
    EXPECT_EQ(requests(QStringLiteral("GET ") + kEmptySeatPath + QStringLiteral("/pre-flight/latest")), 1);
    // The record was matched under the unencoded identifier, so it survives the way out and back.
    EXPECT_TRUE(session->hasPassedPreFlight());
    EXPECT_EQ(home->bannerState(CaptureStatus::micOnly()), std::optional(HomeBannerState{}));  // welcome
}

TEST_F(HomeTest, FailingAccountFailsItsSeededEndpointsAndNoOtherAccount) {
    token = kFailingAccount;
    startRun();
    ASSERT_TRUE(waitUntil([this] { return home->today().isFailed() && home->bookedAppointments().isFailed(); }));
    EXPECT_EQ(home->today().message(), QStringLiteral("Request failed (HTTP 500)"));
    EXPECT_EQ(home->bookedAppointments().message(), QStringLiteral("Request failed (HTTP 503)"));
    EXPECT_TRUE(home->recentCalls().isLoading());  // its history answers after 3 s
    // The answer takes three seconds of real time, so this wait gets a longer limit.
    ASSERT_TRUE(waitUntil([this] { return home->recentCalls().isLoaded(); }, 15000));
    EXPECT_TRUE(home->credits().isLoaded());

    // Clearing the run-time faults keeps the seeded ones; the default account never had them.
    backend.clearFaults();
    startRun();
    ASSERT_TRUE(waitUntil([this] { return home->today().isFailed(); }));
    // Default options hold the default account's token, so the next run leaves the failing
    // account.
    token = dev::DevBackendOptions{}.bearerToken;
    startRun();
    // Both tiles failed in the run before and have to recover under the other account.
    ASSERT_TRUE(waitUntil([this] { return home->today().isLoaded() && home->bookedAppointments().isLoaded(); }));
}

TEST_F(HomeTest, ASignedInUserOfASeededAccountIsAnsweredFromIt) {
    auto* standIn = dev::SignInStandIn::attach(backend);
    // Declared before the client that holds its address, so it outlives that client.
    MemorySecretStore store;
    AuthClient auth({.publishableKey = standIn->publishableKey(), .network = &network, .secrets = &store});
    auth.start();
    // The client has to finish loading before a sign-in is attempted.
    ASSERT_TRUE(waitUntil([&] { return auth.isLoaded(); }));
    ASSERT_TRUE(
        QCoro::waitFor(auth.signInWithPassword(QStringLiteral("empty@talvoranex.dev"), QStringLiteral("talvoranex-dev"))));
    const auto jwt = QCoro::waitFor(auth.sessionToken());
    // The result is nested: the outer value tells whether the call succeeded, the inner one
    // whether there is a token. Both are needed before the double dereference below.
    ASSERT_TRUE(jwt && *jwt);
    token = **jwt;
    startRun();
    ASSERT_TRUE(waitUntil([this] { return home->credits().isLoaded(); }));
    // The seat shows that the token from the sign-in led to the seeded account and not to the
    // default one.
    EXPECT_EQ(home->seat().value()->seatID, kEmptySeat);
}

TEST_F(HomeTest, NoSignedInUserHasNoPassDate) {
    // Passes are stored per user. This one exists from the start but stays out of sight until its
    // user is signed in.
    storePass(backend.state().seatID(), clock.now());
    home->refreshLocalState();
    EXPECT_EQ(home->preFlightPassedAt(), std::nullopt);
    signIn();
    home->refreshLocalState();
    EXPECT_EQ(home->preFlightPassedAt(), clock.now());
}

// MARK: starting a call

class HomeStartTest : public HomeTest {
public:
    // Puts the flow on Home and prepares the session to start, so a test just undoes the condition
    // it is about.
    void SetUp() override {
        HomeTest::SetUp();
        flow->setScreen(AppFlowState::AppScreen::home());
        readyToStart();
    }
    // Runs the event loop until the start has finished, whether it succeeded or was turned down.
    void startFromHome() { QCoro::waitFor(home->startCall()); }
};

TEST_F(HomeStartTest, MicOnlyCallStartsWithEmptyCaptureFields) {
    // A leftover from an earlier choice. A mic-only start has to clear it, or the call would
    // record that process.
    session->setCapturePID(7);
    startFromHome();
    EXPECT_TRUE(session->isActive());
    EXPECT_EQ(flow->screen(), AppFlowState::AppScreen::call());
    EXPECT_EQ(session->capturePID(), std::nullopt);
    EXPECT_EQ(session->capturePIDs(), std::nullopt);
    EXPECT_EQ(session->captureBundleID(), std::nullopt);
    EXPECT_FALSE(home->isStartingCall());
    EXPECT_EQ(home->startRefusal(), std::nullopt);
}

TEST_F(HomeStartTest, RememberedAppIsFoundByPathAndFallsBackToTheRememberedIdentifier) {
    // Neither process carries an identifier, so they can be found just by the folder their
    // programs share.
    processes = {AudioProcess{41, QStringLiteral("meet"), std::nullopt, QStringLiteral("/opt/Meet/bin/meet")},
                 AudioProcess{42, QStringLiteral("meet-helper"), std::nullopt, QStringLiteral("/opt/Meet/bin/helper")}};
    preferences.setCaptureTarget(
        PersistedCaptureTarget::app(QStringLiteral("meet.desktop"), QStringLiteral("Meet"), QStringLiteral("/opt/Meet")));
    startFromHome();
    EXPECT_TRUE(session->isActive());
    EXPECT_EQ(session->capturePID(), 41);
    // Both processes of the app are captured; the first also serves as the single capture PID.
    EXPECT_EQ(session->capturePIDs(), (QList<qint32>{41, 42}));
    // The processes offer no identifier, so the remembered one is used.
    EXPECT_EQ(session->captureBundleID(), QStringLiteral("meet.desktop"));
    EXPECT_EQ(session->captureAppBundlePath(), QStringLiteral("/opt/Meet"));
}

TEST_F(HomeStartTest, AQuitAppIsRefusedAtHome) {
    // No process is listed in this test, so the remembered name finds nothing.
    preferences.setCaptureTarget(PersistedCaptureTarget::app(std::nullopt, QStringLiteral("Meet"), std::nullopt));
    session->setCapturePID(7);
    startFromHome();
    EXPECT_FALSE(session->isActive());
    EXPECT_EQ(flow->screen(), AppFlowState::AppScreen::home());
    // The refusal comes before the capture fields are touched, so the old value stays.
    EXPECT_EQ(session->capturePID(), 7);
    ASSERT_TRUE(home->startRefusal());
    EXPECT_EQ(home->startRefusal()->message,
              QStringLiteral("Meet isn't running. Open it before starting, or choose another app."));
    EXPECT_EQ(home->startRefusal()->kind, HomeViewModel::StartRefusalKind::CaptureAppNotRunning);
    // The check is local: no call was requested from the backend.
    EXPECT_EQ(requests(QStringLiteral("POST /v1/calls")), 0);
}

TEST_F(HomeStartTest, ABackendRefusalComesBackHome) {
    // This script cannot be coached, so the backend turns the call down after the local checks
    // have passed.
    session->setDefaultScriptID(QUuid(QStringLiteral("c81d4fae-7dec-41d0-a765-00a0c91e6bf6")));  // not coachable
    startFromHome();
    EXPECT_FALSE(session->isActive());
    EXPECT_EQ(flow->screen(), AppFlowState::AppScreen::home());
    ASSERT_TRUE(home->startRefusal());
    EXPECT_EQ(home->startRefusal()->kind, HomeViewModel::StartRefusalKind::BackendRefused);
    EXPECT_FALSE(home->startRefusal()->message.isEmpty());
    // Home has taken the refusal over from the session, so it is not left there to be shown again.
    EXPECT_EQ(session->pendingStartRefusal(), std::nullopt);
    EXPECT_FALSE(home->isStartingCall());
}

TEST_F(HomeStartTest, TheEmptyAccountsConsentRefusalComesBackHome) {
    token = kEmptyAccount;
    startFromHome();
    EXPECT_FALSE(session->isActive());
    EXPECT_EQ(flow->screen(), AppFlowState::AppScreen::home());
    ASSERT_TRUE(home->startRefusal());
    EXPECT_EQ(home->startRefusal()->kind, HomeViewModel::StartRefusalKind::BackendRefused);
    EXPECT_EQ(home->startRefusal()->message,
              QStringLiteral("Recording consent isn't set up for this organization yet. Ask your account owner to set it in the "
                             "Talvoranex dashboard under Settings."));
    // One request was made, so the refusal is the backend's answer and not a local gate.
    EXPECT_EQ(requests(QStringLiteral("POST /v1/calls")), 1);
}

TEST_F(HomeStartTest, GatesReturnHomeWithoutARefusal) {
    // Starts away from Home, so that the return to it can be seen.
    flow->setScreen(AppFlowState::AppScreen::call());
    session->setConsentAttestedForNextCall(false);
    startFromHome();
    EXPECT_EQ(flow->screen(), AppFlowState::AppScreen::home());
    EXPECT_EQ(home->startRefusal(), std::nullopt);
    EXPECT_FALSE(session->isActive());

    session->setConsentAttestedForNextCall(true);
    // Consent is given again, which leaves pre-flight as the one closed gate.
    session->setHasPassedPreFlight(false);
    startFromHome();
    EXPECT_FALSE(session->isActive());
    // Covers both attempts: neither got as far as the backend.
    EXPECT_EQ(requests(QStringLiteral("POST /v1/calls")), 0);
}

TEST_F(HomeStartTest, MicOnlyOnceLeavesTheRememberedAppAlone) {
    const auto target = PersistedCaptureTarget::app(std::nullopt, QStringLiteral("Meet"), std::nullopt);
    // This app is not running, so a normal start would be refused. The one-time start passes over
    // it and leaves the preference as it was.
    preferences.setCaptureTarget(target);
    QCoro::waitFor(home->startWithoutCustomerAudioOnce());
    EXPECT_TRUE(session->isActive());
    EXPECT_EQ(session->capturePID(), std::nullopt);
    EXPECT_EQ(preferences.captureTarget(), target);
}

// Home shows, a call takes its place, a follow-up is booked from the summary,
// and Home shows again: its new pass asks for the appointments afresh and the
// booking for tomorrow leads the card.
TEST_F(HomeStartTest, ABookingFromTheSummaryLeadsTheAppointmentsWhenHomeShowsAgain) {
    startRun();
    ASSERT_TRUE(waitLoaded());
    // The size before the booking, used below to tell the new list from the old one.
    const qsizetype listed = home->bookedAppointments().value()->size();
    cancelRun();
    session->setConsentAttestedForNextCall(true);  // each pass of Home clears it
    startFromHome();
    ASSERT_TRUE(session->isActive());
    endCall();
    ASSERT_TRUE(session->showEndOfCallSummary());
    CreateBookedAppointmentRequest request;
    request.kind = QStringLiteral("demo");
    // Tomorrow by the system clock, not by the fixture's manual one.
    request.start = QDateTime::currentDateTimeUtc().addDays(1);
    request.attendeeName = QStringLiteral("Robin Booked");
    request.sendInvite = false;
    ASSERT_TRUE(QCoro::waitFor(session->confirmAppointment(request)));
    session->dismissSummary();

    startRun();
    // The tile keeps its old list until the new answer arrives, so being loaded is not enough; the
    // list must also have grown.
    ASSERT_TRUE(waitUntil([&] { return home->bookedAppointments().isLoaded() && home->bookedAppointments().value()->size() > listed; }));
    const QVariantList rows = HomeTexts().appointmentRows(home.get(), QVariant());
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first().toMap().value(QStringLiteral("title")), QStringLiteral("Robin Booked"));
    // One request for each of the two passes; the booking itself caused none.
    EXPECT_EQ(requests(QStringLiteral("GET /v1/appointments")), 2);
}

}  // namespace
}  // namespace tx::test
