#include "PreFlight/PlaybackStep.h"
#include "PreFlight/PreFlightRoundTrip.h"

#include <QDateTime>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Thirty seconds of a 440 Hz tone, as the capture leaves it.
QByteArray thirtySeconds() {
    QByteArray pcm(960000, Qt::Uninitialized);
    for (int i = 0; i < 480000; ++i)
        qToLittleEndian(qint16(std::lround(16000 * std::sin(2 * M_PI * 440 * i / 16000.0))), pcm.data() + 2 * i);
    return pcm;
}

// Target: under 10 ms for the whole sample.
void BM_WaveformBuckets(benchmark::State& state) {
    const QByteArray pcm = thirtySeconds();
    for (auto _ : state) benchmark::DoNotOptimize(tx::PlaybackStep::waveformBuckets(pcm, 14));
}
BENCHMARK(BM_WaveformBuckets)->Unit(benchmark::kMillisecond);

// Target: under 50 ms for the 200 chunks of one attempt.
void BM_EncodeTwoHundredChunks(benchmark::State& state) {
    const QByteArray pcm = thirtySeconds();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        for (int i = 0; i < tx::PreFlightRoundTrip::kChunkCount; ++i)
            benchmark::DoNotOptimize(tx::PreFlightRoundTrip::encodeChunk(
                pcm.mid(qsizetype(i) * tx::PreFlightRoundTrip::kChunkBytes, tx::PreFlightRoundTrip::kChunkBytes), i + 1, now));
    }
}
BENCHMARK(BM_EncodeTwoHundredChunks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
