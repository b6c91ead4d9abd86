#include "Audio/FramePacker.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kRate = 48000;
constexpr int kChannels = 2;
constexpr std::uint32_t kFramesPerBuffer = 1024;

// One second of a 440 Hz tone in stereo float, fed round-robin as 1024-frame buffers.
std::vector<float> toneSecond() {
    std::vector<float> samples(static_cast<std::size_t>(kRate) * kChannels);
    for (std::size_t frame = 0; frame < samples.size() / kChannels; ++frame) {
        const auto value = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440.0 * frame / kRate));
        samples[frame * kChannels] = value;
        samples[frame * kChannels + 1] = value;
    }
    return samples;
}

// The packer path as a capture callback drives it: 48 kHz stereo float in,
// 50 ms 16 kHz mono frames out and taken off the stream. "realtime_x" is how
// many times faster than real time one core packs (target: at least 1000).
void BM_FramePacker48kStereoFloat(benchmark::State& state) {
    tx::AsyncQueue<tx::AudioFrame> stream;
    auto packer = tx::FramePacker::create({kRate, kChannels, tx::SampleFormat::Float32}, tx::AudioChannel::Customer, stream);
    const std::vector<float> source = toneSecond();
    const std::size_t buffers = source.size() / (kFramesPerBuffer * kChannels);
    std::size_t next = 0;
    std::int64_t frames = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        packer->consume(source.data() + next * kFramesPerBuffer * kChannels, kFramesPerBuffer);
        next = (next + 1) % buffers;
        while (auto frame = stream.tryNext()) {
            benchmark::DoNotOptimize(frame->pcm.constData());
            ++frames;
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    const double audioSeconds = static_cast<double>(state.iterations()) * kFramesPerBuffer / kRate;
    state.counters["realtime_x"] = audioSeconds / elapsed.count();
    state.counters["frames_per_buffer"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FramePacker48kStereoFloat)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
