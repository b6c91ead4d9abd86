// The whole application during a call, each figure against a baseline in
// the same run. Run with QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software,
// or under Xvfb with QT_QPA_PLATFORM=xcb (Mesa OpenGL); see bench/README.md.
#include "CallRig.h"

#include "PulseServer.h"

#include "Audio/AudioPipeline.h"
#include "Design/BundledFontRegistrar.h"
#include "Design/DesignTokens.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSGRendererInterface>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "App/AppPlugins.h"

using namespace tx;
using namespace tx::bench;
using namespace std::chrono_literals;

namespace {

tx::test::PulseServer* server = nullptr;

// What this process used while the event loop ran for `duration`: its
// share of one core, and how many frames a second `window` drew.
struct Usage {
    double cpuShare = 0;
    double framesPerSecond = 0;
};

Usage measure(QQuickWindow* window, std::chrono::milliseconds duration) {
    std::atomic<int> frames{0};
    const auto counting = QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; }, Qt::DirectConnection);
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(duration);
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = processCpuSeconds() - cpuBefore;
    QObject::disconnect(counting);
    return {cpu / seconds, frames.load() / seconds};
}

QString graphicsApiName(QQuickWindow* window) {
    return window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? QStringLiteral("software")
                                                                                        : QStringLiteral("opengl");
}

// What a call plays: the customer's speech from a call application on the
// speakers, the rep's into the microphone.
struct Players {
    tx::test::CallApp app;
    QProcess voice;
    qint32 pid = 0;

    Players(const QString& appRoot, const QString& speech) : app(*server, appRoot) {
        pid = static_cast<qint32>(app.play(speech));
        voice.setProcessEnvironment(server->environment());
        voice.start(QStringLiteral("paplay"), {QStringLiteral("--device=micsink"), speech});
        voice.waitForStarted();
    }
    ~Players() {
        voice.kill();
        voice.waitForFinished();
    }
    bool playing() const {
        return test::waitUntil(
            [&] {
                const auto inputs =
                    server->pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
                return inputs && inputs->count(QLatin1Char('\n')) >= 2;
            },
            5000);
    }
};

constexpr auto kSettle = 3s;
constexpr auto kMeasure = 10s;

// One live call: both channels captured from the sound server, the uplink
// running to the development backend, the argument's guidance events a
// second through the guidance hub; 0 shows what the call costs without them.
// With `drawn` the main window draws it; otherwise the main window is hidden
// and the bare one-dot window pulses beside the same call.
Usage measureCall(benchmark::State& state, const QString& scenario, const QString& appRoot, bool drawn, QString* api,
                  QSize* windowSize) {
    CallRig rig(scenario);
    if (!rig.errorText().isEmpty()) {
        state.SkipWithError(qPrintable(rig.errorText()));
        return {};
    }
    Players players(appRoot, server->speechFile(8));
    if (!players.playing()) {
        state.SkipWithError("the players play nothing");
        return {};
    }
    if (const auto refused = rig.startCall(QList<qint32>{players.pid})) {
        state.SkipWithError(qPrintable(*refused));
        return {};
    }
    std::unique_ptr<QQmlApplicationEngine> dotEngine;
    QQuickWindow* measured = rig.window();
    if (!drawn) {
        rig.window()->hide();
        dotEngine = std::make_unique<QQmlApplicationEngine>();
        dotEngine->setInitialProperties(
            {{QStringLiteral("width"), windowSize->width()}, {QStringLiteral("height"), windowSize->height()}});
        dotEngine->load(QUrl(QStringLiteral("qrc:/bench/PulsingDotWindow.qml")));
        measured = qobject_cast<QQuickWindow*>(dotEngine->rootObjects().first());
    }
    runFor(kSettle);
    const Usage usage = measure(measured, kMeasure);
    if (!rig.objects().session->isActive()) {
        state.SkipWithError("the call ended while it was measured");
        return {};
    }
    if (drawn) {
        *api = graphicsApiName(rig.window());
        if (state.range(0) > 0) rig.screenshot(QStringLiteral("live-call-") + *api);
        *windowSize = rig.window()->size();
    }
    if (dotEngine) qDeleteAll(dotEngine->rootObjects());
    rig.endCall();
    return usage;
}

// The pulsing dot's window alone, or with one opaque rectangle over its
// whole area below the dot.
Usage dotWindowUsage(QSize size, bool covered) {
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("width"), size.width()},
                                 {QStringLiteral("height"), size.height()},
                                 {QStringLiteral("covered"), covered}});
    engine.load(QUrl(QStringLiteral("qrc:/bench/PulsingDotWindow.qml")));
    runFor(1s);
    const Usage usage = measure(qobject_cast<QQuickWindow*>(engine.rootObjects().first()), kMeasure);
    qDeleteAll(engine.rootObjects());
    return usage;
}

// The call drawn in the main window against two baselines, each measured
// alone as a share of one core: the same call beside a bare window of the
// same size animating one pulsing dot (its capture and uplink cost more than
// the dot), and that bare window alone.
void BM_LiveCallCpu(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString scenario = writeGuidanceScenario(dir.filePath(QStringLiteral("live.jsonl")), double(state.range(0)), 600);
        const QString appRoot = dir.filePath(QStringLiteral("apps"));
        QSize windowSize;
        QString api;
        const Usage call = measureCall(state, scenario, appRoot, true, &api, &windowSize);
        if (state.error_occurred()) return;
        const Usage baseline = measureCall(state, scenario, appRoot, false, &api, &windowSize);
        if (state.error_occurred()) return;

        const Usage window = dotWindowUsage(windowSize, false);

        state.SetLabel(api.toStdString());
        state.counters["call_cpu_percent"] = 100 * call.cpuShare;
        state.counters["baseline_cpu_percent"] = 100 * baseline.cpuShare;
        state.counters["window_cpu_percent"] = 100 * window.cpuShare;
        state.counters["call_to_baseline"] = call.cpuShare / baseline.cpuShare;
        state.counters["call_to_window"] = call.cpuShare / window.cpuShare;
        state.counters["call_frames_per_second"] = call.framesPerSecond;
        state.counters["baseline_frames_per_second"] = baseline.framesPerSecond;
        state.counters["window_frames_per_second"] = window.framesPerSecond;
    }
}
BENCHMARK(BM_LiveCallCpu)->ArgName("events_per_second")->Arg(20)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// What one more layer over the whole window costs where every frame is
// drawn whole (OpenGL): the dot's window with a single opaque rectangle under
// the dot, against the dot's window alone, at the main window's default size.
void BM_CoveredWindowCpu(benchmark::State& state) {
    for (auto _ : state) {
        const QSize size(int(TalvoranexMetrics::defaultWindowWidth), int(TalvoranexMetrics::defaultWindowHeight));
        const Usage covered = dotWindowUsage(size, true);
        const Usage window = dotWindowUsage(size, false);
        state.counters["covered_cpu_percent"] = 100 * covered.cpuShare;
        state.counters["window_cpu_percent"] = 100 * window.cpuShare;
        state.counters["covered_to_window"] = covered.cpuShare / window.cpuShare;
        state.counters["covered_frames_per_second"] = covered.framesPerSecond;
    }
}
BENCHMARK(BM_CoveredWindowCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Audio that a test hands in as fast as it likes: both captures of a call.
class ReplayCapture final : public MicCaptureProviding, public SystemAudioCaptureProviding {
public:
    QCoro::Task<tl::expected<AudioFrameStream, AudioCaptureError>> start() override { return started(); }
    QCoro::Task<tl::expected<AudioFrameStream, AudioCaptureError>> start(QList<qint32>) override { return started(); }
    QCoro::Task<> stop() override {
        m_stream.finish();
        co_return;
    }
    void push(AudioFrame frame) const { m_stream.push(std::move(frame)); }

private:
    QCoro::Task<tl::expected<AudioFrameStream, AudioCaptureError>> started() {
        AudioFrameStream handle = m_stream;  // co_return moves from what it is given
        co_return handle;
    }
    AudioFrameStream m_stream;
};

// Speech-level noise, so that neither channel counts as silent.
QByteArray noiseFrame(std::uint32_t seed) {
    QByteArray pcm(kFrameBytes, Qt::Uninitialized);
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < kFrameSamples; ++i) {
        seed = seed * 1664525u + 1013904223u;
        samples[i] = static_cast<qint16>(static_cast<int>(seed >> 16) % 6000 - 3000);
    }
    return pcm;
}

constexpr double kLongCallSeconds = 2 * 60 * 60;
constexpr double kSpeedUp = 60;
constexpr double kLongCallEventsPerSecond = 2;

// Two hours of a call replayed 60 times faster: its events through the
// guidance hub and the main window, its audio frames through the pipeline
// and the uplink. Resident memory is sampled each minute of the call, after
// handing freed heap back, and compared with the first minute's. With the
// argument 0 the transcript is left out: what the call keeps besides it.
void BM_LongCallMemory(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString scenario =
            writeGuidanceScenario(dir.filePath(QStringLiteral("long.jsonl")), kLongCallEventsPerSecond, kLongCallSeconds,
                                  kSpeedUp, state.range(0) ? Transcript::Included : Transcript::LeftOut);
        auto mic = std::make_shared<ReplayCapture>();
        auto customer = std::make_shared<ReplayCapture>();
        CallRig rig(scenario, [mic, customer] {
            return std::make_shared<AudioPipeline>(mic, customer, false, systemWallClock(), AudioPipelineSeams{});
        });
        if (!rig.errorText().isEmpty()) {
            state.SkipWithError(qPrintable(rig.errorText()));
            return;
        }
        if (const auto refused = rig.startCall(QList<qint32>{4242})) {
            state.SkipWithError(qPrintable(*refused));
            return;
        }

        const QByteArray repSpeech = noiseFrame(1);
        const QByteArray customerSpeech = noiseFrame(2);
        const auto totalFrames = static_cast<qint64>(kLongCallSeconds * 1000 / kFrameMilliseconds);
        qint64 framesSent = 0;
        QElapsedTimer replay;
        replay.start();
        QTimer pump;
        QObject::connect(&pump, &QTimer::timeout, [&] {
            const auto due = std::min(totalFrames, static_cast<qint64>(double(replay.elapsed()) * kSpeedUp / kFrameMilliseconds));
            const QDateTime now = QDateTime::currentDateTimeUtc();
            for (; framesSent < due; ++framesSent) {
                mic->push({AudioChannel::Rep, repSpeech, now});
                customer->push({AudioChannel::Customer, customerSpeech, now});
            }
        });
        pump.start(10);

        // One sample a minute of the call.
        std::vector<double> samples;
        const auto callMinute = std::chrono::milliseconds(static_cast<qint64>(60'000 / kSpeedUp));
        while (framesSent < totalFrames) {
            runFor(callMinute);
            malloc_trim(0);
            samples.push_back(residentMegabytes());
        }
        pump.stop();
        runFor(2s);  // what is still queued drains
        malloc_trim(0);
        samples.push_back(residentMegabytes());
        const bool stillLive = rig.objects().session->isActive();
        const auto dropped = rig.objects().session->audioUplink()->droppedFrameCount();
        rig.screenshot(QStringLiteral("long-call-end-%1").arg(state.range(0)));
        if (!stillLive) {
            state.SkipWithError("the call ended before its two hours");
            return;
        }

        const double firstMinute = samples.front();
        const double peak = *std::max_element(samples.begin(), samples.end());
        state.SetLabel(graphicsApiName(rig.window()).toStdString());
        state.counters["rss_first_minute_mb"] = firstMinute;
        state.counters["rss_end_mb"] = samples.back();
        state.counters["growth_mb"] = samples.back() - firstMinute;
        state.counters["peak_growth_mb"] = peak - firstMinute;
        state.counters["call_minutes"] = double(samples.size() - 1);
        state.counters["uplink_dropped_frames"] = double(dropped);
    }
}
BENCHMARK(BM_LongCallMemory)->ArgName("transcript")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    tx::test::PulseServer pulse;
    server = &pulse;
    QGuiApplication app(argc, argv);
    tx::BundledFontRegistrar::registered();
    benchmark::Initialize(&argc, argv);
    if (!pulse.isRunning()) {
        std::fprintf(stderr, "no sound server: %s\n", qPrintable(pulse.errorText()));
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
