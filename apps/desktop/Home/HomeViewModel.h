/*
 * Keeps one tile per backend answer next to the local permissions and the last pass, each exposed
 * to QML with its own change signal. C++ reads the typed getters, QML the maps built from the same
 * members. run() fills the tiles and refreshLocalState() the local part; the readiness methods
 * send no request and judge by what these two last stored. The start methods write to the session
 * and the flow that are shared with the rest of the app.
 */
#pragma once

#include "Backend/BackendHealthService.h"
#include "Backend/CallSessionService.h"
#include "Core/Cancellation.h"
#include "Core/Clocks.h"
#include "Core/Logging.h"
#include "Core/TileState.h"
#include "Home/CaptureTargetViewModel.h"
#include "Home/HomeReadiness.h"
#include "Shell/AppFlowState.h"
#include "Shell/PreferencesStore.h"

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

namespace tx {

// A forward declaration is enough here, as the header only names the type; the .cpp includes the
// full class.
class CoachingSessionState;

// What the home model reads of the machine; tests pass their own.
struct HomeViewModelSeams {
    // Ties a pass to one machine: stored passes are looked up by it, and a backend record must
    // match it to be adopted.
    std::function<QString()> deviceFingerprint;        // default: DeviceFingerprint::current
    std::function<QList<AudioProcess>()> processList;  // default: every audio process, unfiltered
    std::function<bool()> micGranted;                  // default: the sound server accepts a record stream
    std::function<bool()> screenGranted;               // default: granted (no gate here)
    std::function<QString()> timeZoneIdentifier;       // default: the system zone's IANA name
    // Both waits of the health loop go through this with the pass's token, so a test can run the
    // loop without real delays.
    SleepFunction sleep = systemSleep();
    // Supplies the time of a backfilled pass that has no completion time.
    WallClock now = systemWallClock();
    // Counted from the end of a round, so rounds start 30 s plus the probe time apart, and further
    // apart when the retry was needed.
    std::chrono::milliseconds healthCadence = std::chrono::seconds(30);
    // The wait before the one repeated probe in a round.
    std::chrono::milliseconds healthRetry = std::chrono::seconds(2);
    // Opens the sound settings; whether a program started. Default: the first installed.
    std::function<bool(const QString& pane)> openSettings;
};

// The home screen's model: loads the seat, credits, recent calls, booked
// appointments and today's figures, probes the backend's health, reads the
// permissions and the last pre-flight pass, decides whether a call may start
// and starts it. One per process, main thread only.
class HomeViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made at start-up")
    Q_PROPERTY(QVariantMap health READ healthValue NOTIFY healthChanged)
    Q_PROPERTY(QVariantMap seat READ seatValue NOTIFY seatChanged)
    Q_PROPERTY(QVariantMap credits READ creditsValue NOTIFY creditsChanged)
    Q_PROPERTY(QVariantMap recentCalls READ recentCallsValue NOTIFY recentCallsChanged)
    Q_PROPERTY(QVariantMap bookedAppointments READ bookedAppointmentsValue NOTIFY bookedAppointmentsChanged)
    Q_PROPERTY(QVariantMap today READ todayValue NOTIFY todayChanged)
    Q_PROPERTY(bool micGranted READ micGranted NOTIFY micGrantedChanged)
    Q_PROPERTY(bool screenGranted READ screenGranted NOTIFY screenGrantedChanged)
    Q_PROPERTY(bool authExpired READ authExpired NOTIFY authExpiredChanged)
    Q_PROPERTY(QVariant preFlightPassedAt READ preFlightPassedAtValue NOTIFY preFlightPassedAtChanged)
    Q_PROPERTY(QVariantMap startRefusal READ startRefusalValue NOTIFY startRefusalChanged)
    Q_PROPERTY(bool isStartingCall READ isStartingCall NOTIFY isStartingCallChanged)
    Q_PROPERTY(QString settingsNotice READ settingsNotice NOTIFY settingsNoticeChanged)
public:
    // startRefusalValue() maps everything but CaptureAppNotRunning to "backendRefused", so a new
    // kind needs its own branch there.
    enum class StartRefusalKind { CaptureAppNotRunning, BackendRefused };
    struct StartRefusal {
        QString message;
        StartRefusalKind kind = StartRefusalKind::CaptureAppNotRunning;
        // Lets setStartRefusal() stay silent when the same refusal is set again.
        bool operator==(const StartRefusal&) const = default;
    };

    using Seams = HomeViewModelSeams;

    // The model only watches the session, which may go first. It holds the flow, both services and
    // the preferences as plain references, so these must outlive it.
    HomeViewModel(CoachingSessionState& session, AppFlowState& flow, CallSessionService& service,
                  BackendHealthService& healthService, PreferencesStoring& preferences, Seams seams = {},
                  QObject* parent = nullptr);

    // Observed state.
    const TileState<QString>& health() const { return m_health; }
    const TileState<SeatMeResponse>& seat() const { return m_seat; }
    const TileState<CreditBalanceResponse>& credits() const { return m_credits; }
    const TileState<QList<CallHistoryItem>>& recentCalls() const { return m_recentCalls; }
    const TileState<QList<BookedAppointmentDTO>>& bookedAppointments() const { return m_bookedAppointments; }
    const TileState<TodayStatsDTO>& today() const { return m_today; }
    bool micGranted() const { return m_micGranted; }
    bool screenGranted() const { return m_screenGranted; }
    bool authExpired() const { return m_authExpired; }
    const std::optional<QDateTime>& preFlightPassedAt() const { return m_preFlightPassedAt; }
    const std::optional<StartRefusal>& startRefusal() const { return m_startRefusal; }
    bool isStartingCall() const { return m_isStartingCall; }

    // One loading pass; lasts until `cancel`. A pass cancelled or overtaken by
    // a newer one drops its answers.
    QCoro::Task<> run(CancelToken cancel);
    // Reads the permissions and the pass date again without any request, so it can be called
    // outside a pass.
    Q_INVOKABLE void refreshLocalState();

    // Start readiness over the model's state.
    std::optional<StartBlock> startHardGate() const;
    // Unlike startHardGate(), this also takes in the permissions, the capture status and the
    // consent.
    std::optional<StartBlock> startBlock(const CaptureStatus& captureStatus) const;
    std::optional<HomeBannerState> bannerState(const CaptureStatus& captureStatus) const;
    HomeAggregateStatus aggregateStatus(const CaptureStatus& captureStatus) const;
    Q_INVOKABLE QVariantMap startBlockFor(tx::CaptureTargetViewModel* capture) const;
    Q_INVOKABLE QVariantMap bannerStateFor(tx::CaptureTargetViewModel* capture) const;
    Q_INVOKABLE QString aggregateStatusFor(tx::CaptureTargetViewModel* capture) const;

    // Starting a call; both outlive the home screen.
    QCoro::Task<> startCall();
    // Holds for a single call; the stored capture target stays.
    QCoro::Task<> startWithoutCustomerAudioOnce();
    Q_INVOKABLE void requestStartCall();
    Q_INVOKABLE void requestStartWithoutCustomerAudioOnce();
    // Where the user grants a permission ("Privacy_Microphone", "Privacy_ScreenCapture").
    // Opens the sound settings, or says that none are installed (settingsNotice).
    Q_INVOKABLE void openPrivacySettings(const QString& pane);
    // Empty until an attempt to open the settings fails, and again after one succeeds.
    QString settingsNotice() const { return m_settingsNotice; }
    Q_INVOKABLE void requestSignOut();

    // The text of a failed tile.
    static QString message(const CallSessionFailure& error);
    // Used by both message() and classifyAuthError(), which keeps a tile's text in step with
    // authExpired.
    static bool showsExpiredSignIn(const CallSessionFailure& error);

    QVariantMap healthValue() const;
    QVariantMap seatValue() const;
    QVariantMap creditsValue() const;
    QVariantMap recentCallsValue() const;
    QVariantMap bookedAppointmentsValue() const;
    QVariantMap todayValue() const;
    QVariant preFlightPassedAtValue() const;
    QVariantMap startRefusalValue() const;

signals:
    void healthChanged();
    void seatChanged();
    void creditsChanged();
    void recentCallsChanged();
    void bookedAppointmentsChanged();
    void todayChanged();
    void micGrantedChanged();
    void screenGrantedChanged();
    void authExpiredChanged();
    void preFlightPassedAtChanged();
    void startRefusalChanged();
    void isStartingCallChanged();
    void settingsNoticeChanged();

private:
    // Identifies one loading pass. The loaders take it by value, so the copy lives in the
    // coroutine's frame for as long as the coroutine does.
    struct Pass {
        quint64 generation;
        CancelToken cancel;
    };
    // Both tests are needed: the token ends a pass that has no successor, the generation ends one
    // that was overtaken without being cancelled.
    bool isCurrent(const Pass& pass) const { return !pass.cancel.isCancelled() && pass.generation == m_runGeneration; }

    QCoro::Task<> loadSeatChain(Pass pass);
    // `seatID` is a copy because a reference could dangle across the wait.
    QCoro::Task<> backfillPassIfNeeded(Pass pass, QString seatID);
    QCoro::Task<> loadCredits(Pass pass, QString seatID);
    QCoro::Task<> loadRecentCalls(Pass pass);
    QCoro::Task<> loadBookedAppointments(Pass pass);
    QCoro::Task<> loadToday(Pass pass);
    QCoro::Task<> runHealthLoop(Pass pass);
    void refreshPassDate();
    void classifyAuthError(const CallSessionFailure& error);
    QCoro::Task<> routeAndStart();
    // Precondition: m_session isn't null.
    void applyCaptureFields(const std::optional<AudioProcessGroup>& group, const std::optional<QString>& fallbackBundleID);
    void returnHome();

    void setAuthExpired(bool expired);
    void setStartRefusal(std::optional<StartRefusal> refusal);
    void setStartingCall(bool starting);

    // Turns null when the session is destroyed, so it has to be tested before use and again after
    // a wait.
    QPointer<CoachingSessionState> m_session;
    AppFlowState& m_flow;
    CallSessionService& m_service;
    BackendHealthService& m_healthService;
    PreferencesStoring& m_preferences;
    Seams m_seams;

    // Tiles are at loading only until their first answer; later passes overwrite them directly.
    TileState<QString> m_health = TileState<QString>::loading();
    TileState<SeatMeResponse> m_seat = TileState<SeatMeResponse>::loading();
    TileState<CreditBalanceResponse> m_credits = TileState<CreditBalanceResponse>::loading();
    TileState<QList<CallHistoryItem>> m_recentCalls = TileState<QList<CallHistoryItem>>::loading();
    TileState<QList<BookedAppointmentDTO>> m_bookedAppointments = TileState<QList<BookedAppointmentDTO>>::loading();
    TileState<TodayStatsDTO> m_today = TileState<TodayStatsDTO>::loading();
    // Both permissions start as denied, so the first refreshLocalState() signals only those that
    // are granted.
    bool m_micGranted = false;
    bool m_screenGranted = false;
    bool m_authExpired = false;
    // Empty when no user is signed in or no pass is stored for this device.
    std::optional<QDateTime> m_preFlightPassedAt;
    std::optional<StartRefusal> m_startRefusal;
    // True from the switch to the call screen until onStart() has finished; new start requests are
    // turned away meanwhile.
    bool m_isStartingCall = false;
    QString m_settingsNotice;
    // Raised before use, so the first pass is number 1 and 0 belongs to none.
    quint64 m_runGeneration = 0;
};

}  // namespace tx
