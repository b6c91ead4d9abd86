/*
 * Runs the recovery of a lost call-application capture as one coroutine loop on the supervisor's
 * own thread. A trigger enters through requestRestart(), which either starts restartLoop() or,
 * while one is suspended in a wait, only raises m_pendingRestart for it. Each round waits, finds
 * the processes again and restarts the capture; a success starts stabilityReset(), which returns
 * the counters to zero if nothing disturbs it. Plain members are touched on that thread only,
 * while state and counters are atomics so that other threads can read them. Shutdown is final: the
 * flag is checked again after each wait.
 */
#include "CaptureSupervisor.h"

#include <QRandomGenerator>

#include <cmath>
#include <utility>

namespace tx {
namespace {

void callIfSet(const CaptureSupervisor::Callback& callback) {
    if (callback) callback();
}

// Both lookups below read this table, so a state has the same spelling in either direction.
constexpr std::array<std::pair<CaptureSupervisor::State, const char*>, 6> kStates{{
    {CaptureSupervisor::State::Idle, "idle"},
    {CaptureSupervisor::State::Running, "running"},
    {CaptureSupervisor::State::Restarting, "restarting"},
    {CaptureSupervisor::State::BackingOff, "backingOff"},
    {CaptureSupervisor::State::Degraded, "degraded"},
    {CaptureSupervisor::State::PermanentlyFailed, "permanentlyFailed"},
}};

}  // namespace

QString rawValue(CaptureSupervisor::State state) {
    for (const auto& [value, raw] : kStates)
        if (value == state) return QString::fromLatin1(raw);
    return {};
}

std::optional<CaptureSupervisor::State> supervisorStateFromRawValue(const QString& raw) {
    for (const auto& [value, text] : kStates)
        if (raw == QLatin1String(text)) return value;
    return std::nullopt;
}

CaptureSupervisor::CaptureSupervisor(std::shared_ptr<SystemAudioCaptureProviding> capture, CaptureTarget target,
                                     std::shared_ptr<AudioProcessResolving> resolver, std::shared_ptr<SupervisorClock> clock,
                                     Jitter jitter, Callback onRecovering, Callback onRecovered, Callback onPermanentlyFailed)
    : m_capture(std::move(capture)),
      m_resolver(std::move(resolver)),
      m_clock(std::move(clock)),
      m_target(std::move(target)),
      m_onRecovering(std::move(onRecovering)),
      m_onRecovered(std::move(onRecovered)),
      m_onPermanentlyFailed(std::move(onPermanentlyFailed)),
      m_jitter(jitter ? std::move(jitter) : uniformJitter()),
      m_executor(std::make_unique<ExecutorThread>("capture-supervisor")) {
    // Calls queued to this object run on the executor's thread from here on, which is what lets
    // the plain members do without a lock.
    moveToThread(m_executor->thread());
}

CaptureSupervisor::~CaptureSupervisor() {
    // Pending waits wake and end before the thread is joined (which happens
    // before any member goes away).
    m_shutdownToken.cancel();
    // Queued rather than done here, because m_isShutdown and the stability token belong to the
    // supervisor's thread.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_isShutdown = true;
            cancelStabilityReset();
        },
        Qt::QueuedConnection);
    m_executor.reset();
}

CaptureSupervisor::Jitter CaptureSupervisor::uniformJitter() {
    return [](double lower, double upper) { return lower + (upper - lower) * QRandomGenerator::global()->generateDouble(); };
}

QCoro::Task<> CaptureSupervisor::setRecoveryObservers(Callback onRestartRequested, Callback onRestartCompleted) {
    return invokeOn(this, [this, requested = std::move(onRestartRequested), completed = std::move(onRestartCompleted)]() mutable {
        m_onRestartRequested = std::move(requested);
        m_onRestartCompleted = std::move(completed);
    });
}

QCoro::Task<> CaptureSupervisor::markRunning() {
    return invokeOn(this, [this] {
        // A late call must not bring a supervisor that was shut down back from Idle.
        if (m_isShutdown) return;
        m_state = State::Running;
        m_attemptIndex = 0;
        m_routeRecoveryCount = 0;
    });
}

QCoro::Task<> CaptureSupervisor::shutdown() {
    return invokeOn(this, [this] {
        // The flag and the Idle state are set before the token wakes a sleeping loop, which then
        // leaves without writing m_state again.
        m_isShutdown = true;
        cancelStabilityReset();
        m_state = State::Idle;
        m_shutdownToken.cancel();
    });
}

QCoro::Task<> CaptureSupervisor::requestRestart(RestartTrigger trigger) {
    return runOn<void>(this, [this, trigger] { return requestRestartHere(trigger); });
}

QCoro::Task<> CaptureSupervisor::requestRestartHere(RestartTrigger trigger) {
    if (m_isShutdown) co_return;
    // Other work can run while the loop is suspended, so a second trigger can arrive here. However
    // many do, they share one flag and cause one further round, even if the current restart
    // succeeds. A merged route change does not reset the ladder.
    if (m_restartInFlight) {
        m_pendingRestart = true;
        m_logger.info(QStringLiteral("Restart trigger %1 coalesced into in-flight restart.").arg(rawValue(trigger)));
        co_return;
    }
    const bool routeRecoveryAllowed = trigger == RestartTrigger::RouteChanged && m_routeRecoveryCount < kMaxRouteRecoveries;

    if (m_state != State::PermanentlyFailed) {
        // At index 0 the ladder is already at its start, so the route change uses up none of the
        // three recoveries.
        if (routeRecoveryAllowed && m_attemptIndex > 0) {
            ++m_routeRecoveryCount;
            m_attemptIndex = 0;
            m_logger.info(QStringLiteral("Route change — resetting back-off ladder (%1/%2).")
                              .arg(m_routeRecoveryCount.load())
                              .arg(kMaxRouteRecoveries));
        }
        m_logger.error(QStringLiteral("Restart trigger fired: %1").arg(rawValue(trigger)));
        co_await restartLoop();
        co_return;
    }

    if (!routeRecoveryAllowed) {
        m_logger.debug(QStringLiteral("Restart trigger %1 ignored — permanently failed (mic-only).").arg(rawValue(trigger)));
        co_return;
    }
    ++m_routeRecoveryCount;
    // Has to come before the loop: with the index still at 5, the loop would find the ladder
    // exhausted and fail again at once.
    m_attemptIndex = 0;
    m_state = State::Running;
    m_logger.error(QStringLiteral("Route change after permanent failure — attempting bounded recovery (%1/%2).")
                       .arg(m_routeRecoveryCount.load())
                       .arg(kMaxRouteRecoveries));
    co_await restartLoop();
}

// Needs an index below the ladder's size, which restartLoop() checks first. Index 2 gives a rung
// of 2.0 s and a spread of 0.4 s, so the built-in jitter yields a wait between 1.6 and 2.4 s.
double CaptureSupervisor::backoffDelay() const {
    const double rung = backoffLadder[static_cast<std::size_t>(m_attemptIndex.load())];
    const double spread = kJitterSpread * rung;
    const double jitter = m_jitter(-spread, spread);
    // An injected jitter that is not a number must not poison the wait.
    return std::isfinite(jitter) ? rung + jitter : rung;
}

QCoro::Task<> CaptureSupervisor::restartLoop() {
    m_restartInFlight = true;
    do {
        m_pendingRestart = false;
        if (m_isShutdown) break;
        // A stability timer left from an earlier success would otherwise set the index back to 0
        // in the middle of this round.
        cancelStabilityReset();

        // Five failures in a row wait on the rungs 0.5, 1, 2, 4 and 8 s and take the index from 0
        // to 5; the sixth round ends here without touching the capture.
        if (m_attemptIndex >= static_cast<int>(backoffLadder.size())) {
            m_state = State::PermanentlyFailed;
            m_logger.error(QStringLiteral("Capture restart exhausted %1 attempts — staying mic-only.").arg(backoffLadder.size()));
            callIfSet(m_onPermanentlyFailed);
            break;
        }

        m_state = State::BackingOff;
        callIfSet(m_onRecovering);
        callIfSet(m_onRestartRequested);
        const double delay = backoffDelay();
        m_logger.info(
            QStringLiteral("Restart attempt %1 — backing off %2s").arg(m_attemptIndex.load() + 1).arg(delay, 0, 'f', 2));
        const bool slept = co_await m_clock->sleep(delay, m_shutdownToken);
        if (!slept) break;
        if (m_isShutdown) break;

        m_state = State::Restarting;
        // The application may have come back with new process IDs, so they are looked up after the
        // wait, not before. If nothing is found, the original list is tried.
        QList<qint32> processIDs = m_resolver->resolve(m_target);
        if (processIDs.isEmpty()) processIDs = m_target.originalPIDs;
        m_logger.info(QStringLiteral("Restarting capture against PIDs %1 (target bundle=%2)")
                          .arg(formatProcessIDs(processIDs), m_target.bundleIdentifier.value_or(QStringLiteral("—"))));

        const auto result = co_await m_capture->restart(processIDs);
        if (result) {
            // Shutdown may have run while the restart was awaited; recovery must not be announced
            // after it.
            if (m_isShutdown) break;
            ++m_attemptIndex;  // a success uses up its rung too
            m_state = State::Degraded;
            callIfSet(m_onRecovered);
            callIfSet(m_onRestartCompleted);
            CancelToken token;
            m_stableResetToken = token;
            // Started but not awaited, so the loop can end and accept new triggers while the
            // stability period runs.
            stabilityReset(token);
            m_logger.info(QStringLiteral("Capture restart succeeded — degraded pending %1s stability.")
                              .arg(kStabilityPeriodSeconds, 0, 'f', 6));
        } else {
            ++m_attemptIndex;
            m_logger.error(QStringLiteral("Capture restart failed (attempt %1): %2")
                               .arg(m_attemptIndex.load())
                               .arg(describe(result.error())));
            // A failure asks for its next round through the same flag as a merged trigger, so both
            // together still cause just one.
            m_pendingRestart = true;
        }
    } while (m_pendingRestart && !m_isShutdown);
    // The breaks above end up here too; were the flag left set, later triggers would merge into a
    // loop that no longer exists.
    m_restartInFlight = false;
}

QCoro::Task<> CaptureSupervisor::stabilityReset(CancelToken token) {
    const bool slept = co_await m_clock->sleep(kStabilityPeriodSeconds, token);
    if (!slept) co_return;
    // A new restart may have begun between the end of the sleep and this point, so both the token
    // and the state must still be those of the success that started the timer.
    if (token.isCancelled() || m_isShutdown || m_state != State::Degraded) co_return;
    m_attemptIndex = 0;
    m_routeRecoveryCount = 0;
    m_state = State::Running;
    m_logger.info(
        QStringLiteral("Capture channel stable for %1s — attempt counter reset.").arg(kStabilityPeriodSeconds, 0, 'f', 6));
}

void CaptureSupervisor::cancelStabilityReset() {
    if (m_stableResetToken) m_stableResetToken->cancel();
    m_stableResetToken.reset();
}

}  // namespace tx
