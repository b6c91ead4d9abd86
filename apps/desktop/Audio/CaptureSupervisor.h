#pragma once

#include "Audio/AudioProcessResolving.h"
#include "Audio/CaptureTarget.h"
#include "Audio/SupervisorClock.h"
#include "Audio/SystemAudioCaptureProviding.h"
#include "Core/Cancellation.h"
#include "Core/Logging.h"
#include "Core/SerialExecutor.h"

#include <QObject>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tx {

// Restarts the call-application capture when it is lost: re-finds the
// application's processes, spaces attempts on a back-off ladder with jitter,
// merges triggers that arrive during a restart, forgets failures after 10 s
// of stable capture and gives up after five rungs (recovering from that only
// on an output-route change, at most three times between resets).
//
// Lives on its own thread; every operation runs there, one at a time, and
// resumes its caller on the caller's thread. The five callbacks are called on
// that thread and must not block. Destroy it from another thread.
class CaptureSupervisor : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Running, Restarting, BackingOff, Degraded, PermanentlyFailed };
    using Callback = std::function<void()>;
    // A value within [lower, upper].
    using Jitter = std::function<double(double lower, double upper)>;

    static constexpr std::array<double, 5> backoffLadder{0.5, 1.0, 2.0, 4.0, 8.0};
    static constexpr double kJitterSpread = 0.2;
    static constexpr double kStabilityPeriodSeconds = 10.0;
    static constexpr int kMaxRouteRecoveries = 3;

    CaptureSupervisor(std::shared_ptr<SystemAudioCaptureProviding> capture, CaptureTarget target,
                      std::shared_ptr<AudioProcessResolving> resolver, std::shared_ptr<SupervisorClock> clock, Jitter jitter,
                      Callback onRecovering, Callback onRecovered, Callback onPermanentlyFailed);
    ~CaptureSupervisor() override;

    static Jitter uniformJitter();

    QCoro::Task<> setRecoveryObservers(Callback onRestartRequested, Callback onRestartCompleted);
    // Unless shut down: running, with both counters back to 0.
    QCoro::Task<> markRunning();
    // Returns when the restart loop it started has ended, at once otherwise.
    QCoro::Task<> requestRestart(RestartTrigger trigger);
    // Nothing happens afterwards; a sleeping loop wakes and exits.
    QCoro::Task<> shutdown();

    // Readable from any thread.
    State currentState() const { return m_state.load(); }
    int currentAttemptIndex() const { return m_attemptIndex.load(); }
    int currentRouteRecoveryCount() const { return m_routeRecoveryCount.load(); }

private:
    QCoro::Task<> requestRestartHere(RestartTrigger trigger);
    QCoro::Task<> restartLoop();
    QCoro::Task<> stabilityReset(CancelToken token);
    void cancelStabilityReset();
    double backoffDelay() const;

    Logger m_logger{"capture-supervisor"};
    std::shared_ptr<SystemAudioCaptureProviding> m_capture;
    std::shared_ptr<AudioProcessResolving> m_resolver;
    std::shared_ptr<SupervisorClock> m_clock;
    const CaptureTarget m_target;
    Callback m_onRecovering;
    Callback m_onRecovered;
    Callback m_onPermanentlyFailed;
    Callback m_onRestartRequested;
    Callback m_onRestartCompleted;
    std::atomic<State> m_state{State::Idle};
    std::atomic<int> m_attemptIndex{0};
    std::atomic<int> m_routeRecoveryCount{0};
    bool m_restartInFlight = false;
    bool m_pendingRestart = false;
    std::optional<CancelToken> m_stableResetToken;
    bool m_isShutdown = false;
    CancelToken m_shutdownToken;  // wakes a back-off sleep at shutdown
    Jitter m_jitter;
    std::unique_ptr<ExecutorThread> m_executor;
};

QString rawValue(CaptureSupervisor::State state);
std::optional<CaptureSupervisor::State> supervisorStateFromRawValue(const QString& raw);

}  // namespace tx
