/*
 * Merges the microphone and, when processes are given, the system audio into one stream of
 * numbered frames. The public operations hop to the pipeline's own executor thread, where the run
 * state lives; callbacks, injected supervisor and capture target can be set from other threads and
 * are guarded by m_configMutex. A start opens the captures, launches one pump per stream and a
 * watchdog under a shared cancel token, and then activates the supervisor. Detectors on that
 * thread report lost audio and ask the supervisor for restarts, and its answers return through
 * post(). A stop cancels the token first and closes the output last.
 */
#include "AudioPipeline.h"

#include <QMutexLocker>

#include <utility>

namespace tx {
namespace {

// Without a resolver the supervisor falls back to the target's original PIDs.
class NoProcessResolver final : public AudioProcessResolving {
public:
    QList<qint32> resolve(const CaptureTarget&) override { return {}; }
};

// Negative when the clock has been set back, which merely keeps the detectors below their limits.
double secondsBetween(const QDateTime& from, const QDateTime& to) { return static_cast<double>(from.msecsTo(to)) / 1000.0; }

}  // namespace

AudioPipeline::AudioPipeline(std::shared_ptr<MicCaptureProviding> micCapture,
                             std::shared_ptr<SystemAudioCaptureProviding> systemCapture, bool channelGatePassthrough,
                             WallClock now, AudioPipelineSeams seams)
    : m_micCapture(std::move(micCapture)),
      m_systemCapture(std::move(systemCapture)),
      m_now(now ? std::move(now) : systemWallClock()),
      m_seams(std::move(seams)),
      m_anchor(std::make_shared<Anchor>()),
      m_gate(channelGatePassthrough),
      m_executor(std::make_unique<ExecutorThread>("audio-pipeline")) {
    // Callbacks given to other objects hold the anchor, not the pipeline, so they can outlive it
    // and find a null pointer.
    m_anchor->pipeline = this;
    moveToThread(m_executor->thread());
}

AudioPipeline::~AudioPipeline() {
    {
        // Once this block ends, post() can queue no further work for this pipeline.
        QMutexLocker lock(&m_anchor->mutex);
        m_anchor->pipeline = nullptr;
    }
    // The run token is the executor's: a pipeline destroyed without stop()
    // cancels its run there, not from this thread.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_runToken) m_runToken->cancel();
        },
        Qt::QueuedConnection);
    m_executor.reset();  // joins the thread before any member goes away
}

void AudioPipeline::post(const std::shared_ptr<Anchor>& anchor, std::function<void(AudioPipeline&)> work) {
    // The lock is held while the work is queued, so the destructor cannot clear the pointer
    // between the test and the call. It is not held while the work runs. Qt discards events still
    // queued for a destroyed receiver, so the captured plain pointer is not used after that.
    QMutexLocker lock(&anchor->mutex);
    AudioPipeline* pipeline = anchor->pipeline;
    if (!pipeline) return;
    QMetaObject::invokeMethod(
        pipeline, [pipeline, work = std::move(work)] { work(*pipeline); }, Qt::QueuedConnection);
}

// MARK: Settings

void AudioPipeline::setCallback(Slot slot, Callback callback) {
    QMutexLocker lock(&m_configMutex);
    m_callbacks[slot] = std::move(callback);
}

void AudioPipeline::setCustomerAudioLostCallback(Callback callback) { setCallback(customerAudioLost, std::move(callback)); }
void AudioPipeline::setCustomerAudioRecoveredCallback(Callback callback) {
    setCallback(customerAudioRecovered, std::move(callback));
}
void AudioPipeline::setCapturePermanentlyFailedCallback(Callback callback) {
    setCallback(capturePermanentlyFailed, std::move(callback));
}
void AudioPipeline::setRepAudioLostCallback(Callback callback) { setCallback(repAudioLost, std::move(callback)); }
void AudioPipeline::setRepAudioRecoveredCallback(Callback callback) { setCallback(repAudioRecovered, std::move(callback)); }

// Has to be set before a start with system audio, and again for each run, because stopping drops
// it. The capture target, in contrast, is kept.
void AudioPipeline::setSupervisor(std::shared_ptr<CaptureSupervisor> supervisor) {
    QMutexLocker lock(&m_configMutex);
    m_injectedSupervisor = std::move(supervisor);
}

void AudioPipeline::setCaptureTarget(CaptureTarget target) {
    QMutexLocker lock(&m_configMutex);
    m_captureTarget = std::move(target);
}

// The callback is copied under the lock and called outside it, so a callback may itself call one
// of the setters without deadlocking.
void AudioPipeline::fire(Slot slot) {
    Callback callback;
    {
        QMutexLocker lock(&m_configMutex);
        callback = m_callbacks[slot];
    }
    if (callback) callback();
}

// A supervisor callback: on the pipeline's executor, and only while it runs.
AudioPipeline::Callback AudioPipeline::relay(Slot slot) const {
    return [anchor = m_anchor, slot] {
        post(anchor, [slot](AudioPipeline& pipeline) {
            if (pipeline.m_isRunning) pipeline.fire(slot);
        });
    };
}

// MARK: Operations

QCoro::Task<AudioPipeline::StartResult> AudioPipeline::start(std::optional<QList<qint32>> targetProcesses) {
    return runOn<StartResult>(this, [this, targetProcesses] { return startHere(targetProcesses); });
}

QCoro::Task<> AudioPipeline::stop() {
    return runOn<void>(this, [this] { return stopHere(); });
}

QCoro::Task<> AudioPipeline::notifyBackendStarvation(bool starved) {
    return runOn<void>(this, [this, starved] { return notifyBackendStarvationHere(starved); });
}

QCoro::Task<AudioPipeline::StartResult> AudioPipeline::startHere(std::optional<QList<qint32>> targetProcesses) {
    // While a stop is still awaiting the captures, m_isRunning is already false but the
    // continuation is still set, so a start in that interval is refused too.
    if (m_isRunning || m_continuation) {
        m_logger.error(QStringLiteral("Audio pipeline start refused: already running"));
        co_return tl::unexpected(AudioCaptureError(PipelineAlreadyRunningError{}));
    }
    // No value and an empty list both mean a microphone-only run.
    const QList<qint32> processIDs = targetProcesses.value_or(QList<qint32>{});
    const bool withSystemAudio = !processIDs.isEmpty();

    // The counters are incremented before use, so the first frame of each channel carries sequence
    // 1.
    m_repSequence = 0;
    m_customerSequence = 0;
    m_finishedChannels.clear();
    m_lastNonSilentCustomerAt.reset();
    m_silentZerosFired = false;
    m_lastRepFrameAt.reset();
    m_repAudioLostFired = false;
    m_systemAudioActive = withSystemAudio;
    m_gate.reset();

    auto mic = co_await m_micCapture->start();
    if (!mic) co_return tl::unexpected(mic.error());
    std::optional<AudioFrameStream> system;
    if (withSystemAudio) {
        auto started = co_await m_systemCapture->start(processIDs);
        if (!started) {
            // The microphone is already capturing at this point and would go on doing so after the
            // failed start.
            co_await m_micCapture->stop();
            co_return tl::unexpected(started.error());
        }
        system = std::move(*started);
    }

    TaggedAudioFrameStream output;
    // The pipeline keeps one handle to push into and returns the other to the caller. This and
    // m_isRunning must be set before the pumps begin, since handleFrame() drops frames while the
    // pipeline is not running.
    m_continuation = output;
    m_isRunning = true;
    m_pipelineStartedAt = m_now();
    // Each run has its own token. A loop of an earlier run that wakes late sees its own token
    // cancelled and leaves the new run alone.
    const CancelToken token;
    m_runToken = token;

    // The tasks are not awaited: a QCoro task starts at once and goes on after its Task object is
    // dropped, so pumps and watchdog run side by side on this thread.
    pumpFrames(std::move(*mic), AudioChannel::Rep, token);
    // Without system audio the customer channel is marked as finished straight away, so the end of
    // the microphone stream alone is enough to close the output.
    if (system)
        pumpFrames(std::move(*system), AudioChannel::Customer, token);
    else
        handleStreamEnd(AudioChannel::Customer);
    watchdogLoop(token);
    if (withSystemAudio) co_await activateSupervisor(token);

    logStarted(processIDs);
    co_return output;
}

void AudioPipeline::logStarted(const QList<qint32>& processIDs) const {
    const QString what = processIDs.isEmpty() ? QStringLiteral("mic-only") : formatProcessIDs(processIDs);
    m_logger.info(QStringLiteral("Audio pipeline started (%1)").arg(what));
}

// The flag and the token change before the first suspension, so frames, timers and posted
// callbacks that arrive during the stop are ignored. The route listener and supervisor go before
// the captures, so that neither asks for a restart of a capture being stopped.
QCoro::Task<> AudioPipeline::stopHere() {
    m_isRunning = false;
    if (m_runToken) m_runToken->cancel();
    m_runToken.reset();
    m_lastCustomerFrameAt.reset();
    m_lastNonSilentCustomerAt.reset();
    m_pipelineStartedAt.reset();
    m_customerAudioLostFired = false;
    m_silentZerosFired = false;
    m_lastRepFrameAt.reset();
    m_repAudioLostFired = false;

    if (m_routeListener) {
        m_routeListener->stop();
        m_routeListener.reset();
    }
    // Declared outside the `if`: g++ 12 destroys a condition variable twice across a co_await.
    const auto supervisor = std::exchange(m_supervisor, nullptr);
    // The member was emptied beforehand, so a restart request made during this wait finds no
    // supervisor.
    if (supervisor) co_await supervisor->shutdown();
    {
        QMutexLocker lock(&m_configMutex);
        m_injectedSupervisor.reset();
    }
    co_await m_micCapture->stop();
    co_await m_systemCapture->stop();
    // Already empty if both input streams ended on their own, in which case the output was
    // finished then.
    if (m_continuation) {
        m_continuation->finish();
        m_continuation.reset();
    }
    m_logger.info(QStringLiteral("Audio pipeline stopped."));
}

QCoro::Task<> AudioPipeline::notifyBackendStarvationHere(bool starved) {
    // Only the onset of starvation matters; its end needs no action.
    if (!starved || !m_supervisor) co_return;
    // The local copy keeps the supervisor alive across the wait, during which a stop may clear the
    // member.
    const auto supervisor = m_supervisor;
    co_await supervisor->requestRestart(RestartTrigger::BackendStarvation);
}

// MARK: Frames

QCoro::Task<> AudioPipeline::pumpFrames(AudioFrameStream input, AudioChannel channel, CancelToken token) {
    while (true) {
        auto frame = co_await input.next();
        // Tested before the end of the stream, so that a cancelled pump does not mark its channel
        // as finished in a later run.
        if (token.isCancelled()) co_return;
        if (!frame) break;
        handleFrame(*frame);
    }
    handleStreamEnd(channel);
}

void AudioPipeline::handleFrame(const AudioFrame& frame) {
    if (!m_isRunning) return;
    // Liveness is judged by arrival time, while the outgoing frame keeps the time at which it was
    // captured.
    const QDateTime now = m_now();
    TaggedAudioFrame tagged;
    if (frame.channel == AudioChannel::Rep) {
        m_lastRepFrameAt = now;
        // The first microphone frame after a reported loss announces the recovery and re-arms the
        // watchdog. Customer recovery is announced by the supervisor instead.
        if (m_repAudioLostFired) {
            m_repAudioLostFired = false;
            fire(repAudioRecovered);
        }
        tagged = TaggedAudioFrame{AudioChannel::Rep, ++m_repSequence, frame.capturedAt, m_gate.processRepFrame(frame).pcm};
    } else {
        m_lastCustomerFrameAt = now;
        detectSilentZeros(frame, now);
        // Customer audio informs the gate but goes out unchanged; only the rep's frames are
        // replaced by the gate's result.
        m_gate.feedCustomerFrame(frame);
        tagged = TaggedAudioFrame{AudioChannel::Customer, ++m_customerSequence, frame.capturedAt, frame.pcm};
    }
    if (m_continuation) m_continuation->push(std::move(tagged));
}

void AudioPipeline::handleStreamEnd(AudioChannel channel) {
    m_finishedChannels.insert(channel);
    // The channels form a set, so a repeated end of the same one does not count twice. The output
    // closes once both have ended.
    if (m_finishedChannels.size() < 2) return;
    if (m_continuation) {
        m_continuation->finish();
        m_continuation.reset();
    }
    m_isRunning = false;
}

// MARK: Detectors

QCoro::Task<> AudioPipeline::watchdogLoop(CancelToken token) {
    const SleepFunction sleep = m_seams.watchdogSleep;
    const auto interval = m_seams.watchdogInterval;
    co_await sleep(interval, token);
    while (!token.isCancelled()) {
        co_await sleep(interval, token);
        if (token.isCancelled()) break;
        checkCustomerLiveness();
        checkRepLiveness();
    }
}

void AudioPipeline::checkCustomerLiveness() {
    if (!m_isRunning || !m_systemAudioActive) return;
    // Until a first frame arrives the time counts from the start of the run, so a capture that
    // never delivers is noticed as well.
    const auto reference = m_lastCustomerFrameAt ? m_lastCustomerFrameAt : m_pipelineStartedAt;
    if (!reference) return;
    const double elapsed = secondsBetween(*reference, m_now());
    // Time exactly at the limit does not fire yet. The flag then holds back repeats until a
    // restart completes or the pipeline stops.
    if (elapsed <= kWatchdogLimitSeconds || m_customerAudioLostFired) return;
    m_customerAudioLostFired = true;
    requestSupervisorRestart(RestartTrigger::ArrivalTimeout);
    m_logger.error(
        QStringLiteral("Customer audio watchdog: no frames for %1 s — process tap likely invalid").arg(elapsed, 0, 'f', 1));
    fire(customerAudioLost);
}

// Works like the customer check but asks for no restart, as the supervisor is built over the
// system capture. The next microphone frame clears the flag.
void AudioPipeline::checkRepLiveness() {
    if (!m_isRunning) return;
    const auto reference = m_lastRepFrameAt ? m_lastRepFrameAt : m_pipelineStartedAt;
    if (!reference) return;
    const double elapsed = secondsBetween(*reference, m_now());
    if (elapsed <= kWatchdogLimitSeconds || m_repAudioLostFired) return;
    m_repAudioLostFired = true;
    m_logger.error(QStringLiteral("Rep audio watchdog: no mic frames for %1 s — input device is delivering nothing")
                       .arg(elapsed, 0, 'f', 1));
    fire(repAudioLost);
}

// Finds a capture that still delivers frames but only near-silence. Time is measured from the last
// frame at or above the floor, or from the first quiet frame if there was none. With a last loud
// frame at 10 s and a limit of 5 s, the first quiet frame at 15 s or later fires, once per
// stretch.
void AudioPipeline::detectSilentZeros(const AudioFrame& frame, const QDateTime& now) {
    if (ChannelGate::rms(frame.pcm) >= kSilenceFloor) {
        m_lastNonSilentCustomerAt = now;
        m_silentZerosFired = false;
        return;
    }
    if (!m_lastNonSilentCustomerAt) {
        m_lastNonSilentCustomerAt = now;  // the silent stretch starts here
        return;
    }
    const double elapsed = secondsBetween(*m_lastNonSilentCustomerAt, now);
    if (elapsed < kSilentZerosSeconds || m_silentZerosFired) return;
    m_silentZerosFired = true;
    m_logger.error(QStringLiteral("Silent-zeros detector: customer RMS below floor for %1 s while frames still "
                                  "arriving — requesting restart")
                       .arg(elapsed, 0, 'f', 1));
    fire(customerAudioLost);
    requestSupervisorRestart(RestartTrigger::SilentZeros);
}

void AudioPipeline::requestSupervisorRestart(RestartTrigger trigger) {
    // Runs without a supervisor still report losses through the callbacks, but nothing is
    // restarted.
    if (!m_supervisor) return;
    m_supervisor->requestRestart(trigger);  // runs on; the supervisor coalesces
}

// MARK: Supervision

AudioPipeline::Callback AudioPipeline::restartRequestedObserver() const {
    return [anchor = m_anchor] {
        post(anchor, [](AudioPipeline& pipeline) {
            if (!pipeline.m_isRunning) return;
            pipeline.m_silentZerosFired = false;
            pipeline.m_lastNonSilentCustomerAt = pipeline.m_now();
        });
    };
}

// A completed restart re-arms both customer detectors.
AudioPipeline::Callback AudioPipeline::restartCompletedObserver() const {
    return [anchor = m_anchor] {
        post(anchor, [](AudioPipeline& pipeline) {
            if (!pipeline.m_isRunning) return;
            const QDateTime now = pipeline.m_now();
            pipeline.m_silentZerosFired = false;
            pipeline.m_lastNonSilentCustomerAt = now;
            pipeline.m_customerAudioLostFired = false;
            // Gives the restarted capture the full limit to deliver its first frame; with the old
            // time the next check would fire again.
            pipeline.m_lastCustomerFrameAt = now;
        });
    };
}

AudioPipeline::Callback AudioPipeline::routeChangedCallback() const {
    return [anchor = m_anchor] {
        post(anchor, [](AudioPipeline& pipeline) {
            if (pipeline.m_isRunning) pipeline.requestSupervisorRestart(RestartTrigger::RouteChanged);
        });
    };
}

// Kept out of the coroutine: g++ 12 mishandles temporaries of conditional
// expressions inside coroutine bodies.
std::shared_ptr<CaptureSupervisor> AudioPipeline::makeSupervisor(const CaptureTarget& target) const {
    // A missing factory and one that returns null are treated alike: both lead to the default,
    // here and for the clock.
    std::shared_ptr<AudioProcessResolving> resolver = m_seams.makeResolver ? m_seams.makeResolver() : nullptr;
    if (!resolver) resolver = std::make_shared<NoProcessResolver>();
    std::shared_ptr<SupervisorClock> clock = m_seams.makeSupervisorClock ? m_seams.makeSupervisorClock() : nullptr;
    if (!clock) clock = std::make_shared<RealSupervisorClock>();
    return std::make_shared<CaptureSupervisor>(m_systemCapture, target, std::move(resolver), std::move(clock), m_seams.jitter,
                                               relay(customerAudioLost), relay(customerAudioRecovered),
                                               relay(capturePermanentlyFailed));
}

QCoro::Task<> AudioPipeline::activateSupervisor(CancelToken token) {
    std::shared_ptr<CaptureSupervisor> supervisor;
    std::optional<CaptureTarget> target;
    {
        QMutexLocker lock(&m_configMutex);
        supervisor = m_injectedSupervisor;
        target = m_captureTarget;
    }
    // An injected supervisor takes precedence over one built for the target. With neither, the run
    // goes on unsupervised.
    if (!supervisor && target) supervisor = makeSupervisor(*target);
    // Stored before the first wait, so that a stop arriving during activation can find it and shut
    // it down.
    m_supervisor = supervisor;
    if (!supervisor) co_return;

    co_await supervisor->markRunning();
    // A stop may run during each wait. Going on after it would start a route listener that the
    // finished stop no longer ends.
    if (token.isCancelled()) co_return;
    const Callback requested = restartRequestedObserver();
    const Callback completed = restartCompletedObserver();
    co_await supervisor->setRecoveryObservers(requested, completed);
    if (token.isCancelled() || !m_seams.makeRouteListener) co_return;

    m_routeListener = m_seams.makeRouteListener(kRouteDebounceSeconds);
    if (m_routeListener) m_routeListener->start(routeChangedCallback());
}

}  // namespace tx
