#include "PulseServer.h"

#include "Audio/Pulse/ProcessAudioFinder.h"
#include "Home/CaptureTargetViewModel.h"
#include "Shell/PreferencesStore.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

// One poll tick of the picker's model on this (the GUI) thread: the call-app
// listing for the picker, the full listing for the status, grouping and the
// remembered application's resolution.
void BM_CaptureTargetRefresh(benchmark::State& state) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    UserDefaultsPreferencesStore preferences(settings);
    CaptureTargetViewModel model(preferences);
    model.refresh();
    if (model.pickerApps().isEmpty()) {
        state.SkipWithError("the call application is not listed");
        return;
    }
    model.select(model.pickerApps().first());
    for (auto _ : state) model.refresh();
    if (model.status().kind != CaptureStatus::Kind::Ready) state.SkipWithError("the call application did not resolve");
}

void configure(benchmark::internal::Benchmark* bench) {
    bench->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(15)->ReportAggregatesOnly(true);
}

}  // namespace

BENCHMARK(BM_OneClientListing)->Apply(configure);
BENCHMARK(BM_CaptureTargetRefresh)->Apply(configure);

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
