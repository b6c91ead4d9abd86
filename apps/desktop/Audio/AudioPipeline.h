#pragma once

#include "Audio/AudioFrame.h"
#include "Audio/AudioProcessResolving.h"
#include "Audio/CaptureSupervisor.h"
#include "Audio/ChannelGate.h"
#include "Audio/MicCaptureProviding.h"
#include "Audio/OutputRouteListening.h"
#include "Audio/SupervisorClock.h"
#include "Audio/SystemAudioCaptureProviding.h"
#include "Core/AsyncQueue.h"
#include "Core/Cancellation.h"
#include "Core/Clocks.h"
#include "Core/Logging.h"
#include "Core/SerialExecutor.h"

#include <QMutex>
#include <QObject>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <set>

namespace tx {

using TaggedAudioFrameStream = AsyncQueue<TaggedAudioFrame>;

// What a pipeline builds for a supervised run, and its watchdog cadence.
struct AudioPipelineSeams {
    using RouteListenerFactory = std::function<std::unique_ptr<OutputRouteListening>(double debounceIntervalSeconds)>;

    RouteListenerFactory makeRouteListener;                                 // none: supervised runs have no route listener
    std::function<std::shared_ptr<AudioProcessResolving>()> makeResolver;   // none: the target's original PIDs
    std::function<std::shared_ptr<SupervisorClock>()> makeSupervisorClock;  // none: RealSupervisorClock
    CaptureSupervisor::Jitter jitter;                                       // none: uniform
    std::chrono::nanoseconds watchdogInterval = std::chrono::seconds(5);
    SleepFunction watchdogSleep = systemSleep();

    // The sound server's route listener and process resolver.
    static AudioPipelineSeams live();
};

// The audio of one run: microphone ("rep") and, with process IDs, the call
// application ("customer"), merged into one unbounded stream of tagged frames
// with per-channel sequence numbers; rep frames are silenced while the
// customer speaks; both channels are watched for loss and the customer
// channel for digital silence; with a capture target the call-application
// capture runs under a CaptureSupervisor.
//
// Lives on its own thread: every operation and every frame is handled there,
// one at a time; callers are resumed on their own thread. The five callbacks
// run on that thread, only while the pipeline is running, and must be safe to
// call from any thread. Destroy the pipeline from another thread, after stop().
class AudioPipeline : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void()>;
    using StartResult = tl::expected<TaggedAudioFrameStream, AudioCaptureError>;

    static constexpr double kWatchdogLimitSeconds = 5.0;
    static constexpr double kSilentZerosSeconds = 8.0;
    static constexpr float kSilenceFloor = 0.0005f;
    static constexpr double kRouteDebounceSeconds = 0.3;

    AudioPipeline(std::shared_ptr<MicCaptureProviding> micCapture, std::shared_ptr<SystemAudioCaptureProviding> systemCapture,
                  bool channelGatePassthrough, WallClock now = systemWallClock(),
                  AudioPipelineSeams seams = AudioPipelineSeams::live());
    ~AudioPipeline() override;

    bool isRunning() const { return m_isRunning.load(); }

    // Setters are thread-safe; the capture target and supervisor must be set before start().
    void setCustomerAudioLostCallback(Callback callback);
    void setCustomerAudioRecoveredCallback(Callback callback);
    void setCapturePermanentlyFailedCallback(Callback callback);
    void setRepAudioLostCallback(Callback callback);
    void setRepAudioRecoveredCallback(Callback callback);
    void setSupervisor(std::shared_ptr<CaptureSupervisor> supervisor);
    void setCaptureTarget(CaptureTarget target);

    // Absent or empty process list: microphone only.
    QCoro::Task<StartResult> start(std::optional<QList<qint32>> targetProcesses);
    // Harmless when never started or already stopped.
    QCoro::Task<> stop();
    // With `starved` and a supervisor: awaits its restart (backendStarvation).
    QCoro::Task<> notifyBackendStarvation(bool starved);

private:
    enum Slot { customerAudioLost, customerAudioRecovered, capturePermanentlyFailed, repAudioLost, repAudioRecovered };
    // Lets other threads post to the pipeline only while it exists.
    struct Anchor {
        QMutex mutex;
        AudioPipeline* pipeline = nullptr;
    };
    static void post(const std::shared_ptr<Anchor>& anchor, std::function<void(AudioPipeline&)> work);

    QCoro::Task<StartResult> startHere(std::optional<QList<qint32>> targetProcesses);
    QCoro::Task<> stopHere();
    QCoro::Task<> notifyBackendStarvationHere(bool starved);
    QCoro::Task<> pumpFrames(AudioFrameStream input, AudioChannel channel, CancelToken token);
    QCoro::Task<> watchdogLoop(CancelToken token);
    QCoro::Task<> activateSupervisor(CancelToken token);
    std::shared_ptr<CaptureSupervisor> makeSupervisor(const CaptureTarget& target) const;
    Callback restartRequestedObserver() const;
    Callback restartCompletedObserver() const;
    Callback routeChangedCallback() const;
    void logStarted(const QList<qint32>& processIDs) const;
    void handleFrame(const AudioFrame& frame);
    void handleStreamEnd(AudioChannel channel);
    void checkCustomerLiveness();
    void checkRepLiveness();
    void detectSilentZeros(const AudioFrame& frame, const QDateTime& now);
    void requestSupervisorRestart(RestartTrigger trigger);
    void fire(Slot slot);
    void setCallback(Slot slot, Callback callback);
    Callback relay(Slot slot) const;

    Logger m_logger{"audio-pipeline"};
    std::shared_ptr<MicCaptureProviding> m_micCapture;
    std::shared_ptr<SystemAudioCaptureProviding> m_systemCapture;
    const WallClock m_now;
    const AudioPipelineSeams m_seams;
    std::shared_ptr<Anchor> m_anchor;

    // Executor state.
    ChannelGate m_gate;
    std::uint64_t m_repSequence = 0;
    std::uint64_t m_customerSequence = 0;
    std::optional<TaggedAudioFrameStream> m_continuation;
    std::optional<CancelToken> m_runToken;  // cancels the frame, watchdog and activation tasks
    std::set<AudioChannel> m_finishedChannels;
    std::optional<QDateTime> m_lastCustomerFrameAt;
    std::optional<QDateTime> m_lastNonSilentCustomerAt;
    std::optional<QDateTime> m_pipelineStartedAt;
    bool m_customerAudioLostFired = false;
    bool m_silentZerosFired = false;
    std::optional<QDateTime> m_lastRepFrameAt;
    bool m_repAudioLostFired = false;
    bool m_systemAudioActive = false;
    std::atomic<bool> m_isRunning{false};
    std::shared_ptr<CaptureSupervisor> m_supervisor;
    std::unique_ptr<OutputRouteListening> m_routeListener;

    // Set from any thread.
    mutable QMutex m_configMutex;
    std::array<Callback, 5> m_callbacks;
    std::shared_ptr<CaptureSupervisor> m_injectedSupervisor;
    std::optional<CaptureTarget> m_captureTarget;

    std::unique_ptr<ExecutorThread> m_executor;
};

}  // namespace tx
