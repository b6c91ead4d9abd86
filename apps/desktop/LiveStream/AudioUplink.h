#pragma once

#include "Audio/AudioFrame.h"
#include "Core/AsyncQueue.h"
#include "Core/Cancellation.h"
#include "Core/Clocks.h"
#include "Core/Logging.h"
#include "Core/SerialExecutor.h"
#include "Core/TaskScope.h"
#include "LiveStream/EventRouter.h"
#include "LiveStream/WebSocketClient.h"

#include <QHash>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace tx {

// One "audio.chunk" text frame: compact JSON, capture time with milliseconds.
QByteArray encodeAudioChunk(const TaggedAudioFrame& frame);
// One "client.heartbeat" text frame stamped `now`.
QByteArray encodeHeartbeat(const QDateTime& now);

// Carries one call's audio to the backend: every frame as "audio.chunk", a
// "client.heartbeat" every interval, and a channel's frames dropped while the
// backend reports queue pressure on it (until "ok" or the auto-resume delay).
// Its work runs on its executor thread (its own unless the composer passes
// one to share); counters may be read from any thread.
class AudioUplink final : public QObject, public EventConsuming {
    Q_OBJECT
public:
    // The sender must outlive the uplink; a send still running when the
    // uplink stops or goes ends without it. The dump directory is accepted
    // and ignored.
    AudioUplink(WebSocketSendProviding& sender, std::uint64_t heartbeatIntervalNanos, std::uint64_t autoResumeDelayNanos,
                std::optional<QString> dumpDirectory, WallClock now = systemWallClock(), SleepFunction sleep = systemSleep(),
                std::shared_ptr<ExecutorThread> executor = {});
    ~AudioUplink() override;

    qint64 droppedFrameCount() const { return m_droppedFrameCount; }
    qint64 pausedDropCount() const { return m_pausedDropCount; }
    qint64 suppressedHighCount() const { return m_suppressedHighCount; }
    qint64 autoResumeFiredCount() const { return m_autoResumeFiredCount; }

    // Returns at once; the uplink must not be running.
    void start(AsyncQueue<TaggedAudioFrame> frames);
    // Cancels the loops and timers (without waiting for them) and logs the counters.
    QCoro::Task<> stop();
    // Only "audio.queue_pressure" matters here; returns once it is applied.
    QCoro::Task<> consume(WSInboundEvent event) override;
    QCoro::Task<> applyQueuePressure(AudioQueuePressure pressure);

private:
    void startHere(AsyncQueue<TaggedAudioFrame> frames);
    void applyHere(const AudioQueuePressure& pressure);
    void stopHere();
    void cancelAll();
    QCoro::Task<> sendLoop(AsyncQueue<TaggedAudioFrame> frames, CancelToken token);
    QCoro::Task<> heartbeatLoop(CancelToken token);
    QCoro::Task<> autoResumeTimer(QString channel, CancelToken token);
    QCoro::Task<> sendChunk(TaggedAudioFrame frame, CancelToken token);
    void autoResume(const QString& channel);
    // Once a stream has ended for good every frame fails: report the first
    // failure, then at most one line every 5 s with the count since.
    void reportDroppedFrame(const QString& channel, std::uint64_t sequence, const QString& reason);

    std::shared_ptr<ExecutorThread> m_executor;
    TaskScope m_tasks;  // the send and heartbeat loops, the auto-resume timers
    Logger m_log{"audio-uplink"};
    WebSocketSendProviding& m_sender;
    std::uint64_t m_heartbeatInterval;
    std::uint64_t m_autoResumeDelayNanos;
    WallClock m_now;
    SleepFunction m_sleep;

    std::optional<AsyncQueue<TaggedAudioFrame>> m_frames;
    std::optional<CancelToken> m_sendToken;
    std::optional<CancelToken> m_heartbeatToken;
    QHash<QString, bool> m_paused;
    QHash<QString, CancelToken> m_autoResumeTimers;
    std::optional<QDateTime> m_lastDropReportAt;
    qint64 m_dropsSinceReport = 0;

    std::atomic<qint64> m_droppedFrameCount{0};
    std::atomic<qint64> m_pausedDropCount{0};
    std::atomic<qint64> m_suppressedHighCount{0};
    std::atomic<qint64> m_autoResumeFiredCount{0};
};

}  // namespace tx
