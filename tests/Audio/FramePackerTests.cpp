/*
 * Checks how captured buffers become 16 kHz mono frames of 1600 bytes, which is 50 ms of sound.
 * The tests feed raw samples to a packer bound to an output stream and then drain that stream.
 * They cover the time stamps, which come from the clock or continue from the previous frame
 * depending on leftover bytes, the discarding of a partial frame at the end, the counting of
 * dropped buffers, and the conversion from other rates, sample types and channel counts.
 */
#include "Audio/ChannelGate.h"
#include "Audio/FramePacker.h"
#include "AudioFakes.h"
#include "Core/Logging.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

using namespace tx;
using namespace std::chrono_literals;
using tx::test::ManualClock;

namespace {

// Takes what is queued and stops at the first empty read, without waiting. That is enough because
// the packer has put its finished frames into the stream by the time consume returns.
std::vector<AudioFrame> drain(const AudioFrameStream& stream) {
    std::vector<AudioFrame> frames;
    while (auto frame = stream.tryNext()) frames.push_back(*frame);
    return frames;
}

// The same format as the output, so byte counts in the tests carry over exactly: 800 samples in
// are 1600 bytes out.
const PcmFormat kMono16k{16000, 1, SampleFormat::Int16};

}  // namespace

TEST(FramePacker, LeftoverBytesKeepFramesExactly50msApartWhateverTheClockSays) {
    ManualClock clock;
    const QDateTime t0 = clock.now();
    AudioFrameStream stream;
    auto packer = FramePacker::create(kMono16k, AudioChannel::Customer, stream, clock.wallClock());
    ASSERT_TRUE(packer);
    const std::vector<qint16> buffer(341, 1000);  // 682 bytes per conversion

    packer->consume(buffer.data(), 341);
    clock.advance(7s);
    packer->consume(buffer.data(), 341);
    // Two buffers hold 1364 bytes, too few for a frame. The third brings 2046, which makes one
    // frame and leaves 446 bytes over.
    EXPECT_TRUE(drain(stream).empty());
    clock.advance(3s);
    packer->consume(buffer.data(), 341);
    auto frames = drain(stream);
    ASSERT_EQ(frames.size(), 1u);
    // The stamp belongs to the first byte of the frame, so it stays t0 although the frame was
    // completed 10 s later on the clock.
    EXPECT_EQ(frames[0].capturedAt, t0);
    EXPECT_EQ(frames[0].channel, AudioChannel::Customer);
    EXPECT_EQ(frames[0].pcm.size(), 1600);

    for (int i = 0; i < 30; ++i) {
        clock.advance(123ms);
        packer->consume(buffer.data(), 341);
    }
    // The 446 leftover bytes plus 30 buffers of 682 make 20906, enough for 13 more frames. The
    // leftover never reaches zero on the way, so no frame takes a new stamp from the clock.
    const auto later = drain(stream);
    ASSERT_GT(later.size(), 10u);
    for (std::size_t i = 0; i < later.size(); ++i)
        EXPECT_EQ(later[i].capturedAt, t0.addMSecs(50 * static_cast<qint64>(i + 1))) << i;
    EXPECT_EQ(packer->droppedBufferCount(), 0);
}

TEST(FramePacker, WholeFrameBuffersAreEachStampedFromTheClock) {
    ManualClock clock;
    AudioFrameStream stream;
    auto packer = FramePacker::create(kMono16k, AudioChannel::Rep, stream, clock.wallClock());
    // 800 samples fill exactly one frame and leave nothing over, so the next buffer starts from a
    // fresh clock reading.
    const std::vector<qint16> buffer(800, -2000);
    std::vector<QDateTime> expected;
    for (int i = 0; i < 3; ++i) {
        expected.push_back(clock.now());
        packer->consume(buffer.data(), 800);
        clock.advance(1s);
    }
    const auto frames = drain(stream);
    ASSERT_EQ(frames.size(), 3u);
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].capturedAt, expected[i]);
}

TEST(FramePacker, FinishDiscardsThePartialFrameAndLaterBuffersAreIgnored) {
    AudioFrameStream stream;
    auto packer = FramePacker::create(kMono16k, AudioChannel::Rep, stream);
    const std::vector<qint16> buffer(799, 300);  // 1598 bytes: one sample short of a frame
    packer->consume(buffer.data(), 799);
    packer->finish();
    EXPECT_TRUE(stream.isFinished());
    EXPECT_TRUE(drain(stream).empty());

    packer->finish();
    packer->consume(buffer.data(), 799);
    // An empty buffer counts as a drop while the packer is active, but not after finish, so the
    // drop count below stays 0.
    packer->consume(buffer.data(), 0);
    EXPECT_TRUE(drain(stream).empty());
    EXPECT_EQ(packer->droppedBufferCount(), 0);
}

TEST(FramePacker, DropsAreCountedAndLoggedAtTheFirstAndEveryHundredth) {
    LogCapture logs;
    AudioFrameStream stream;
    auto packer = FramePacker::create(kMono16k, AudioChannel::Rep, stream);
    const qint16 none = 0;
    for (int i = 0; i < 200; ++i) packer->consume(&none, 0);  // converts to nothing
    EXPECT_EQ(packer->droppedBufferCount(), 200);
    packer->consume(&none, 0xffffffffu);  // no buffer that large is read or allocated for
    EXPECT_EQ(packer->droppedBufferCount(), 201);
    // Of 201 drops, numbers 1, 100 and 200 are logged. The oversized buffer was number 201, so it
    // appears in the count but not in the log.
    EXPECT_EQ(logs.messages("frame-packer"),
              QStringList({"Dropped rep input buffer (converter produced 0 frames) — dropped=1 so far",
                           "Dropped rep input buffer (converter produced 0 frames) — dropped=100 so far",
                           "Dropped rep input buffer (converter produced 0 frames) — dropped=200 so far"}));
    EXPECT_EQ(logs.records("frame-packer").front().level, LogLevel::Error);
}

TEST(FramePacker, FormatsWithoutAConverterGiveNoPacker) {
    AudioFrameStream stream;
    // Each entry has either an unusable rate (zero, negative, not a number, infinite) or an
    // unusable channel count. The sample formats themselves are ones the packer accepts elsewhere.
    const std::vector<PcmFormat> unsupported{{0, 1, SampleFormat::Float32},          {-48000, 2, SampleFormat::Float32},
                                             {std::nan(""), 1, SampleFormat::Int16}, {INFINITY, 1, SampleFormat::Int16},
                                             {48000, 0, SampleFormat::Float32},      {48000, -2, SampleFormat::Int32}};
    for (const auto& format : unsupported) EXPECT_EQ(FramePacker::create(format, AudioChannel::Rep, stream), nullptr);
    // A refused format leaves the stream open, so the caller can still use it.
    EXPECT_FALSE(stream.isFinished());
}

// Any rate, sample format and channel count in: 16 kHz mono out, at 20 frames
// per second of input, with the level of the source.
TEST(FramePacker, ConvertsRatesFormatsAndChannelCounts) {
    const std::vector<PcmFormat> formats{{48000, 2, SampleFormat::Float32},
                                         {44100, 1, SampleFormat::Int16},
                                         {96000, 6, SampleFormat::Int32},
                                         {8000, 1, SampleFormat::Float32},
                                         {16000, 2, SampleFormat::Int16}};
    for (const auto& format : formats) {
        SCOPED_TRACE(format.sampleRate);
        AudioFrameStream stream;
        auto packer = FramePacker::create(format, AudioChannel::Customer, stream);
        ASSERT_TRUE(packer);
        const int framesPerBuffer = 1024;
        const auto totalFrames = static_cast<int>(format.sampleRate * 2);  // two seconds
        std::vector<char> buffer(static_cast<std::size_t>(framesPerBuffer * format.bytesPerFrame()));
        // Whole buffers are sent, so the input runs slightly past two seconds: at 8000 Hz, 16
        // buffers give 16384 samples instead of 16000.
        for (int start = 0; start < totalFrames; start += framesPerBuffer) {
            for (int f = 0; f < framesPerBuffer; ++f) {
                // The phase is taken from start + f, which keeps the tone continuous from one
                // buffer to the next. Restarting it per buffer would add jumps and disturb the
                // measured level.
                const double value = 0.5 * std::sin(2 * std::numbers::pi * 440.0 * (start + f) / format.sampleRate);
                for (int c = 0; c < format.channelCount; ++c) {
                    // Samples are interleaved: in stereo Float32, frame 2, channel 1 starts at
                    // byte (2 * 2 + 1) * 4 = 20.
                    char* at = buffer.data() + (static_cast<std::size_t>(f) * format.channelCount + c) * format.bytesPerSample();
                    if (format.sampleFormat == SampleFormat::Float32) {
                        const float v = static_cast<float>(value);
                        std::memcpy(at, &v, 4);
                    } else if (format.sampleFormat == SampleFormat::Int16) {
                        const auto v = static_cast<qint16>(std::lround(value * 32767));
                        std::memcpy(at, &v, 2);
                    } else {
                        const auto v = static_cast<qint32>(std::llround(value * 2147483647.0));
                        std::memcpy(at, &v, 4);
                    }
                }
            }
            packer->consume(buffer.data(), framesPerBuffer);
        }
        const auto frames = drain(stream);
        EXPECT_NEAR(static_cast<double>(frames.size()), 40.0, 2.0);
        ASSERT_GT(frames.size(), 20u);
        // A sine of amplitude 0.5 has an RMS of about 0.354. Every channel carries the same tone,
        // so a mix that summed channels instead of averaging them would come out too loud. Frame
        // 20 lies about a second in, well away from the start of the conversion.
        EXPECT_NEAR(ChannelGate::rms(frames[20].pcm), 0.5 / std::sqrt(2.0), 0.02);
    }
}
