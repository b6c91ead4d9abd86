#include "PulseServer.h"

#include "Audio/Pulse/ProcessAudioFinder.h"
#include "Home/CaptureTargetViewModel.h"
#include "Shell/PreferencesStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace tx;

namespace {

constexpr int kClientStreams = 20;

tx::test::PulseServer* server = nullptr;
QString appRoot;

// 20 streams: the call application and 19 plain players.
class Clients {
public:
    Clients() : m_app(*server, appRoot) {
        const QString speech = server->speechFile(40);
        m_app.play(speech);
        for (int i = 1; i < kClientStreams; ++i) {
            auto player = std::make_unique<QProcess>();
            player->setProcessEnvironment(server->environment());
            player->start(QStringLiteral("paplay"), {speech});
            m_players.push_back(std::move(player));
        }
        m_ready =
            tx::test::waitUntil([] { return ProcessAudioFinder::runningAudioProcesses(false).size() >= kClientStreams; }, 20000);
    }
    ~Clients() {
        for (auto& player : m_players) {
            player->kill();
            player->waitForFinished();
        }
    }
    bool ready() const { return m_ready; }

private:
    tx::test::CallApp m_app;
    std::vector<std::unique_ptr<QProcess>> m_players;
    bool m_ready = false;
};

// Baseline: one listing of the sound server's clients with their processes.
void BM_OneClientListing(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ProcessAudioFinder::runningAudioProcesses(false));
    state.counters["streams"] = double(ProcessAudioFinder::runningAudioProcesses(false).size());
}

// The picker's model with the call application chosen.
struct ChosenApp {
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    UserDefaultsPreferencesStore preferences{settings};
    CaptureTargetViewModel model{preferences};
    bool ready() {
        model.refresh();
        if (model.pickerApps().isEmpty()) return false;
        model.select(model.pickerApps().first());
        return model.status().kind == CaptureStatus::Kind::Ready;
    }
    // Remembered but not running: each tick also looks for it among all processes.
    bool gone() {
        preferences.setCaptureTarget(
            PersistedCaptureTarget::app(QStringLiteral("com.example.Gone"), QStringLiteral("Gone"), std::nullopt));
        model.refresh();
        return model.status().kind == CaptureStatus::Kind::NotRunning;
    }
};

// One refresh all on this (the GUI) thread, as after a choice of the user's:
// one listing, grouping and the remembered application's resolution.
void BM_CaptureTargetRefresh(benchmark::State& state) {
    ChosenApp chosen;
    if (!chosen.ready()) {
        state.SkipWithError("the call application is not listed or did not resolve");
        return;
    }
    for (auto _ : state) chosen.model.refresh();
}

// One tick of Home's poll: the listing on the model's listing thread, the
// rest here. The GUI thread's longest stretch away from its event loop in
// each tick (a zero-interval timer measures the gaps): gui_block_ms is the
// median tick's, gui_block_worst_ms the worst tick's. The GUI thread's
// context switches in the worst tick (involuntary: preempted for another
// task; voluntary: it waited) tell waiting for a core from work; its
// CPU time says nothing here, the probe keeps it spinning. Every tick finds
// what the one before found: notifications_per_tick counts the model's change
// signals, each of which re-evaluates Home's bindings.
void BM_CaptureTargetPollTick(benchmark::State& state, bool (ChosenApp::*choose)()) {
    ChosenApp chosen;
    if (!(chosen.*choose)()) {
        state.SkipWithError("the remembered application did not reach its status");
        return;
    }
    // The choice is written now: left to the event loop, the settings file's
    // flush (with its fdatasync) would land in the first tick.
    chosen.settings.sync();
    double notifications = 0;
    const auto count = [&notifications] { ++notifications; };
    QObject::connect(&chosen.model, &CaptureTargetViewModel::statusChanged, count);
    QObject::connect(&chosen.model, &CaptureTargetViewModel::pickerAppsChanged, count);
    QElapsedTimer sinceTurn;
    double longest = 0;
    struct Tick {
        double longestMs;
        long involuntarySwitches;
        long voluntarySwitches;
    };
    std::vector<Tick> perTick;
    const auto usage = [] {
        rusage now{};
        getrusage(RUSAGE_THREAD, &now);
        return now;
    };
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, double(sinceTurn.nsecsElapsed()) / 1e6);
        sinceTurn.restart();
    });
    for (auto _ : state) {
        longest = 0;
        const rusage before = usage();
        sinceTurn.start();
        probe.start();
        QCoro::waitFor(chosen.model.refreshInBackground());
        longest = std::max(longest, double(sinceTurn.nsecsElapsed()) / 1e6);
        probe.stop();
        const rusage after = usage();
        perTick.push_back({longest, after.ru_nivcsw - before.ru_nivcsw,
                           after.ru_nvcsw - before.ru_nvcsw});
    }
    std::sort(perTick.begin(), perTick.end(), [](const Tick& a, const Tick& b) { return a.longestMs < b.longestMs; });
    state.counters["gui_block_ms"] = perTick[perTick.size() / 2].longestMs;
    const Tick& worst = perTick.back();
    state.counters["gui_block_worst_ms"] = worst.longestMs;
    state.counters["gui_involuntary_worst"] = double(worst.involuntarySwitches);
    state.counters["gui_voluntary_worst"] = double(worst.voluntarySwitches);
    state.counters["notifications_per_tick"] = notifications / double(perTick.size());
}

void configure(benchmark::internal::Benchmark* bench) {
    bench->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(15)->ReportAggregatesOnly(true);
    // The worst tick of all repetitions: "never" is a maximum, not a median.
    bench->ComputeStatistics("max", [](const std::vector<double>& values) {
        return *std::max_element(values.begin(), values.end());
    });
}

}  // namespace

BENCHMARK(BM_OneClientListing)->Apply(configure);
BENCHMARK(BM_CaptureTargetRefresh)->Apply(configure);
BENCHMARK_CAPTURE(BM_CaptureTargetPollTick, app_playing, &ChosenApp::ready)->Apply(configure);
BENCHMARK_CAPTURE(BM_CaptureTargetPollTick, app_gone, &ChosenApp::gone)->Apply(configure);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tx::test::PulseServer pulse;
    if (!pulse.isRunning()) {
        fprintf(stderr, "%s\n", qPrintable(pulse.errorText()));
        return 1;
    }
    server = &pulse;
    appRoot = pulse.directory() + QStringLiteral("/apps");
    ProcessAudioFinder::addApplicationRoot(appRoot);
    Clients streams;
    if (!streams.ready()) {
        fprintf(stderr, "the %d client streams did not start\n", kClientStreams);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
