// Start-up to the first drawn frame of the main window, against a bare Qt
// Quick window of the same size in the same run. Run with
// QT_QPA_PLATFORM=offscreen (software) or under Xvfb (OpenGL).
#include "App/AppObjects.h"
#include "Design/BundledFontRegistrar.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

Q_IMPORT_QML_PLUGIN(Talvoranex_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_GuidancePlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_SessionPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_SignInPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_PreFlightPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_HomePlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_LiveWindowPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_SummaryPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_AppPlugin)

namespace {

// Waits until the engine's window has drawn its first frame.
bool waitForFirstFrame(QQmlApplicationEngine& engine) {
    if (engine.rootObjects().isEmpty()) return false;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) return false;
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return true;
}

void BM_BareQuickWindowFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        QQmlApplicationEngine engine;
        engine.loadData(R"(
            import QtQuick
            Window { width: 1240; height: 780; visible: true; color: "#f2efe9"
                Rectangle { anchors.centerIn: parent; width: 12; height: 12; radius: 6; color: "#c8102e" } })");
        if (!waitForFirstFrame(engine)) state.SkipWithError("the bare window did not load");
    }
}
BENCHMARK(BM_BareQuickWindowFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every long-lived object, then the main window on its first screen (sign-in:
// no stored session).
void BM_AppStartupFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir data;
        QSettings defaults(data.filePath("defaults.conf"), QSettings::IniFormat);
        tx::MemorySecretStore secrets;
        tx::AppConfig config;
        config.backendURL = QUrl("http://127.0.0.1:9");
        config.clerkPublishableKey = tx::AppConfig::kDevelopmentPublishableKey;
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        tx::AppObjects objects({.config = config,
                                .bundleInfo = {},
                                .defaults = defaults,
                                .secrets = secrets,
                                .dataDirectory = QDir(data.path()),
                                .engine = engine});
        engine.setInitialProperties(objects.windowProperties());
        engine.load(QUrl("qrc:/Talvoranex/App/TalvoranexWindow.qml"));
        if (!waitForFirstFrame(engine)) state.SkipWithError("the main window did not load");
        state.PauseTiming();
        qDeleteAll(engine.rootObjects());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppStartupFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The objects alone, settings window included, without the main window:
// where the start-up's time goes.
void BM_AppObjectsOnly(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir data;
        QSettings defaults(data.filePath("defaults.conf"), QSettings::IniFormat);
        tx::MemorySecretStore secrets;
        tx::AppConfig config;
        config.backendURL = QUrl("http://127.0.0.1:9");
        config.clerkPublishableKey = tx::AppConfig::kDevelopmentPublishableKey;
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        tx::AppObjects objects({.config = config,
                                .bundleInfo = {},
                                .defaults = defaults,
                                .secrets = secrets,
                                .dataDirectory = QDir(data.path()),
                                .engine = engine});
        benchmark::DoNotOptimize(objects.app.get());
    }
}
BENCHMARK(BM_AppObjectsOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    tx::BundledFontRegistrar::registered();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
