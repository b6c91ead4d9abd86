// The live window drawing a call: the whole MainWindowView over a live
// controller and the guidance hub, fed decoded events through the event
// router at 20 events a second, against the same window with no events (its
// only motion the LIVE dot). Reports frames per second, frame intervals,
// the feed timer's lateness on the GUI thread, CPU and resident memory.
// Run with QT_QPA_PLATFORM=offscreen (software renderer, the default without
// a display) or under Xvfb with QT_QUICK_BACKEND=rhi (Mesa's OpenGL).
#include "Design/AppMenuIcon.h"
#include "Guidance/CoachingViewModels.h"
#include "LiveStream/EventRouter.h"
#include "LiveStream/InboundDecoding.h"
#include "LiveStream/QtWebSocketTransport.h"
#include "Session/CoachingSessionState.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tx;

namespace {

// Should divide 1000: the feed timer's interval is the integer 1000 / 20 = 50 ms, while lateness
// is reckoned from the exact quotient.
constexpr int kEventsPerSecond = 20;
constexpr int kWarmUpMs = 1000;
constexpr int kMeasureMs = 10000;

// The order is the benchmark's argument: range(0) is cast straight to this type, so 1 must stay
// the card engine and 2 the guidance engine.
enum class Stream { None, CardEngine, GuidanceEngine };

// Counts all threads of the process, so rendering on a thread of its own is included and the
// result can exceed wall time.
double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The second number in statm is the resident size in pages, hence the page size factor. Gives 0
// when the file can't be opened or parsed.
double residentMegabytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Takes a copy because it sorts. The index is p percent of the size, capped at the last element:
// of 200 values, p99 reads index 198, and p100 would be index 200 and becomes 199, the maximum.
// Without values it gives 0.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p / 100.0 * double(values.size())))];
}

// The n-th event of a generated call: growing turns, chips, cards,
// objections and a dozen signals firing again for the card engine; turns, guidance and
// say-this lines for the guidance engine.
QByteArray generated(Stream stream, qint64 n) {
    const QByteArray ts = "2026-12-16T10:00:00Z";
    const QByteArray number = QByteArray::number(n);
    // Eight events make a turn, and the speaker alternates: events 0 to 7 are the rep's, 8 to 15
    // the customer's.
    const qint64 turn = n / 8;
    const QByteArray speaker = turn % 2 ? "customer" : "rep";
    const QByteArray words = "so what we are really after is a way to see every call of the team " + QByteArray::number(turn);
    // Only even n send this, so a turn grows through 20, 40 and 60 characters and ends at n % 8 ==
    // 6 with a limit of 80. The sentence is shorter than that, so the final text is whole and
    // includes the turn number, which makes turns differ.
    const QByteArray delta = R"({"type":"transcript.delta","version":1,"timestamp":")" + ts + R"(","speaker":")" + speaker +
                             R"(","text":")" + words.left(20 + int(n % 8) * 10) + R"(","is_final":)" +
                             (n % 8 == 6 ? "true" : "false") + "}";
    // From here on n is odd, so the switches below see only odd remainders.
    if (n % 2 == 0) return delta;
    if (stream == Stream::CardEngine) {
        switch (n % 10) {
            case 1:
                return R"({"type":"chip.update","version":1,"timestamp":")" + ts + R"(","chip":"engagement","value":)" +
                       QByteArray::number(double(n % 100) / 100.0) + R"(,"label":"Medium"})";
            case 3:
                return R"({"type":"card.phrase_preview","version":1,"timestamp":")" + ts +
                       R"(","phrase":"How many people would use it day to day? )" + number + R"("})";
            case 5:
                // Every third card is critical: n = 5 is, 15 and 25 are not, 35 is again. The
                // number in the phrase makes each card a real change for the view.
                return R"({"type":"card.update","version":1,"timestamp":")" + ts +
                       R"(","intent":"Qualify team size","phrase":"How many people would use it day to day? )" + number +
                       R"(","strategy":"Open question","status":")" + (n % 30 == 5 ? "critical" : "on_track") +
                       R"(","objections":[],"signals":[],"next_objective":"Budget","key_facts":["Evaluating options"]})";
            case 7:
                // One in four of these is an objection: 7, then 47. Ids come round again, so
                // existing entries are hit as well as new ones: 7 and 47 both give obj-3, and 17
                // and 77 both give sig-5.
                return n % 40 == 7
                           ? R"({"type":"objection.fire","version":1,"timestamp":")" + ts + R"(","objection_id":"obj-)" +
                                 QByteArray::number(n % 4) +
                                 R"(","tag":"price","category":"cost","quote":"That sounds expensive.","response_strategy":"Anchor on value before price.","source":"llm","confirmed":true})"
                           : R"({"type":"signal.fire","version":1,"timestamp":")" + ts + R"(","signal_id":"sig-)" +
                                 QByteArray::number(n % 12) +
                                 R"(","tag":"timeline","quote":"We want it this quarter.","guidance":"Confirm the decision date.","confidence":0.8,"state":"active"})";
            default:
                // Reached for n % 10 == 9. The item ids repeat too: 9 and 39 both tick item-3.
                return R"({"type":"discovery.tick","version":1,"timestamp":")" + ts + R"(","item_id":"item-)" +
                       QByteArray::number(n % 6) + R"(","item_name":"Team size","quote":"for the team"})";
        }
    }
    switch (n % 20) {
        case 5:
            return R"({"type":"intervention.update","version":1,"timestamp":")" + ts +
                   R"(","phrase":"Ask who else signs off.","kind":"question","tag":"authority","label":"Authority","sequence":)" +
                   number + R"(,"shown_at":")" + ts + R"("})";
        // Releases the line shown ten events earlier by its sequence: 15 releases 5, 35 releases
        // 25. At 20 events a second each line therefore stands for half a second.
        case 15:
            return R"({"type":"intervention.release","version":1,"timestamp":")" + ts + R"(","sequence":)" +
                   QByteArray::number(n - 10) + R"(,"reason":"said"})";
        default:
            // The running number changes the detail text each time, so no update repeats the one
            // before it.
            return R"({"type":"guidance.update","version":1,"timestamp":")" + ts +
                   R"(","direction":{"kind":"ask_question","target":"budget","detail":"Ask what success looks like )" + number +
                   R"(."},"status":"on_track","goals":[{"key":"success_criteria","status":"open","value":""},{"key":"budget","status":")" +
                   (n % 4 == 1 ? "answered" : "open") + R"(","value":"50k"}],"stage":"discovery"})";
    }
}

// The window over a controller that is live without a call (so nothing
// reaches the network) and a hub fed through a real router.
class LiveWindowUnderLoad {
public:
    // On failure the object still exists but shows no window, so callers check error() before they
    // measure anything.
    LiveWindowUnderLoad()
        : m_session(true, QStringLiteral("Rep"),
                    std::make_shared<CallSessionService>(
                        QUrl(QStringLiteral("http://127.0.0.1:9")),
                        []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, &m_network),
                    std::make_shared<WebSocketClient>(QUrl(QStringLiteral("http://127.0.0.1:9")),
                                                      std::make_shared<QtWebSocketTransport>(), 30.0,
                                                      std::make_shared<MonotonicReconnectClock>()),
                    std::nullopt, std::nullopt, 4.0, [] { return RepIdentity{}; }),
          m_hub(CoachingViewModels::create()),
          m_router({m_hub}) {
        m_hub->breadcrumb()->setPhases(PhaseBreadcrumbViewModel::itemsFromNames(
            {QStringLiteral("Opening"), QStringLiteral("Discovery"), QStringLiteral("Next steps")}));
        m_router.start(m_events);
        // Done before the component is created, so that images the QML asks for while loading find
        // their providers.
        AppMenuIcon::installImageProviders(m_engine);
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&m_engine,
                                QUrl(QStringLiteral("qrc:/qt-project.org/imports/Talvoranex/LiveWindow/MainWindowView.qml")));
        // Both objects belong to this class, one as a plain member and one through a shared
        // pointer. The QML engine's garbage collector must not delete them.
        QQmlEngine::setObjectOwnership(&m_session, QQmlEngine::CppOwnership);
        QQmlEngine::setObjectOwnership(m_hub.get(), QQmlEngine::CppOwnership);
        m_root.reset(qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{QStringLiteral("session"), QVariant::fromValue<QObject*>(&m_session)},
                                                   {QStringLiteral("viewModels"), QVariant::fromValue<QObject*>(m_hub.get())}})));
        if (!m_root) {
            m_error = component.errorString();
            return;
        }
        m_window.resize(1240, 780);
        // This sets the visual parent only; m_root still owns the item. Nothing ties the item's
        // size to the window's, so it is set separately to the same 1240 by 780.
        m_root->setParentItem(m_window.contentItem());
        m_root->setSize(QSizeF(1240, 780));
        m_window.show();
    }
    // The order matters. m_events is declared after m_router and so is destroyed before it, which
    // is why the router is stopped here first. The view goes next, while the session, hub and
    // engine it is bound to still exist.
    ~LiveWindowUnderLoad() {
        m_router.stop();
        m_events.finish();
        m_root.reset();
    }
    QString error() const { return m_error; }
    QQuickWindow& window() { return m_window; }
    // False when the generated message does not decode.
    bool push(const QByteArray& message) {
        auto event = decodeInboundEvent(message);
        if (event) m_events.push(std::move(*event));
        return event.has_value();
    }
    // Spins the event loop for `ms`, the window drawing whatever changes.
    static void run(int ms) {
        // The feed timer and the window's updates are served only while such a loop runs; code
        // between calls to run() holds up the GUI thread.
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

private:
    // Declaration order is construction order: the session's service takes the address of
    // m_network, and the router is built from m_hub.
    QNetworkAccessManager m_network;
    CoachingSessionState m_session;
    std::shared_ptr<CoachingViewModels> m_hub;
    EventRouter m_router;
    AsyncQueue<WSInboundEvent> m_events;
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_root;
    QString m_error;
};

// What one measured stretch saw.
struct Measurement {
    std::vector<double> frameIntervalsMs;
    std::vector<double> latenessMs;
    // Feed timer ticks; measure() sets it back to 0 for Stream::None, whose ticks send nothing.
    qint64 events = 0;
    qint64 undecoded = 0;
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

// `next` is the caller's, so successive stretches continue one generated call instead of starting
// it over.
Measurement measure(LiveWindowUnderLoad& window, Stream stream, qint64& next, int ms) {
    Measurement m;
    QElapsedTimer clock;
    // Negative until the first frame, which only sets the starting point: n frames give n - 1
    // intervals.
    qint64 lastFrame = -1;
    // The window as context object brings the handler to the GUI thread even when a render thread
    // emits the signal, so it can write to these locals without a lock.
    const auto frames = QObject::connect(&window.window(), &QQuickWindow::frameSwapped, &window.window(), [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastFrame >= 0) m.frameIntervalsMs.push_back(double(now - lastFrame) / 1e6);
        lastFrame = now;
    });
    QTimer feed;
    // A coarse timer may be off by 5 percent, 2.5 ms here, which would show up as lateness of the
    // GUI thread.
    feed.setTimerType(Qt::PreciseTimer);
    feed.setInterval(1000 / kEventsPerSecond);
    QObject::connect(&feed, &QTimer::timeout, &feed, [&] {
        ++m.events;
        // Due times count from the start of the stretch, not from the previous tick: the third is
        // due at 150 ms, and firing at 157 ms records 7. Early ticks record 0.
        const double due = double(m.events) * 1000.0 / kEventsPerSecond;
        m.latenessMs.push_back(std::max(0.0, double(clock.nsecsElapsed()) / 1e6 - due));
        // Without a stream the tick still measures lateness, but neither generates an event nor
        // advances `next`.
        if (stream != Stream::None && !window.push(generated(stream, next++))) ++m.undecoded;
    });
    const double cpuBefore = processCpuSeconds();
    clock.start();
    feed.start();
    LiveWindowUnderLoad::run(ms);
    feed.stop();
    m.wallSeconds = double(clock.nsecsElapsed()) / 1e9;
    m.cpuSeconds = processCpuSeconds() - cpuBefore;
    // The handler refers to locals of this call, and the window outlives them.
    QObject::disconnect(frames);
    if (stream == Stream::None) m.events = 0;
    return m;
}

// Counters are assigned, not added up, so they hold the last iteration's values; both benchmarks
// run just one.
void report(benchmark::State& state, const Measurement& m) {
    if (m.undecoded > 0) state.SkipWithError("a generated event did not decode");
    // Required by UseManualTime(): the stretch's own wall time is reported.
    state.SetIterationTime(m.wallSeconds);
    state.counters["fps"] = double(m.frameIntervalsMs.size()) / m.wallSeconds;
    state.counters["frame_p50_ms"] = percentile(m.frameIntervalsMs, 50);
    state.counters["frame_p95_ms"] = percentile(m.frameIntervalsMs, 95);
    state.counters["frame_p99_ms"] = percentile(m.frameIntervalsMs, 99);
    state.counters["frame_max_ms"] = percentile(m.frameIntervalsMs, 100);
    state.counters["late_p99_ms"] = percentile(m.latenessMs, 99);
    state.counters["cpu_pct"] = 100.0 * m.cpuSeconds / m.wallSeconds;
    if (m.events > 0) state.counters["cpu_ms_per_event"] = 1000.0 * m.cpuSeconds / double(m.events);
}

// range(0): 0 no events (the baseline), 1 the card engine, 2 the guidance engine.
void BM_LiveWindowStream(benchmark::State& state) {
    const auto stream = static_cast<Stream>(state.range(0));
    LiveWindowUnderLoad window;
    if (!window.error().isEmpty()) {
        state.SkipWithError(qPrintable(window.error()));
        return;
    }
    qint64 next = 0;
    // The result is dropped. This stretch keeps loading and the first frames out of the measured
    // one.
    measure(window, stream, next, kWarmUpMs);
    for (auto _ : state) report(state, measure(window, stream, next, kMeasureMs));
    state.counters["rss_mb"] = residentMegabytes();
}
BENCHMARK(BM_LiveWindowStream)
    ->ArgName("stream")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Two hours of a card-engine call fed as fast as the hub takes it (a turn
// every 5 s, eight events a turn), then the same 20 events a second: the
// long transcript's cost per frame and the memory it keeps.
void BM_LiveWindowAfterTwoHours(benchmark::State& state) {
    LiveWindowUnderLoad window;
    if (!window.error().isEmpty()) {
        state.SkipWithError(qPrintable(window.error()));
        return;
    }
    qint64 next = 0;
    measure(window, Stream::CardEngine, next, kWarmUpMs);
    const double rssStart = residentMegabytes();
    // 7200 s / 5 s gives 1440 turns, times 8 events gives 11520.
    constexpr qint64 kTwoHoursOfEvents = 2 * 3600 / 5 * 8;
    for (qint64 i = 0; i < kTwoHoursOfEvents; ++i) {
        if (!window.push(generated(Stream::CardEngine, next++))) {
            state.SkipWithError("a generated event did not decode");
            return;
        }
        // Lets the GUI thread take in what was routed to it; the loop would otherwise push
        // everything without the window handling any of it.
        if (i % 200 == 0) LiveWindowUnderLoad::run(5);
    }
    // Time for the remaining backlog and the redraws it causes, so that they don't count towards
    // the measured frames.
    LiveWindowUnderLoad::run(kWarmUpMs);
    for (auto _ : state) report(state, measure(window, Stream::CardEngine, next, kMeasureMs));
    state.counters["rss_start_mb"] = rssStart;
    state.counters["rss_end_mb"] = residentMegabytes();
}
BENCHMARK(BM_LiveWindowAfterTwoHours)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The variables are set before QGuiApplication is constructed, since it reads the platform and
// font settings then. Each is set only when empty, so the caller's choice wins.
int main(int argc, char** argv) {
    // Without a display: the offscreen platform and the software renderer.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    }
    // A fixed font resolution keeps text size, and with it layout and drawing cost, from depending
    // on the screen.
    if (qEnvironmentVariableIsEmpty("QT_FONT_DPI")) qputenv("QT_FONT_DPI", "96");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
