#pragma once

#include "Audio/Pulse/PaRecordStream.h"

#include <QList>
#include <QSet>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tx {

// Counters of the tap's mixing callback, shared with the capture service.
struct IOProcDiagnostics {
    std::atomic<std::uint64_t> invocations{0};
    std::atomic<std::uint64_t> buffersDelivered{0};
};

// The audio that a set of processes plays, mixed down to mono: one monitor
// record stream per sink input of those processes (also those that appear
// later; a moved sink input is followed to its new sink), summed on a steady
// clock. While the tap exists it delivers audio continuously, silence as
// zeros, so that a quiet application is heard as silence, not as lost.
//
// Mixing runs when a buffer arrives and every stream that is playing holds
// at least a block, and passes on all they hold, so a buffer leaves as soon
// as it came; a burst after a stall (a busy server) may run up to 100 ms
// ahead of the clock, which the clock then makes up. A timer mixes what the
// clock says is due only when there was no mix for two fragments, filling
// what a stream lacks with silence. So the mainloop wakes no more than the
// streams make it and the packer never gets a few samples. A standing
// excess beyond that (an initial burst, clock drift) is dropped.
// Everything but create and the destructor runs on the mainloop thread.
class ProcessTap {
public:
    // `frames` mono float frames at the tap's rate; mainloop thread, must not block.
    using Output = std::function<void(const float* samples, std::uint32_t frames)>;

    static constexpr std::chrono::milliseconds kFragment{20};

    // Nothing (and `error` set to the server's error code) when the server
    // cannot be reached.
    static std::unique_ptr<ProcessTap> create(const QSet<qint32>& processIDs, std::uint32_t sampleRate, Output output,
                                              std::shared_ptr<IOProcDiagnostics> diagnostics, int* error);
    ~ProcessTap();
    ProcessTap(const ProcessTap&) = delete;
    ProcessTap& operator=(const ProcessTap&) = delete;

private:
    struct Member {
        std::uint32_t sink = PA_INVALID_INDEX;
        std::unique_ptr<PaRecordStream> stream;
        std::vector<float> fifo;  // recorded, not yet mixed
        bool primed = false;      // enough buffered to ride out delivery jitter
        bool failed = false;
        std::size_t lowestLevel = SIZE_MAX;  // least left after a mix in this window
    };

    ProcessTap(const QSet<qint32>& processIDs, std::uint32_t sampleRate, Output output,
               std::shared_ptr<IOProcDiagnostics> diagnostics);
    bool startLocked(pa_context* context);
    void track(pa_operation* operation);
    void onSinkInputEvent(pa_subscription_event_type_t type, std::uint32_t index);
    void querySinkInput(std::uint32_t index);
    void onSinkInput(const pa_sink_input_info& info);
    void attach(std::uint32_t sinkInput, std::uint32_t sink);
    std::uint64_t clockFrames(pa_usec_t now) const;  // what the steady clock has counted since the start
    std::uint64_t dueFrames(pa_usec_t now) const;    // what the steady clock says is due
    std::uint64_t readyFrames(pa_usec_t now) const;  // what every playing stream holds, within the lead
    void mix(bool onTimer);                          // emits what is ready, and on the timer at least what is due
    void scheduleFallback();

    PaConnection& m_connection = PaConnection::shared();
    const QSet<qint32> m_processIDs;
    const pa_sample_spec m_format;
    const Output m_output;
    const std::shared_ptr<IOProcDiagnostics> m_diagnostics;
    const std::size_t m_primeFrames;
    const std::size_t m_standingFrames;
    const std::size_t m_maxBufferedFrames;
    const std::size_t m_minimumMixFrames;
    const std::size_t m_leadFrames;

    int m_handlerID = 0;
    pa_context* m_context = nullptr;
    pa_time_event* m_timer = nullptr;
    std::vector<pa_operation*> m_operations;
    std::map<std::uint32_t, Member> m_members;  // by sink-input index
    pa_usec_t m_startedAt = 0;
    pa_usec_t m_windowStartedAt = 0;
    std::uint64_t m_framesEmitted = 0;
    std::vector<float> m_mix;
};

}  // namespace tx
