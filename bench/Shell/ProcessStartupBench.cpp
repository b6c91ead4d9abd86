// Start-up of the whole application process, from exec to its first drawn
// frame, against a bare Qt Quick window process, in interleaved pairs so that
// a busy machine slows both alike. Run with QT_QPA_PLATFORM=offscreen
// QT_QUICK_BACKEND=software, or under Xvfb.
#include "Shell/AppConfig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

struct Start {
    double wallMs = 0;
    double cpuMs = 0;  // the process's own, up to the first frame
};

// The child's user and system time so far, from /proc.
double cpuMsOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    return ticks * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

// Runs `program` until it prints "first frame"; none when it never does.
std::optional<Start> startOnce(const QString& program, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    const QDeadlineTimer deadline(20000);
    QByteArray out;
    while (!out.contains("first frame")) {
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning) return std::nullopt;
        process.waitForReadyRead(5);
        out += process.readAllStandardOutput();
    }
    Start start{double(clock.nsecsElapsed()) / 1e6, cpuMsOf(process.processId())};
    process.kill();
    process.waitForFinished();
    return start;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each iteration is one pair, the order alternating; the counters are the
// medians over all pairs and their ratios.
void BM_ProcessStartupPairs(benchmark::State& state) {
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No stored session and no keyring: the application opens on sign-in.
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.filePath("no-bus"));
    environment.insert(QStringLiteral("BACKEND_URL"), QStringLiteral("http://127.0.0.1:9"));
    environment.insert(QStringLiteral("CLERK_PUBLISHABLE_KEY"), QLatin1String(tx::AppConfig::kDevelopmentPublishableKey));
    environment.insert(QStringLiteral("TX_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    environment.remove(QStringLiteral("SENTRY_DSN_MACOS"));

    std::vector<double> bareWall, bareCpu, appWall, appCpu;
    bool appFirst = false;
    for (auto _ : state) {
        std::optional<Start> bare, app;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == appFirst)
                app = startOnce(QStringLiteral(TX_APP_BINARY), environment);
            else
                bare = startOnce(QStringLiteral(TX_BARE_WINDOW_BINARY), environment);
        }
        appFirst = !appFirst;
        if (!bare || !app) {
            state.SkipWithError("a process drew no frame");
            return;
        }
        state.SetIterationTime((bare->wallMs + app->wallMs) / 1000.0);
        bareWall.push_back(bare->wallMs);
        bareCpu.push_back(bare->cpuMs);
        appWall.push_back(app->wallMs);
        appCpu.push_back(app->cpuMs);
    }
    state.counters["bare_wall_ms"] = median(bareWall);
    state.counters["app_wall_ms"] = median(appWall);
    state.counters["bare_cpu_ms"] = median(bareCpu);
    state.counters["app_cpu_ms"] = median(appCpu);
    state.counters["wall_ratio"] = median(appWall) / median(bareWall);
    state.counters["cpu_ratio"] = median(appCpu) / median(bareCpu);
}
BENCHMARK(BM_ProcessStartupPairs)->Iterations(12)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
