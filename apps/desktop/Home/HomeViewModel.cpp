/*
 * Loads the home screen's tiles, keeps probing the backend's health and starts calls. run() stamps
 * each pass with a new generation and sets off detached coroutines; after a wait they check that
 * the model still exists and the pass is still current before they write a tile and emit its
 * signal. Seat, pass backfill and credits run in turn, since the later requests need the seat ID.
 * A start goes through the gate checks, writes the capture fields to the shared session and ends
 * in routeAndStart(), which shows the call screen and brings a refusal back home.
 */
#include "HomeViewModel.h"

#include "Audio/Pulse/AudioAuthorization.h"
#include "Core/SerialExecutor.h"
#include "Platform/Permissions/PermissionsProbe.h"
#include "Session/CoachingSessionState.h"
#include "Shell/DeviceFingerprint.h"

#include <QTimeZone>

#include <algorithm>

namespace tx {

namespace {

// An empty optional becomes an invalid QVariant, which QML reads as undefined, so a missing score
// stays distinct from a score of 0.
template <typename T>
QVariant optionalValue(const std::optional<T>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

// `convert` runs only on a loaded tile, so it can take the value for granted. The keys depend on
// the state: a failed health tile gives {state: "failed", message: ...} and has no `value`, so QML
// must look at `state` first.
template <typename T, typename Convert>
QVariantMap tileValue(const TileState<T>& tile, Convert convert) {
    switch (tile.kind()) {
        case TileState<T>::Kind::Loading: return {{QStringLiteral("state"), QStringLiteral("loading")}};
        case TileState<T>::Kind::Failed:
            return {{QStringLiteral("state"), QStringLiteral("failed")}, {QStringLiteral("message"), tile.message()}};
        case TileState<T>::Kind::Loaded:
            return {{QStringLiteral("state"), QStringLiteral("loaded")}, {QStringLiteral("value"), convert(*tile.value())}};
    }
    // The switch has no default, which lets the compiler warn when a new kind lacks a case.
    return {};
}

}  // namespace

// Fills each empty function here, so that the other methods can call the seams unchecked; calling
// an empty std::function throws. `sleep` and `now` aren't checked, as the struct already gives
// them defaults, so a caller who replaces them must pass working ones.
HomeViewModel::HomeViewModel(CoachingSessionState& session, AppFlowState& flow, CallSessionService& service,
                             BackendHealthService& healthService, PreferencesStoring& preferences, Seams seams, QObject* parent)
    : QObject(parent),
      m_session(&session),
      m_flow(flow),
      m_service(service),
      m_healthService(healthService),
      m_preferences(preferences),
      m_seams(std::move(seams)) {
    if (!m_seams.deviceFingerprint) m_seams.deviceFingerprint = &DeviceFingerprint::current;
    if (!m_seams.processList) m_seams.processList = [] { return ProcessAudioFinder::runningAudioProcesses(false); };
    // Only Authorized counts as granted; any other status, an undecided one included, reads as
    // false.
    if (!m_seams.micGranted)
        m_seams.micGranted = [] {
            return AVCaptureDeviceAuthorizationProvider().authorizationStatus() == AudioAuthorizationStatus::Authorized;
        };
    if (!m_seams.screenGranted) m_seams.screenGranted = &callAudioAccessible;
    if (!m_seams.timeZoneIdentifier) m_seams.timeZoneIdentifier = [] { return QString::fromUtf8(QTimeZone::systemTimeZoneId()); };
    if (!m_seams.openSettings)
        m_seams.openSettings = [](const QString& pane) { return platform::PermissionsProbe::openSettings(pane); };
}

// MARK: loading

QCoro::Task<> HomeViewModel::run(CancelToken cancel) {
    // Raising the generation first makes earlier passes stale at once, even if their tokens were
    // never cancelled. If pass 3 still awaits a reply when this becomes 4, isCurrent() turns false
    // for 3 and its answer is dropped.
    const Pass pass{++m_runGeneration, cancel};
    // Must come before the loads, because they only ever raise this flag and one of them may do so
    // again.
    setAuthExpired(false);
    // Each pass withdraws the consent, so the user has to attest it anew before a call can start.
    if (m_session) m_session->setConsentAttestedForNextCall(false);
    refreshLocalState();
    // Detached, so a slow or failed request doesn't hold up the other tiles. The tiles aren't put
    // back to loading: values from an earlier pass stay on show until a new answer replaces them.
    startDetached(loadSeatChain(pass));
    startDetached(loadRecentCalls(pass));
    startDetached(loadBookedAppointments(pass));
    startDetached(loadToday(pass));
    // The health loop ends only with the pass or the model, so awaiting it is what keeps run()
    // going until then.
    auto health = runHealthLoop(pass);
    co_await health;
}

// Each flag is compared before it is stored, so repeated calls wake no bindings unless a
// permission really changed.
void HomeViewModel::refreshLocalState() {
    const bool mic = m_seams.micGranted();
    if (mic != m_micGranted) {
        m_micGranted = mic;
        emit micGrantedChanged();
    }
    const bool screen = m_seams.screenGranted();
    if (screen != m_screenGranted) {
        m_screenGranted = screen;
        emit screenGrantedChanged();
    }
    refreshPassDate();
}

// Picks the newest pass of the current user on this device, whatever order the records come in:
// 09:00 and 14:00 give 14:00 either way round. With no user or no records `latest` stays empty,
// which clears a date shown before.
void HomeViewModel::refreshPassDate() {
    std::optional<QDateTime> latest;
    if (const auto& user = m_flow.currentClerkUserID()) {
        for (const PreFlightPassRecord& record : m_preferences.preFlightPasses(*user, m_seams.deviceFingerprint()))
            if (!latest || record.passedAt > *latest) latest = record.passedAt;
    }
    if (latest == m_preFlightPassedAt) return;
    m_preFlightPassedAt = latest;
    emit preFlightPassedAtChanged();
}

// Runs the requests that hang on the seat one after another. A failed seat lookup ends the chain
// and fails the credits tile as well, which would otherwise stay at loading for good on a first
// pass.
QCoro::Task<> HomeViewModel::loadSeatChain(Pass pass) {
    // The coroutine can outlive the model. After a co_await, `this` may dangle, so the code below
    // goes through `self` once it has been tested.
    QPointer<HomeViewModel> self(this);
    auto fetching = m_service.getSeatMe(pass.cancel);
    auto answer = co_await fetching;
    // `self` has to be tested first, since isCurrent() reads a member of the model.
    if (!self || !self->isCurrent(pass)) co_return;
    if (!answer) {
        self->classifyAuthError(answer.error());
        self->m_seat = TileState<SeatMeResponse>::failed(message(answer.error()));
        emit self->seatChanged();
        // Credits were never asked for here, so the tile gets a fixed text and not the seat's
        // error.
        self->m_credits = TileState<CreditBalanceResponse>::failed(QStringLiteral("Unavailable"));
        emit self->creditsChanged();
        co_return;
    }
    const QString seatID = answer->seatID;
    self->m_seat = TileState<SeatMeResponse>::loaded(*answer);
    emit self->seatChanged();
    self->m_flow.confirmSeat(seatID);
    // Read again because the date depends on the flow's current user.
    self->refreshPassDate();
    auto backfill = self->backfillPassIfNeeded(pass, seatID);
    co_await backfill;
    // The backfill returns silently when the pass went stale, so this check keeps an outdated pass
    // from sending a credits request.
    if (!self || !self->isCurrent(pass)) co_return;
    auto credits = self->loadCredits(pass, seatID);
    co_await credits;
}

// Looks for an earlier pass at the backend when the session has none. It touches no tile: a failed
// request can raise authExpired but otherwise leaves things as they were, and the chain goes on to
// the credits.
QCoro::Task<> HomeViewModel::backfillPassIfNeeded(Pass pass, QString seatID) {
    QPointer<HomeViewModel> self(this);
    if (!m_session || m_session->hasPassedPreFlight()) co_return;
    auto fetching = m_service.getLatestPreFlight(seatID, pass.cancel);
    auto answer = co_await fetching;
    if (!self || !self->isCurrent(pass)) co_return;
    if (!answer) {
        self->classifyAuthError(answer.error());
        co_return;
    }
    const auto& record = *answer;
    // The tests run left to right, so the record is known to exist before its fields are read. A
    // record without a fingerprint is turned down just like one from another device.
    if (!record || record->status != QLatin1String("passed") || !record->deviceFingerprint ||
        *record->deviceFingerprint != self->m_seams.deviceFingerprint())
        co_return;
    // A record without a completion time counts as passed now.
    self->m_flow.recordPass(seatID, record->completedAt.value_or(self->m_seams.now()));
    self->refreshPassDate();
}

// Called only with a seat ID from a successful lookup. A failure replaces an earlier balance with
// the error text.
QCoro::Task<> HomeViewModel::loadCredits(Pass pass, QString seatID) {
    QPointer<HomeViewModel> self(this);
    auto fetching = m_service.getCredits(seatID, pass.cancel);
    auto answer = co_await fetching;
    if (!self || !self->isCurrent(pass)) co_return;
    if (answer) {
        self->m_credits = TileState<CreditBalanceResponse>::loaded(*answer);
    } else {
        self->classifyAuthError(answer.error());
        self->m_credits = TileState<CreditBalanceResponse>::failed(message(answer.error()));
    }
    emit self->creditsChanged();
}

// Asks for 5 calls. On failure the rows of an earlier pass give way to the message, so they can't
// be taken for current ones.
QCoro::Task<> HomeViewModel::loadRecentCalls(Pass pass) {
    QPointer<HomeViewModel> self(this);
    auto fetching = m_service.fetchCallHistory(5, pass.cancel);
    auto answer = co_await fetching;
    if (!self || !self->isCurrent(pass)) co_return;
    if (answer) {
        self->m_recentCalls = TileState<QList<CallHistoryItem>>::loaded(*answer);
    } else {
        self->classifyAuthError(answer.error());
        self->m_recentCalls = TileState<QList<CallHistoryItem>>::failed(message(answer.error()));
    }
    emit self->recentCallsChanged();
}

// The tile is written before the signal goes out, because directly connected slots and bindings
// read it during the emit.
QCoro::Task<> HomeViewModel::loadBookedAppointments(Pass pass) {
    QPointer<HomeViewModel> self(this);
    auto fetching = m_service.listBookedAppointments(pass.cancel);
    auto answer = co_await fetching;
    if (!self || !self->isCurrent(pass)) co_return;
    if (answer) {
        self->m_bookedAppointments = TileState<QList<BookedAppointmentDTO>>::loaded(*answer);
    } else {
        self->classifyAuthError(answer.error());
        self->m_bookedAppointments = TileState<QList<BookedAppointmentDTO>>::failed(message(answer.error()));
    }
    emit self->bookedAppointmentsChanged();
}

// The zone is asked for on every pass and sent along with the request.
QCoro::Task<> HomeViewModel::loadToday(Pass pass) {
    QPointer<HomeViewModel> self(this);
    auto fetching = m_service.fetchTodayStats(m_seams.timeZoneIdentifier(), pass.cancel);
    auto answer = co_await fetching;
    if (!self || !self->isCurrent(pass)) co_return;
    if (answer) {
        self->m_today = TileState<TodayStatsDTO>::loaded(*answer);
    } else {
        self->classifyAuthError(answer.error());
        self->m_today = TileState<TodayStatsDTO>::failed(message(answer.error()));
    }
    emit self->todayChanged();
}

// One round is a probe, a second probe if the first failed, one update of the tile, then the long
// wait. With the default times, a probe that fails at 0 s and succeeds at 2 s shows as loaded; the
// first failure never reaches the tile.
QCoro::Task<> HomeViewModel::runHealthLoop(Pass pass) {
    QPointer<HomeViewModel> self(this);
    while (self && self->isCurrent(pass)) {
        auto probing = self->m_healthService.attempt(pass.cancel);
        BackendHealthResult result = co_await probing;
        if (!self || !self->isCurrent(pass)) co_return;
        if (result.kind == BackendHealthResult::Kind::Failure) {
            auto waiting = self->m_seams.sleep(self->m_seams.healthRetry, pass.cancel);
            co_await waiting;
            // A pass that ended during the wait must not send the second probe.
            if (!self || !self->isCurrent(pass)) co_return;
            auto retrying = self->m_healthService.attempt(pass.cancel);
            result = co_await retrying;
            if (!self || !self->isCurrent(pass)) co_return;
        }
        // Every kind other than Success shows as failed, with the result's own text.
        self->m_health = result.kind == BackendHealthResult::Kind::Success ? TileState<QString>::loaded(result.text)
                                                                           : TileState<QString>::failed(result.text);
        emit self->healthChanged();
        auto pausing = self->m_seams.sleep(self->m_seams.healthCadence, pass.cancel);
        // No check is needed after this wait, as the loop condition tests both the model and the
        // pass.
        co_await pausing;
    }
}

// Says whether the user has to sign in again. Statuses 401 and 403 count the same, and so does a
// missing JWT, which has no status to look at. Http 403 gives true, Http 500 gives false, and a
// failure that isn't a service error gives false.
bool HomeViewModel::showsExpiredSignIn(const CallSessionFailure& error) {
    const auto* service = std::get_if<CallSessionServiceError>(&error);
    if (!service) return false;
    switch (service->kind) {
        case CallSessionServiceError::Kind::Http:
        case CallSessionServiceError::Kind::Backend: return service->status == 401 || service->status == 403;
        case CallSessionServiceError::Kind::MissingClerkJWT: return true;
        default: return false;
    }
}

// Never lowers the flag, so one loader's success can't hide the expired sign-in another loader
// met.
void HomeViewModel::classifyAuthError(const CallSessionFailure& error) {
    if (showsExpiredSignIn(error)) setAuthExpired(true);
}

// The sign-in test comes first, or a 401 would read as "Request failed (HTTP 401)". A 500 gives
// "Request failed (HTTP 500)"; failures without an HTTP status end up as "Unavailable".
QString HomeViewModel::message(const CallSessionFailure& error) {
    if (showsExpiredSignIn(error)) return QStringLiteral("Session expired — sign in again");
    const auto* service = std::get_if<CallSessionServiceError>(&error);
    if (service &&
        (service->kind == CallSessionServiceError::Kind::Http || service->kind == CallSessionServiceError::Kind::Backend))
        return QStringLiteral("Request failed (HTTP %1)").arg(service->status);
    return QStringLiteral("Unavailable");
}

// MARK: readiness

std::optional<StartBlock> HomeViewModel::startHardGate() const {
    // A session that is gone counts as one without a pre-flight pass.
    return readiness::startHardGate(m_session && m_session->hasPassedPreFlight(), m_health);
}

std::optional<StartBlock> HomeViewModel::startBlock(const CaptureStatus& captureStatus) const {
    // Without a session neither the pass nor the consent can be read, so the start is blocked
    // outright.
    if (!m_session) return StartBlock{StartBlock::Kind::PreFlightRequired, {}};
    return readiness::startBlock(m_session->hasPassedPreFlight(), m_health, m_micGranted, m_screenGranted, captureStatus,
                                 m_session->consentAttestedForNextCall());
}

std::optional<HomeBannerState> HomeViewModel::bannerState(const CaptureStatus& captureStatus) const {
    return readiness::bannerState(m_authExpired, m_session && m_session->hasPassedPreFlight(), m_micGranted, m_screenGranted,
                                  captureStatus, m_credits, m_recentCalls);
}

HomeAggregateStatus HomeViewModel::aggregateStatus(const CaptureStatus& captureStatus) const {
    return readiness::aggregateStatus(m_health, m_micGranted, m_screenGranted, m_session && m_session->hasPassedPreFlight(),
                                      m_credits, captureStatus);
}

namespace {
// A null model reads as no target chosen, so QML may call the methods below before it has a
// capture model.
CaptureStatus statusOf(const CaptureTargetViewModel* capture) {
    return capture ? capture->status() : CaptureStatus::noneChosen();
}
}  // namespace

QVariantMap HomeViewModel::startBlockFor(CaptureTargetViewModel* capture) const {
    return toVariant(startBlock(statusOf(capture)));
}

QVariantMap HomeViewModel::bannerStateFor(CaptureTargetViewModel* capture) const {
    return toVariant(bannerState(statusOf(capture)));
}

QString HomeViewModel::aggregateStatusFor(CaptureTargetViewModel* capture) const {
    return toWire(aggregateStatus(statusOf(capture)));
}

// MARK: starting a call

void HomeViewModel::returnHome() {
    // Leaves only the call screen; a user who is on another screen stays there.
    if (m_flow.screen().kind == AppFlowState::ScreenKind::Call) m_flow.setScreen(AppFlowState::AppScreen::home());
}

// Checks the gates, turns the stored capture target into running processes and hands over to
// routeAndStart(). Each early return leaves the session's capture fields as they were.
QCoro::Task<> HomeViewModel::startCall() {
    setStartRefusal(std::nullopt);
    // routeAndStart() raises the flag before its first wait, so a second request made during a
    // start stops here.
    if (m_isStartingCall || !m_session) co_return;
    // Only the hard gate and the consent stop a start at this point; the microphone and screen
    // flags count in startBlock() but aren't looked at here.
    if (startHardGate() || !m_session->consentAttestedForNextCall()) {
        returnHome();
        co_return;
    }
    const auto target = m_preferences.captureTarget();
    // No stored target and a mic-only target both mean a call without app audio, so the fields of
    // an earlier call are cleared.
    if (!target || target->kind == PersistedCaptureTarget::Kind::MicOnly) {
        applyCaptureFields(std::nullopt, std::nullopt);
    } else {
        // Process IDs change with each launch, so the stored target is matched against the
        // processes running now.
        const auto group = CaptureTargetResolution::resolve(*target, AudioProcessGroup::grouped(m_seams.processList()));
        if (!group) {
            // The refusal is set before the screen changes, so the home view finds it on arrival.
            // For a target shown as "Phone" the text begins "Phone isn't running."
            setStartRefusal(StartRefusal{
                target->displayName + QStringLiteral(" isn't running. Open it before starting, or choose another app."),
                StartRefusalKind::CaptureAppNotRunning});
            returnHome();
            co_return;
        }
        applyCaptureFields(group, target->bundleID);
    }
    auto starting = routeAndStart();
    co_await starting;
}

// Passes the same gates as startCall() but neither reads nor changes the stored target, so the
// next startCall() uses that target again.
QCoro::Task<> HomeViewModel::startWithoutCustomerAudioOnce() {
    if (m_isStartingCall || !m_session) co_return;
    if (startHardGate() || !m_session->consentAttestedForNextCall()) {
        returnHome();
        co_return;
    }
    setStartRefusal(std::nullopt);
    applyCaptureFields(std::nullopt, std::nullopt);
    auto starting = routeAndStart();
    co_await starting;
}

// These return before the start is done; QML follows the outcome through isStartingCall and
// startRefusal.
void HomeViewModel::requestStartCall() { startDetached(startCall()); }
void HomeViewModel::requestStartWithoutCustomerAudioOnce() { startDetached(startWithoutCustomerAudioOnce()); }

void HomeViewModel::openPrivacySettings(const QString& pane) {
    // Success gives an empty string, which also clears the notice of an earlier failed try.
    const QString notice = m_seams.openSettings(pane) ? QString() : platform::PermissionsProbe::noSettingsProgramNotice();
    if (notice == m_settingsNotice) return;
    m_settingsNotice = notice;
    emit settingsNoticeChanged();
}

void HomeViewModel::requestSignOut() {
    if (m_session) m_session->requestSignOut();
}

// Needs a live session, which both callers have checked. All five fields are written every time,
// so nothing of the previous target remains; two nullopts clear them all.
void HomeViewModel::applyCaptureFields(const std::optional<AudioProcessGroup>& group,
                                       const std::optional<QString>& fallbackBundleID) {
    CoachingSessionState& session = *m_session;
    session.setCapturePID(group ? std::optional<qint32>(group->primary().pid) : std::nullopt);
    session.setCapturePIDs(group ? std::optional<QList<qint32>>(group->pids()) : std::nullopt);
    // The running group's own ID wins; the stored one steps in when the group has none.
    session.setCaptureBundleID(group && group->bundleIdentifier ? group->bundleIdentifier : fallbackBundleID);
    session.setCaptureProcessName(group ? std::optional<QString>(group->name) : std::nullopt);
    session.setCaptureAppBundlePath(group ? group->appBundlePath : std::nullopt);
}

// Shows the call screen before the session starts, so the user doesn't wait on the home screen for
// onStart() to finish.
QCoro::Task<> HomeViewModel::routeAndStart() {
    QPointer<HomeViewModel> self(this);
    // Held apart from `self`, because the session and the model can each go away during the wait.
    QPointer<CoachingSessionState> session = m_session;
    if (!session || !session->hasPassedPreFlight()) co_return;
    m_flow.setScreen(AppFlowState::AppScreen::call());
    setStartingCall(true);
    auto starting = session->onStart();
    co_await starting;
    if (!self) co_return;
    std::optional<CoachingSessionState::StartRefusal> refusal;
    if (session) {
        // Taken and cleared in one go, so the next attempt doesn't find an old refusal.
        refusal = session->pendingStartRefusal();
        session->setPendingStartRefusal(std::nullopt);
    }
    if (refusal) {
        self->setStartRefusal(StartRefusal{refusal->message, StartRefusalKind::BackendRefused});
        self->returnHome();
    }
    // Lowered last: a view that reacts to the end of the start finds the refusal and the screen
    // already settled.
    self->setStartingCall(false);
}

// MARK: setters and QML forms

void HomeViewModel::setAuthExpired(bool expired) {
    // This and the next two setters return early on an equal value, so a signal always means a
    // change.
    if (m_authExpired == expired) return;
    m_authExpired = expired;
    emit authExpiredChanged();
}

void HomeViewModel::setStartRefusal(std::optional<StartRefusal> refusal) {
    if (m_startRefusal == refusal) return;
    m_startRefusal = std::move(refusal);
    emit startRefusalChanged();
}

void HomeViewModel::setStartingCall(bool starting) {
    if (m_isStartingCall == starting) return;
    m_isStartingCall = starting;
    emit isStartingCallChanged();
}

QVariantMap HomeViewModel::healthValue() const {
    return tileValue(m_health, [](const QString& version) { return QVariant(version); });
}

QVariantMap HomeViewModel::seatValue() const {
    return tileValue(m_seat, [](const SeatMeResponse& s) {
        return QVariant(QVariantMap{{QStringLiteral("seatID"), s.seatID},
                                    {QStringLiteral("role"), s.role},
                                    {QStringLiteral("organizationID"), s.organizationID},
                                    {QStringLiteral("isSuperadmin"), s.isSuperadmin}});
    });
}

QVariantMap HomeViewModel::creditsValue() const {
    return tileValue(m_credits, [](const CreditBalanceResponse& c) {
        return QVariant(
            QVariantMap{{QStringLiteral("balance"), c.balance}, {QStringLiteral("thresholdState"), toWire(c.thresholdState)}});
    });
}

// The IDs go out without the braces that QUuid::toString() adds by default. Fields the backend may
// leave out, such as endedAt for a call, arrive as undefined.
QVariantMap HomeViewModel::recentCallsValue() const {
    return tileValue(m_recentCalls, [](const QList<CallHistoryItem>& calls) {
        QVariantList list;
        for (const CallHistoryItem& c : calls)
            list.append(QVariantMap{{QStringLiteral("id"), c.id.toString(QUuid::WithoutBraces)},
                                    {QStringLiteral("startedAt"), c.startedAt},
                                    {QStringLiteral("endedAt"), optionalValue(c.endedAt)},
                                    {QStringLiteral("status"), c.status},
                                    {QStringLiteral("qualityScore"), optionalValue(c.qualityScore)},
                                    {QStringLiteral("scoringStatus"), optionalValue(c.scoringStatus)},
                                    {QStringLiteral("durationSeconds"), optionalValue(c.durationSeconds)}});
        return QVariant(list);
    });
}

QVariantMap HomeViewModel::bookedAppointmentsValue() const {
    return tileValue(m_bookedAppointments, [](const QList<BookedAppointmentDTO>& appointments) {
        QVariantList list;
        for (const BookedAppointmentDTO& a : appointments)
            list.append(QVariantMap{{QStringLiteral("id"), a.id},
                                    {QStringLiteral("kind"), a.kind},
                                    {QStringLiteral("start"), optionalValue(a.start)},
                                    {QStringLiteral("attendeeName"), optionalValue(a.attendeeName)},
                                    {QStringLiteral("status"), a.status},
                                    {QStringLiteral("deliveryState"), optionalValue(a.deliveryState)},
                                    {QStringLiteral("createdAt"), a.createdAt}});
        return QVariant(list);
    });
}

// The average may be missing while the count and the streak always have a number.
QVariantMap HomeViewModel::todayValue() const {
    return tileValue(m_today, [](const TodayStatsDTO& t) {
        return QVariant(QVariantMap{{QStringLiteral("callsToday"), t.callsToday},
                                    {QStringLiteral("avgScoreToday"), optionalValue(t.avgScoreToday)},
                                    {QStringLiteral("callDayStreak"), t.callDayStreak}});
    });
}

QVariant HomeViewModel::preFlightPassedAtValue() const { return optionalValue(m_preFlightPassedAt); }

// An empty map means no refusal. The views see the kinds as these strings, so renaming one means
// changing the QML that compares it.
QVariantMap HomeViewModel::startRefusalValue() const {
    if (!m_startRefusal) return {};
    return {{QStringLiteral("message"), m_startRefusal->message},
            {QStringLiteral("kind"), m_startRefusal->kind == StartRefusalKind::CaptureAppNotRunning
                                         ? QStringLiteral("captureAppNotRunning")
                                         : QStringLiteral("backendRefused")}};
}

}  // namespace tx
