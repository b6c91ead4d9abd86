/*
 * Times two paths of live guidance: decoded events going through an EventRouter into the
 * CoachingViewModels hub, and one transcript delta applied to a transcript of a given length. The
 * routing benchmark decodes its JSON samples once, pushes them to a queue in batches and runs the
 * Qt event loop until a counting consumer beside the hub has received the whole batch. The
 * transcript benchmark uses neither queue nor router and calls its view model directly.
 */
#include "Guidance/CoachingViewModels.h"
#include "LiveStream/InboundDecoding.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <sched.h>

#include <array>
#include <atomic>

using namespace tx;

namespace {

// What a card-engine call brings most, none of it written to the log.
const std::array<QByteArray, 7> kMessages = {
    QByteArray(
        R"({"type":"transcript.delta","version":1,"timestamp":"2026-12-16T10:00:00Z","speaker":"customer","text":"We are looking at options for the whole team","is_final":false})"),
    QByteArray(
        R"({"type":"transcript.delta","version":1,"timestamp":"2026-12-16T10:00:00Z","speaker":"customer","text":"We are looking at options for the whole team this quarter.","is_final":false})"),
    QByteArray(
        R"({"type":"chip.update","version":1,"timestamp":"2026-12-16T10:00:01Z","chip":"engagement","value":0.64,"label":"Medium"})"),
    QByteArray(
        R"({"type":"card.field","version":1,"timestamp":"2026-12-16T10:00:02Z","field":"intent","value":"Qualify team size"})"),
    QByteArray(
        R"({"type":"card.phrase_preview","version":1,"timestamp":"2026-12-16T10:00:03Z","phrase":"How many people would use it day to day?"})"),
    QByteArray(
        R"({"type":"card.update","version":1,"timestamp":"2026-12-16T10:00:04Z","intent":"Qualify team size","phrase":"How many people would use it day to day?","strategy":"Open question","status":"ready","objections":[],"signals":[],"next_objective":"Budget","key_facts":["Evaluating options"]})"),
    QByteArray(
        R"({"type":"discovery.tick","version":1,"timestamp":"2026-12-16T10:00:05Z","item_id":"team_size","item_name":"Team size","quote":"for the team"})"),
};

class CountingConsumer final : public EventConsuming {
public:
    // Atomic because the benchmark loop polls it while the router's thread may be adding to it.
    // Relaxed order is enough, since no other data is read on the strength of this number.
    std::atomic<std::int64_t> count{0};
    QCoro::Task<> consume(WSInboundEvent) override {
        count.fetch_add(1, std::memory_order_relaxed);
        co_return;
    }
};

// Decoded events through a real router into the hub, which applies them on
// this (the GUI) thread.
void BM_RouteIntoHub(benchmark::State& state) {
    constexpr int kBatch = 1000;
    QList<WSInboundEvent> decoded;
    // Decoded before the timed loop, so JSON parsing stays out of the figure.
    for (const QByteArray& message : kMessages) decoded.append(*decodeInboundEvent(message));
    auto hub = CoachingViewModels::create();
    auto counter = std::make_shared<CountingConsumer>();
    EventRouter router({hub, counter});
    AsyncQueue<WSInboundEvent> events;
    router.start(events);
    std::int64_t pushed = 0;
    for (auto _ : state) {
        // 1000 is 7 * 142 + 6, so each batch carries the first six messages 143 times and the last
        // one 142 times.
        for (int i = 0; i < kBatch; ++i) events.push(decoded[i % decoded.size()]);
        // A running total, because the counter is never reset: the second batch waits for 2000.
        pushed += kBatch;
        while (counter->count.load(std::memory_order_relaxed) < pushed) QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    state.SetItemsProcessed(pushed);
    router.stop();
    events.finish();
}
// Wall time, as the main thread's CPU time would miss work done on the router's thread.
BENCHMARK(BM_RouteIntoHub)->Unit(benchmark::kMillisecond)->UseRealTime();

// One delta to the newest open turn while `range(0)` turns are shown.
void BM_TranscriptDelta(benchmark::State& state) {
    QDateTime now(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC);
    // The clock moves 10 ms at each reading. It refers to `now`, which must outlive the
    // transcript.
    TranscriptViewModel transcript([&now] { return now = now.addMSecs(10); });
    auto delta = [](QString speaker, QString text, bool isFinal) {
        return TranscriptDelta{
            .type = "transcript.delta", .version = 1, .timestamp = {}, .speaker = speaker, .text = text, .isFinal = isFinal};
    };
    const QString sentence = QStringLiteral("so what we are really after is a way to see every call of the team");
    // Starts at 1 to leave room for the open turn: with 10, nine final turns end on a customer
    // one, and the rep's delta opens the tenth.
    for (int i = 1; i < state.range(0); ++i)
        transcript.applyTranscriptDelta(delta(i % 2 ? "customer" : "rep", sentence + QString::number(i), true));
    // Two texts take turns, so each delta changes the open turn.
    const std::array<TranscriptDelta, 2> growing = {delta("rep", sentence, false),
                                                    delta("rep", sentence + QStringLiteral(" this quarter"), false)};
    std::size_t i = 0;
    for (auto _ : state) transcript.applyTranscriptDelta(growing[i++ % 2]);
    // A different count means the deltas did not keep to one open turn, so the timing would be for
    // another transcript length.
    if (transcript.turns().size() != state.range(0)) {
        state.SkipWithError(qPrintable(QStringLiteral("%1 turns").arg(transcript.turns().size())));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TranscriptDelta)->Arg(10)->Arg(1000);

}  // namespace

int main(int argc, char** argv) {
    // One core for the router's thread and the GUI thread together.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    // Pid 0 is the calling thread. Threads created later inherit its mask, so this comes before
    // anything that could start one.
    sched_setaffinity(0, sizeof(one), &one);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
