#pragma once

#include "Audio/AudioFrame.h"
#include "Core/AsyncQueue.h"
#include "Core/Clocks.h"
#include "Core/Logging.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct SpeexResamplerState_;

namespace tx {

enum class SampleFormat { Int16, Int32, Float32 };

// Layout of the buffers a capture source delivers: interleaved samples in
// native byte order.
struct PcmFormat {
    double sampleRate = 0;
    int channelCount = 0;
    SampleFormat sampleFormat = SampleFormat::Float32;

    int bytesPerSample() const;
    int bytesPerFrame() const { return bytesPerSample() * channelCount; }
    bool operator==(const PcmFormat&) const = default;
};

// Turns source buffers of any rate, sample format and channel count into
// 50 ms frames of 16 kHz mono s16le, stamped with their capture time, and
// pushes them into the capture's frame stream.
//
// consume() is called from the source's real-time thread and finish() from
// the owning capture; one short lock serialises them. Conversion failures
// drop the buffer, count it and log at the 1st, 100th, 200th ... drop.
class FramePacker {
public:
    // No packer when no converter can be made for `inputFormat` (the stream
    // is then left untouched).
    static std::shared_ptr<FramePacker> create(PcmFormat inputFormat, AudioChannel channel, AsyncQueue<AudioFrame> continuation,
                                               WallClock clock = systemWallClock());
    ~FramePacker();
    FramePacker(const FramePacker&) = delete;
    FramePacker& operator=(const FramePacker&) = delete;

    // One buffer of `frameCount` frames in the input format. Ignored after finish().
    void consume(const void* data, std::uint32_t frameCount);
    // Discards a partial frame and finishes the stream; a second call does nothing.
    void finish();

    std::int64_t droppedBufferCount() const;
    const PcmFormat& inputFormat() const { return m_inputFormat; }
    AudioChannel channel() const { return m_channel; }

private:
    FramePacker(PcmFormat inputFormat, AudioChannel channel, AsyncQueue<AudioFrame> continuation, WallClock clock,
                SpeexResamplerState_* resampler);

    void recordDropLocked(const QString& reason);
    void drainCompleteFramesLocked();
    void downmixLocked(const void* data, std::uint32_t frameCount);

    mutable std::mutex m_lock;
    SpeexResamplerState_* m_resampler;  // the converter; carries its filter state across buffers
    const PcmFormat m_inputFormat;
    const AudioChannel m_channel;
    AsyncQueue<AudioFrame> m_continuation;
    const WallClock m_clock;
    Logger m_logger{"frame-packer"};
    std::int64_t m_droppedBufferCount = 0;
    std::vector<std::int16_t> m_accumulator;  // converted samples not yet cut; < 800 between calls
    std::optional<QDateTime> m_pendingFrameCapturedAt;
    bool m_isFinished = false;
    // Scratch reused between buffers: the mono input and the converted output.
    std::vector<float> m_mono;
    std::vector<float> m_converted;
};

}  // namespace tx
