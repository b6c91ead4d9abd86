/*
 * Sends tagged audio frames and periodic heartbeats over a WebSocket sender as JSON text. start()
 * launches two loops on the executor thread, one draining the frame queue and one sleeping between
 * heartbeats, while queue pressure events switch a per-channel pause flag that sendChunk() checks
 * before encoding. Public calls hop to that thread, so the pause flags, timers and tokens need no
 * lock; only the counters are atomic. stop() cancels everything through the tokens, after which
 * start() may be called again.
 */
#include "AudioUplink.h"

#include "Core/IsoDate.h"

#include <chrono>

namespace tx {

QByteArray encodeAudioChunk(const TaggedAudioFrame& frame) {
    // Every value is JSON-safe as it stands (fixed words, a date, Base64, a
    // number), so the object is written directly; the sequence stays unsigned.
    QByteArray json;
    // Reserved up front so that the appends below need not keep regrowing the buffer.
    json.reserve(2300);
    json += R"({"type":"audio.chunk","version":1,"timestamp":")";
    json += formatInternetDate(frame.timestamp, Fraction::With).toLatin1();
    json += R"(","channel":")";
    json += rawValue(frame.channel).toLatin1();
    json += R"(","payload":")";
    json += frame.payload.toBase64();
    json += R"(","sequence":)";
    json += QByteArray::number(static_cast<qulonglong>(frame.sequence));
    json += '}';
    return json;
}

QByteArray encodeHeartbeat(const QDateTime& now) {
    return R"({"type":"client.heartbeat","version":1,"timestamp":")" + formatInternetDate(now, Fraction::With).toLatin1() +
           R"("})";
}

AudioUplink::AudioUplink(WebSocketSendProviding& sender, std::uint64_t heartbeatIntervalNanos, std::uint64_t autoResumeDelayNanos,
                         std::optional<QString> /*dumpDirectory*/, WallClock now, SleepFunction sleep,
                         std::shared_ptr<ExecutorThread> executor)
    : m_executor(executor ? std::move(executor) : std::make_shared<ExecutorThread>("audio-uplink")),
      m_sender(sender),
      m_heartbeatInterval(heartbeatIntervalNanos),
      m_autoResumeDelayNanos(autoResumeDelayNanos),
      m_now(std::move(now)),
      m_sleep(std::move(sleep)) {
    // Queued calls to this object now run on the executor thread. Qt refuses to move an object
    // that has a parent, and none is given here.
    moveToThread(m_executor->thread());
}

AudioUplink::~AudioUplink() {
    // Loops and timers wake on their tokens and end here, before any member goes.
    m_tasks.close(this, [this] { cancelAll(); });
}

// Cancelling only signals the loops and timers. The stored tokens stay in place, and stopHere()
// clears them afterwards.
void AudioUplink::cancelAll() {
    if (m_sendToken) m_sendToken->cancel();
    if (m_heartbeatToken) m_heartbeatToken->cancel();
    for (const CancelToken& timer : std::as_const(m_autoResumeTimers)) timer.cancel();
}

// Queued even when called from the executor thread, so the caller never runs startHere() inside
// its own call.
void AudioUplink::start(AsyncQueue<TaggedAudioFrame> frames) {
    QMetaObject::invokeMethod(
        this, [this, frames] { startHere(frames); }, Qt::QueuedConnection);
}

void AudioUplink::startHere(AsyncQueue<TaggedAudioFrame> frames) {
    if (m_tasks.closing().isCancelled()) return;  // going: a start still queued must not outlive it
    // The token doubles as the running flag. It stays set when the queue ends by itself, so a new
    // start needs stop() first.
    if (m_sendToken) {
        m_log.error(QStringLiteral("Audio uplink already running; second start ignored."));
        return;
    }
    // Counters are reset here and not on stop, so a finished run's totals stay readable until the
    // next start.
    m_droppedFrameCount = 0;
    m_pausedDropCount = 0;
    m_suppressedHighCount = 0;
    m_autoResumeFiredCount = 0;
    m_lastDropReportAt.reset();
    m_dropsSinceReport = 0;
    m_frames = frames;
    CancelToken sendToken;
    // The member and the loop hold the same token, which lets cancelAll() reach the running loop.
    m_sendToken = sendToken;
    m_tasks.start(sendLoop(frames, sendToken));
    CancelToken heartbeatToken;
    m_heartbeatToken = heartbeatToken;
    m_tasks.start(heartbeatLoop(heartbeatToken));
    m_log.info(QStringLiteral("Audio uplink started."));
}

QCoro::Task<> AudioUplink::sendLoop(AsyncQueue<TaggedAudioFrame> frames, CancelToken token) {
    for (;;) {
        std::optional<TaggedAudioFrame> frame = co_await frames.next(token);
        // An empty result means the queue has finished or the wait was cancelled.
        if (!frame || token.isCancelled()) co_return;
        auto sending = sendChunk(std::move(*frame), token);
        // Each send is awaited before the next frame is taken, so frames leave in queue order and
        // a slow send holds the rest in the queue.
        co_await sending;
        if (token.isCancelled()) co_return;
    }
}

QCoro::Task<> AudioUplink::sendChunk(TaggedAudioFrame frame, CancelToken token) {
    const QString channel = rawValue(frame.channel);
    // value() gives false for a channel that has had no pressure report, without inserting an
    // entry. A paused frame raises both counters but is not logged as a failure.
    if (m_paused.value(channel)) {
        ++m_pausedDropCount;
        ++m_droppedFrameCount;
        co_return;
    }
    // A stop or the uplink's end leaves the send to finish alone.
    auto sending = awaitUnlessCancelled(m_sender.send(encodeAudioChunk(frame)), token);
    const auto sent = co_await sending;
    // The outer result is empty when the token ended the wait, which is not counted as a drop; the
    // inner one carries the send's own error.
    if (!sent) co_return;
    if (!*sent) {
        ++m_droppedFrameCount;
        reportDroppedFrame(channel, frame.sequence, describe(sent->error()));
    }
}

void AudioUplink::reportDroppedFrame(const QString& channel, std::uint64_t sequence, const QString& reason) {
    const QDateTime now = m_now();
    // If a report is logged at 0 s, failures at 1 s and 3 s are only counted, and one at 5 s is
    // logged with "2 more dropped".
    if (m_lastDropReportAt && m_lastDropReportAt->msecsTo(now) < 5000) {
        ++m_dropsSinceReport;
        return;
    }
    const QString since =
        m_dropsSinceReport > 0 ? QStringLiteral(" (%1 more dropped since the last report)").arg(m_dropsSinceReport) : QString();
    m_log.error(
        QStringLiteral("Dropped %1 frame seq=%2: %3%4").arg(Log::priv(channel), QString::number(sequence), reason, since));
    m_lastDropReportAt = now;
    m_dropsSinceReport = 0;
}

QCoro::Task<> AudioUplink::heartbeatLoop(CancelToken token) {
    const auto interval = std::chrono::nanoseconds(static_cast<std::int64_t>(m_heartbeatInterval));
    for (;;) {
        if (token.isCancelled()) co_return;
        // The sleep comes first, so the first heartbeat goes out one full interval after the
        // start.
        const bool slept = co_await m_sleep(interval, token);
        if (!slept || token.isCancelled()) co_return;
        auto sending = awaitUnlessCancelled(m_sender.send(encodeHeartbeat(m_now())), token);
        const auto sent = co_await sending;
        if (!sent) co_return;
        // A failed heartbeat is only logged; the loop carries on and tries again after the next
        // interval.
        if (!*sent) m_log.error(QStringLiteral("Failed to send heartbeat: %1").arg(describe(sent->error())));
    }
}

QCoro::Task<> AudioUplink::consume(WSInboundEvent event) {
    if (const auto* pressure = std::get_if<AudioQueuePressure>(&event)) co_await applyQueuePressure(*pressure);
}

QCoro::Task<> AudioUplink::applyQueuePressure(AudioQueuePressure pressure) {
    // The event is captured by value because the lambda may run after the caller's copy is gone.
    return invokeOn(this, [this, pressure] { applyHere(pressure); });
}

void AudioUplink::applyHere(const AudioQueuePressure& pressure) {
    const QString& channel = pressure.channel;
    const QString shownChannel = Log::outside(channel);  // the server's text
    if (pressure.level == QLatin1StringView("high")) {
        m_paused[channel] = true;
        // Repeated "high" reports cannot prolong a pause: with a 5000 ms delay, reports at 0 s and
        // 3 s still resume at 5 s.
        if (m_autoResumeTimers.contains(channel)) {
            // The armed timer keeps its first expiry.
            ++m_suppressedHighCount;
            m_log.debug(QStringLiteral("Backpressure HIGH on channel=%1 — already paused; timer not reset (suppressed=%2).")
                            .arg(shownChannel, QString::number(m_suppressedHighCount.load())));
            return;
        }
        CancelToken timer;
        m_autoResumeTimers.insert(channel, timer);
        m_tasks.start(autoResumeTimer(channel, timer));
        m_log.info(QStringLiteral("Backpressure HIGH on channel=%1 — pausing sendChunk and arming %2 ms auto-resume timer.")
                       .arg(shownChannel, QString::number(m_autoResumeDelayNanos / 1'000'000)));
    } else if (pressure.level == QLatin1StringView("ok")) {
        m_paused[channel] = false;
        if (auto it = m_autoResumeTimers.find(channel); it != m_autoResumeTimers.end()) {
            // Cancelled before it is erased, so the sleeping timer cannot end a later pause on
            // this channel. Erasing it lets the next "high" arm a new one.
            it->cancel();
            m_autoResumeTimers.erase(it);
        }
        m_log.info(QStringLiteral("Backpressure OK on channel=%1 — resuming sendChunk.").arg(shownChannel));
    } else {
        m_log.error(QStringLiteral("Unknown audio.queue_pressure level=%1 on channel=%2 — ignoring.")
                        .arg(Log::outside(pressure.level), shownChannel));
    }
}

QCoro::Task<> AudioUplink::autoResumeTimer(QString channel, CancelToken token) {
    const auto delay = std::chrono::nanoseconds(static_cast<std::int64_t>(m_autoResumeDelayNanos));
    const bool expired = co_await m_sleep(delay, token);
    // The token is checked as well because it may be cancelled after the sleep has expired but
    // before this coroutine resumes.
    if (expired && !token.isCancelled()) autoResume(channel);
}

void AudioUplink::autoResume(const QString& channel) {
    // Looks only at the channel's pause flag, not at which timer is stored for it.
    if (!m_paused.value(channel)) return;
    m_paused[channel] = false;
    // Without this removal the next "high" would find a spent timer, arm none and leave the
    // channel paused until an "ok".
    m_autoResumeTimers.remove(channel);
    ++m_autoResumeFiredCount;
    m_log.info(QStringLiteral("Backpressure auto-resume on channel=%1 — no `ok` arrived within timeout (auto-resumes=%2).")
                   .arg(Log::outside(channel), QString::number(m_autoResumeFiredCount.load())));
}

QCoro::Task<> AudioUplink::stop() {
    return invokeOn(this, [this] { stopHere(); });
}

void AudioUplink::stopHere() {
    // Must come before the resets and the clear below, since it reaches the loops and timers
    // through those members.
    cancelAll();
    m_sendToken.reset();
    m_heartbeatToken.reset();
    // Ending the stream from the reading side wakes the send loop.
    if (m_frames) m_frames->finish();
    m_frames.reset();
    m_autoResumeTimers.clear();
    // Pauses do not carry over: the next run begins with every channel open.
    m_paused.clear();
    m_log.info(QStringLiteral("Audio uplink stopped. dropped=%1 (paused-drops=%2, HIGH-suppressed=%3, auto-resumes=%4).")
                   .arg(m_droppedFrameCount.load())
                   .arg(m_pausedDropCount.load())
                   .arg(m_suppressedHighCount.load())
                   .arg(m_autoResumeFiredCount.load()));
}

}  // namespace tx
