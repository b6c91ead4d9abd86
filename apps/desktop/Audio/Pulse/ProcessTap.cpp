/*
 * Records what chosen processes play, one monitor stream per sink input, and sums it into mono
 * float blocks for the output callback. Starting registers for sink-input events, lists the inputs
 * that already exist and arms a timer; new or changed inputs and listed ones end in onSinkInput(),
 * which filters by process and attaches a stream. The record callbacks fill a fifo per input, and
 * mix(), called from them or from the timer, drains the fifos. m_framesEmitted against the time
 * since m_startedAt tells how far the output is behind or ahead of the clock.
 */
#include "Audio/Pulse/ProcessTap.h"

#include <pulse/rtclock.h>

#include <algorithm>

namespace tx {

namespace {

constexpr std::chrono::milliseconds kPrime{30};     // a fragment and 10 ms of jitter
constexpr std::chrono::milliseconds kStanding{40};  // more never left over for a window: latency to drop
constexpr std::chrono::milliseconds kWindow{1000};
constexpr std::chrono::milliseconds kMaxBuffered{300};
constexpr std::chrono::milliseconds kMaxCatchUp{1000};
constexpr std::chrono::milliseconds kLead{100};  // how far a burst after a stall may run ahead of the clock

pa_usec_t usec(std::chrono::milliseconds duration) { return static_cast<pa_usec_t>(duration.count()) * PA_USEC_PER_MSEC; }

std::size_t framesFor(std::chrono::milliseconds duration, std::uint32_t rate) {
    return static_cast<std::size_t>(duration.count()) * rate / 1000;
}

}  // namespace

// The format has one float channel, so a frame, a sample and a fifo element are the same count
// throughout. At 48000 Hz the thresholds are 1440 frames to prime, 1920 standing, 14400 buffered
// and 4800 of lead.
ProcessTap::ProcessTap(const QSet<qint32>& processIDs, std::uint32_t sampleRate, Output output,
                       std::shared_ptr<IOProcDiagnostics> diagnostics)
    : m_processIDs(processIDs),
      m_format{PA_SAMPLE_FLOAT32NE, sampleRate, 1},
      m_output(std::move(output)),
      m_diagnostics(std::move(diagnostics)),
      m_primeFrames(framesFor(kPrime, sampleRate)),
      m_standingFrames(framesFor(kStanding, sampleRate)),
      m_maxBufferedFrames(framesFor(kMaxBuffered, sampleRate)),
      m_minimumMixFrames(framesFor(kCaptureBlock, sampleRate)),
      m_leadFrames(framesFor(kLead, sampleRate)) {}

std::unique_ptr<ProcessTap> ProcessTap::create(const QSet<qint32>& processIDs, std::uint32_t sampleRate, Output output,
                                               std::shared_ptr<IOProcDiagnostics> diagnostics, int* error) {
    std::unique_ptr<ProcessTap> tap(new ProcessTap(processIDs, sampleRate, std::move(output), std::move(diagnostics)));
    // Declared after `tap`, so a failed start releases the lock before the tap's destructor takes
    // it again.
    PaConnection::Lock lock(tap->m_connection);
    pa_context* context = tap->m_connection.contextLocked();
    if (!context || !tap->startLocked(context)) {
        if (error) *error = context ? pa_context_errno(context) : PA_ERR_CONNECTIONREFUSED;
        return nullptr;
    }
    return tap;
}

bool ProcessTap::startLocked(pa_context* context) {
    m_context = pa_context_ref(context);  // stays valid (if dead) when the connection replaces it
    // Registered before the listing is requested, so an input that appears in between is not
    // missed; one reported both ways is dropped as a duplicate by onSinkInput().
    m_handlerID = m_connection.addEventHandler(
        PA_SUBSCRIPTION_MASK_SINK_INPUT,
        [this](pa_subscription_event_type_t type, std::uint32_t index) { onSinkInputEvent(type, index); });
    pa_operation* listing = pa_context_get_sink_input_info_list(
        context,
        [](pa_context*, const pa_sink_input_info* info, int eol, void* self) {
            if (info && eol == 0) static_cast<ProcessTap*>(self)->onSinkInput(*info);
        },
        this);
    if (!listing) return false;
    track(listing);
    m_startedAt = pa_rtclock_now();
    m_windowStartedAt = m_startedAt;
    m_timer = pa_context_rttime_new(
        context, m_startedAt + usec(kFragment),
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) { static_cast<ProcessTap*>(self)->mix(true); },
        this);
    return m_timer != nullptr;
}

ProcessTap::~ProcessTap() {
    PaConnection::Lock lock(m_connection);
    if (m_handlerID) m_connection.removeEventHandler(m_handlerID);
    for (pa_operation* operation : m_operations) {
        // Pending callbacks hold a raw pointer to this tap; a cancelled operation no longer calls
        // back.
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
    if (m_timer) m_connection.api()->time_free(m_timer);
    m_members.clear();  // each stream disconnects under the lock
    if (m_context) pa_context_unref(m_context);
}

// Takes over the caller's reference and first releases the operations that have ended, so the list
// does not grow with each event. Null, from a request that could not be made, is accepted.
void ProcessTap::track(pa_operation* operation) {
    std::erase_if(m_operations, [](pa_operation* done) {
        if (pa_operation_get_state(done) == PA_OPERATION_RUNNING) return false;
        pa_operation_unref(done);
        return true;
    });
    if (operation) m_operations.push_back(operation);
}

void ProcessTap::onSinkInputEvent(pa_subscription_event_type_t type, std::uint32_t index) {
    if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE) {
        m_members.erase(index);
        return;
    }
    querySinkInput(index);  // new, or changed (a move to another sink)
}

void ProcessTap::querySinkInput(std::uint32_t index) {
    if (!m_context || pa_context_get_state(m_context) != PA_CONTEXT_READY) return;
    track(pa_context_get_sink_input_info(
        m_context, index,
        [](pa_context*, const pa_sink_input_info* info, int eol, void* self) {
            if (info && eol == 0) static_cast<ProcessTap*>(self)->onSinkInput(*info);
        },
        this));
}

void ProcessTap::onSinkInput(const pa_sink_input_info& info) {
    const auto pid = PaConnection::processID(info.proplist);
    if (!pid || !m_processIDs.contains(*pid)) return;
    const auto found = m_members.find(info.index);
    // Change events also come for things like volume; a live stream on the same sink is kept,
    // while a failed one or a different sink means attaching anew.
    if (found != m_members.end() && !found->second.failed && found->second.sink == info.sink) return;
    attach(info.index, info.sink);
}

void ProcessTap::attach(std::uint32_t sinkInput, std::uint32_t sink) {
    m_members.erase(sinkInput);  // a stream killed by a move is replaced
    PaRecordStream::Options options;
    options.name = QStringLiteral("TalvoranexSystemTap");
    options.sampleSpec = m_format;
    options.fragment = kFragment;
    options.monitorSinkInput = sinkInput;
    options.dontMove = true;
    Member& member = m_members[sinkInput];
    member.sink = sink;
    member.fifo.reserve(m_maxBufferedFrames + framesFor(kFragment, m_format.rate) * 2);
    member.stream = PaRecordStream::createLocked(
        m_connection, m_context, options,
        [this, sinkInput](const void* data, std::size_t bytes) {
            const auto found = m_members.find(sinkInput);
            if (found == m_members.end()) return;
            std::vector<float>& fifo = found->second.fifo;
            const std::size_t frames = bytes / sizeof(float);
            if (data) {
                const auto* samples = static_cast<const float*>(data);
                fifo.insert(fifo.end(), samples, samples + frames);
            } else {
                // No data but a length is a gap in the recording; zeros of that length keep later
                // samples in their place.
                fifo.insert(fifo.end(), frames, 0.0f);
            }
            // Buffers of a few samples are only collected: the packer converts
            // a block at a time.
            if (readyFrames(pa_rtclock_now()) >= m_minimumMixFrames) mix(false);
        },
        [this, sinkInput](pa_stream_state_t state) {
            if (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED) return;
            const auto found = m_members.find(sinkInput);
            if (found == m_members.end()) return;
            // Killed when its sink input moves: ask where it went (the stream
            // itself is released by the next mix, outside its own callback).
            found->second.failed = true;
            querySinkInput(sinkInput);
        },
        nullptr);
    // With the entry gone, the next change event for this input tries again.
    if (!member.stream) m_members.erase(sinkInput);
}

// Counts from the start instead of adding up steps, so rounding does not accumulate: 20 ms at
// 48000 Hz is 20000 * 48000 / 1000000 = 960 frames.
std::uint64_t ProcessTap::clockFrames(pa_usec_t now) const {
    return static_cast<std::uint64_t>((now - m_startedAt) * m_format.rate / PA_USEC_PER_SEC);
}

std::uint64_t ProcessTap::dueFrames(pa_usec_t now) const {
    const std::uint64_t due = clockFrames(now);
    return due > m_framesEmitted ? due - m_framesEmitted : 0;
}

// The largest block that needs no padding: the shortest fifo among live members that are primed or
// about to be, cut to the lead. Fifos of 960 and 1440 frames give 960; if the clock stands at
// 48000 and 52000 are out, 48000 + 4800 - 52000 leaves 800. A member still filling up does not
// hold the others back, but a primed one with an empty fifo makes the result 0.
std::uint64_t ProcessTap::readyFrames(pa_usec_t now) const {
    std::size_t ready = SIZE_MAX;
    for (const auto& [sinkInput, member] : m_members)
        if (!member.failed && (member.primed || member.fifo.size() >= m_primeFrames)) ready = std::min(ready, member.fifo.size());
    if (ready == SIZE_MAX) return 0;
    const std::uint64_t allowed = clockFrames(now) + m_leadFrames;
    return std::min<std::uint64_t>(ready, allowed > m_framesEmitted ? allowed - m_framesEmitted : 0);
}

void ProcessTap::mix(bool onTimer) {
    const pa_usec_t now = pa_rtclock_now();
    std::uint64_t frames = std::max(readyFrames(now), onTimer ? dueFrames(now) : 0);
    const std::uint64_t catchUpLimit = framesFor(kMaxCatchUp, m_format.rate);
    if (frames > catchUpLimit) {  // after a long stall, keep the clock but not the backlog
        // With 60000 frames wanted at 48000 Hz, 12000 are counted as emitted without being
        // delivered and 48000 go out, so the total still agrees with the clock.
        m_framesEmitted += frames - catchUpLimit;
        frames = catchUpLimit;
    }
    const bool windowEnded = now - m_windowStartedAt >= usec(kWindow);
    if (windowEnded) m_windowStartedAt = now;
    m_mix.assign(frames, 0.0f);
    for (auto it = m_members.begin(); it != m_members.end();) {
        Member& member = it->second;
        // A failed member lasts for two mixes: the first releases its stream and, if primed, still
        // mixes what it had left; the next erases it.
        if (member.failed && !member.stream) {
            it = m_members.erase(it);
            continue;
        }
        if (member.failed) member.stream.reset();
        std::vector<float>& fifo = member.fifo;
        if (!member.primed && fifo.size() >= m_primeFrames) member.primed = true;
        if (member.primed) {
            const std::size_t taken = std::min<std::size_t>(fifo.size(), frames);
            for (std::size_t i = 0; i < taken; ++i) m_mix[i] += fifo[i];
            fifo.erase(fifo.begin(), fifo.begin() + static_cast<std::ptrdiff_t>(taken));
            if (taken < frames) member.primed = false;  // ran dry: buffer up again
            member.lowestLevel = std::min(member.lowestLevel, fifo.size());
        }
        std::size_t excess = fifo.size() > m_maxBufferedFrames ? fifo.size() - m_maxBufferedFrames : 0;
        if (windowEnded) {
            // The lowest level of a window is audio that was never needed. At 48000 Hz a low of
            // 2400 frames exceeds 1920, so 2400 - 1440 = 960 are dropped. SIZE_MAX means the
            // member was not mixed in this window, so there is nothing to judge.
            if (member.lowestLevel != SIZE_MAX && member.lowestLevel > m_standingFrames)
                excess = std::max(excess, member.lowestLevel - m_primeFrames);
            member.lowestLevel = SIZE_MAX;
        }
        fifo.erase(fifo.begin(), fifo.begin() + static_cast<std::ptrdiff_t>(std::min(excess, fifo.size())));
        ++it;
    }
    m_framesEmitted += frames;
    m_diagnostics->invocations.fetch_add(1, std::memory_order_relaxed);
    if (frames > 0) {
        m_diagnostics->buffersDelivered.fetch_add(1, std::memory_order_relaxed);
        m_output(m_mix.data(), static_cast<std::uint32_t>(frames));
    }
    scheduleFallback();
}

// Moves the one timer event to 40 ms from now. Every mix ends here, so buffer-driven mixes keep
// postponing it and a timer-driven one arms it again; once the context is no longer ready it is
// not re-armed.
void ProcessTap::scheduleFallback() {
    if (!m_context || !m_timer || pa_context_get_state(m_context) != PA_CONTEXT_READY) return;
    pa_context_rttime_restart(m_context, m_timer, pa_rtclock_now() + 2 * usec(kFragment));
}

}  // namespace tx
