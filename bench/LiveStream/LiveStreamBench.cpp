/*
 * Measures the message handling of a live call without a network: decoding inbound JSON, carrying
 * decoded events through a queue and the router to a consumer, and encoding tagged audio frames.
 * The two inbound benchmarks cycle through the same four messages, so what the routed one costs
 * beyond decoding is queueing and routing. There, this thread pushes a batch and then yields until
 * the consumer's count has caught up.
 */
#include "LiveStream/AudioUplink.h"
#include "LiveStream/EventRouter.h"
#include "LiveStream/InboundDecoding.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <thread>

using namespace tx;

namespace {

// A mix of what a call receives most: transcript, chips, guidance and back-pressure.
const std::array<QByteArray, 4> kMessages = {
    QByteArray(
        R"({"type":"transcript.delta","version":1,"timestamp":"2026-12-16T10:00:00Z","speaker":"customer","text":"We are looking at options for the whole team this quarter.","is_final":false})"),
    QByteArray(
        R"({"type":"chip.update","version":1,"timestamp":"2026-12-16T10:00:01Z","chip":"engagement","value":0.64,"label":"Medium"})"),
    QByteArray(
        R"({"type":"guidance.update","version":1,"timestamp":"2026-12-16T10:00:02Z","direction":{"kind":"ask_question","target":"budget","detail":"Ask about budget."},"status":"on_track","goals":[{"key":"budget","status":"open","value":""},{"key":"timeline","status":"answered","value":"Q1","utt":4}],"stage":"discovery"})"),
    QByteArray(
        R"({"type":"audio.queue_pressure","version":1,"timestamp":"2026-12-16T10:00:03Z","channel":"customer","level":"ok"})"),
};

class CountingConsumer final : public EventConsuming {
public:
    // Written on the router's thread and polled on the benchmark's, hence atomic. Relaxed order is
    // enough, because the waiting thread uses only the number and reads no other data on the
    // strength of it.
    std::atomic<std::int64_t> count{0};
    QCoro::Task<> consume(WSInboundEvent) override {
        count.fetch_add(1, std::memory_order_relaxed);
        co_return;
    }
};

void BM_DecodeInbound(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(decodeInboundEvent(kMessages[i++ % kMessages.size()]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeInbound);

// Decoded on this thread, then routed one by one on the router's thread to a consumer.
void BM_DecodeAndRoute(benchmark::State& state) {
    constexpr int kBatch = 1000;
    auto consumer = std::make_shared<CountingConsumer>();
    EventRouter router({consumer});
    AsyncQueue<WSInboundEvent> events;
    router.start(events);
    // Both this and the consumer's count run on across iterations, so the second batch waits for
    // 2000. Each of kMessages has to decode, since pushed grows for it either way.
    std::int64_t pushed = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            if (auto event = decodeInboundEvent(kMessages[i % kMessages.size()])) events.push(std::move(*event));
            ++pushed;
        }
        while (consumer->count.load(std::memory_order_relaxed) < pushed) std::this_thread::yield();
    }
    state.SetItemsProcessed(pushed);
}
// Wall time, because the routing happens on another thread, whose work this thread's CPU time
// would leave out.
BENCHMARK(BM_DecodeAndRoute)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeAudioChunk(benchmark::State& state) {
    TaggedAudioFrame frame{AudioChannel::Customer, 1, QDateTime::currentDateTimeUtc(), QByteArray(1600, '\x11')};
    for (auto _ : state) {
        benchmark::DoNotOptimize(encodeAudioChunk(frame));
        ++frame.sequence;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeAudioChunk);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // the router's thread runs a Qt event loop
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
