/*
 * Converts PCM buffers of varying size, rate and channel count into fixed-length mono 16-bit
 * frames and pushes them to a queue. consume() mixes a buffer down to mono floats, resamples them,
 * appends the result to an accumulator and lets drainCompleteFramesLocked() cut off whole frames;
 * the remainder waits for the next buffer. One mutex guards the resampler, scratch buffers and
 * accumulator, and methods ending in Locked expect it to be held. A buffer that cannot be
 * converted is counted and skipped, and finish() ends the queue once.
 */
#include "FramePacker.h"

#include <QtEndian>

#include <speex/speex_resampler.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numeric>

namespace tx {
namespace {

// Speex quality 4: well above speech needs and thousands of times faster than real time.
constexpr int kResamplerQuality = 4;
constexpr double kMaxSampleRate = 1'000'000;
constexpr int kMaxChannels = 64;
// Room for samples the resampler may deliver beyond the exact rate ratio.
constexpr std::uint32_t kCapacitySlack = 64;
constexpr double kMaxOutputFrames = kFrameSampleRate * 60.0;

// Samples are copied out with memcpy because the buffer need not be aligned for their type.
// Integers are divided by a power of two, so the lowest Int16 value, -32768, becomes exactly -1.0.
float toFloat(const void* data, std::size_t index, SampleFormat format) {
    switch (format) {
        case SampleFormat::Int16: {
            std::int16_t v;
            std::memcpy(&v, static_cast<const char*>(data) + index * 2, 2);
            return static_cast<float>(v) / 32768.0f;
        }
        case SampleFormat::Int32: {
            std::int32_t v;
            std::memcpy(&v, static_cast<const char*>(data) + index * 4, 4);
            return static_cast<float>(v) / 2147483648.0f;
        }
        case SampleFormat::Float32: {
            float v;
            std::memcpy(&v, static_cast<const char*>(data) + index * 4, 4);
            return v;
        }
    }
    return 0;
}

std::int16_t toInt16(float sample) {
    if (!(sample == sample)) return 0;  // NaN from a broken source
    // Full scale 1.0 would become 32768, one more than an int16 holds, so it is clamped to 32767.
    const float scaled = std::clamp(sample * 32768.0f, -32768.0f, 32767.0f);
    return static_cast<std::int16_t>(std::lrintf(scaled));
}

}  // namespace

int PcmFormat::bytesPerSample() const { return sampleFormat == SampleFormat::Int16 ? 2 : 4; }

// Returns null for a rate or channel count out of range and when the resampler cannot be made, so
// callers must check the result.
std::shared_ptr<FramePacker> FramePacker::create(PcmFormat inputFormat, AudioChannel channel, AsyncQueue<AudioFrame> continuation,
                                                 WallClock clock) {
    const double rate = inputFormat.sampleRate;
    // NaN compares false with both limits, hence the separate finite check.
    if (!std::isfinite(rate) || rate < 1.0 || rate > kMaxSampleRate) return nullptr;
    if (inputFormat.channelCount < 1 || inputFormat.channelCount > kMaxChannels) return nullptr;

    // Ratio in thousandths of a hertz so that fractional device rates convert exactly.
    const auto inMilli = static_cast<std::uint64_t>(std::llround(rate * 1000.0));
    const std::uint64_t outMilli = std::uint64_t{kFrameSampleRate} * 1000;
    // Dividing by the common divisor gives the smallest whole ratio: with 16000 Hz output, 48000
    // Hz becomes 3:1 and 44100 Hz becomes 441:160. At the highest permitted rate the value is
    // 1,000,000,000, which still fits 32 bits.
    const std::uint64_t divisor = std::gcd(inMilli, outMilli);
    int err = RESAMPLER_ERR_SUCCESS;
    SpeexResamplerState* resampler =
        speex_resampler_init_frac(1, static_cast<spx_uint32_t>(inMilli / divisor), static_cast<spx_uint32_t>(outMilli / divisor),
                                  static_cast<spx_uint32_t>(std::lround(rate)), kFrameSampleRate, kResamplerQuality, &err);
    if (!resampler || err != RESAMPLER_ERR_SUCCESS) {
        if (resampler) speex_resampler_destroy(resampler);
        return nullptr;
    }
    return std::shared_ptr<FramePacker>(
        new FramePacker(inputFormat, channel, std::move(continuation), std::move(clock), resampler));
}

// Takes ownership of the resampler, which the destructor releases.
FramePacker::FramePacker(PcmFormat inputFormat, AudioChannel channel, AsyncQueue<AudioFrame> continuation, WallClock clock,
                         SpeexResamplerState_* resampler)
    : m_resampler(resampler),
      m_inputFormat(inputFormat),
      m_channel(channel),
      m_continuation(std::move(continuation)),
      m_clock(std::move(clock)) {
    m_accumulator.reserve(kFrameSamples * 4);
}

FramePacker::~FramePacker() { speex_resampler_destroy(m_resampler); }

std::int64_t FramePacker::droppedBufferCount() const {
    std::lock_guard lock(m_lock);
    return m_droppedBufferCount;
}

// Expects m_mono to hold at least frameCount entries already. Input is interleaved, so index
// simply runs on across channels and frames. Channels are averaged, not summed, to stay in range:
// 0.5 and -0.1 give 0.2.
void FramePacker::downmixLocked(const void* data, std::uint32_t frameCount) {
    const int channels = m_inputFormat.channelCount;
    const SampleFormat format = m_inputFormat.sampleFormat;
    if (channels == 1 && format == SampleFormat::Float32) {
        std::memcpy(m_mono.data(), data, std::size_t{frameCount} * sizeof(float));
        return;
    }
    const float scale = 1.0f / static_cast<float>(channels);
    std::size_t index = 0;
    for (std::uint32_t frame = 0; frame < frameCount; ++frame) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) sum += toFloat(data, index++, format);
        m_mono[frame] = sum * scale;
    }
}

void FramePacker::consume(const void* data, std::uint32_t frameCount) {
    std::lock_guard lock(m_lock);
    if (m_isFinished) return;

    // With 16000 Hz output, 480 frames at 48000 Hz need 160 samples plus 64 of slack, so 224.
    const double wanted = static_cast<double>(frameCount) * (kFrameSampleRate / m_inputFormat.sampleRate) + kCapacitySlack;
    // Checked before the integer conversion; no source delivers a minute in one buffer.
    if (wanted > kMaxOutputFrames) {
        recordDropLocked(QStringLiteral("output buffer allocation failed"));
        return;
    }
    const auto capacity = static_cast<std::uint32_t>(wanted);
    try {
        // Scratch only grows, so a steady source allocates nothing here after its first buffer.
        if (m_converted.size() < capacity) m_converted.resize(capacity);
        if (m_mono.size() < frameCount) m_mono.resize(frameCount);
    } catch (const std::bad_alloc&) {
        recordDropLocked(QStringLiteral("output buffer allocation failed"));
        return;
    }
    downmixLocked(data, frameCount);

    spx_uint32_t inLength = frameCount;
    // Goes in as the room available and comes back as the number of samples written.
    spx_uint32_t outLength = capacity;
    const int err = speex_resampler_process_float(m_resampler, 0, m_mono.data(), &inLength, m_converted.data(), &outLength);
    if (err != RESAMPLER_ERR_SUCCESS) {
        recordDropLocked(QStringLiteral("convert failed: ") + QString::fromUtf8(speex_resampler_strerror(err)));
        return;
    }
    if (outLength == 0) {
        recordDropLocked(QStringLiteral("converter produced 0 frames"));
        return;
    }

    // New samples go behind the remainder of the previous buffer, so a frame can span several
    // buffers.
    const std::size_t start = m_accumulator.size();
    m_accumulator.resize(start + outLength);
    for (spx_uint32_t i = 0; i < outLength; ++i) m_accumulator[start + i] = toInt16(m_converted[i]);

    // A run of audio is stamped with the time its first converted buffer was packed.
    if (!m_pendingFrameCapturedAt) m_pendingFrameCapturedAt = m_clock();
    drainCompleteFramesLocked();
}

void FramePacker::drainCompleteFramesLocked() {
    std::size_t offset = 0;
    // With 800-sample frames, 1700 accumulated samples give two frames and leave 100. If the first
    // is stamped T, the second gets T + 50 ms and the remainder keeps T + 100 ms for the frame it
    // will begin.
    while (m_accumulator.size() - offset >= std::size_t{kFrameSamples}) {
        QByteArray pcm(kFrameBytes, Qt::Uninitialized);
        auto* out = reinterpret_cast<uchar*>(pcm.data());
        for (int i = 0; i < kFrameSamples; ++i) qToLittleEndian<std::int16_t>(m_accumulator[offset + i], out + 2 * i);
        offset += kFrameSamples;

        const QDateTime capturedAt = m_pendingFrameCapturedAt ? *m_pendingFrameCapturedAt : m_clock();
        // Pushed with the lock held, so frames stay in order and none can follow finish().
        m_continuation.push(AudioFrame{m_channel, std::move(pcm), capturedAt});
        // With nothing left over, the next buffer takes a fresh time from the clock, so the
        // computed times cannot drift for longer than one run.
        if (m_accumulator.size() == offset)
            m_pendingFrameCapturedAt.reset();
        else
            m_pendingFrameCapturedAt = capturedAt.addMSecs(kFrameMilliseconds);
    }
    // Erased once after the loop, so the remainder is moved a single time however many frames were
    // cut.
    m_accumulator.erase(m_accumulator.begin(), m_accumulator.begin() + static_cast<std::ptrdiff_t>(offset));
}

void FramePacker::recordDropLocked(const QString& reason) {
    ++m_droppedBufferCount;
    // Logs drops 1, 100, 200 and so on, so a source that keeps failing does not flood the log.
    if (m_droppedBufferCount == 1 || m_droppedBufferCount % 100 == 0)
        m_logger.error(QStringLiteral("Dropped %1 input buffer (%2) — dropped=%3 so far")
                           .arg(rawValue(m_channel), reason)
                           .arg(m_droppedBufferCount));
}

// A remainder shorter than a frame is discarded, not padded. Repeated calls are harmless, because
// only the first one finds the flag unset.
void FramePacker::finish() {
    bool wasFinished = false;
    {
        std::lock_guard lock(m_lock);
        wasFinished = std::exchange(m_isFinished, true);
        m_accumulator.clear();
        m_pendingFrameCapturedAt.reset();
    }
    // Called after the lock is released, so code woken by the end of the queue can call into the
    // packer without a deadlock.
    if (!wasFinished) m_continuation.finish();
}

}  // namespace tx
