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

#include "App/AppPlugins.h"

namespace {

const QUrl kBareWindow(QStringLiteral("qrc:/bench/BareWindow.qml"));
const QUrl kMainWindow(QStringLiteral("qrc:/Talvoranex/App/TalvoranexWindow.qml"));

// Waits until `window` has drawn its first frame.
bool waitForFirstFrame(QQuickWindow* window) {
    if (!window) return false;
    QEventLoop loop;
    bool drawn = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        drawn = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return drawn;
}

// The application's long-lived objects as the process makes them, over an
// empty data directory: no stored session, so the main window opens on sign-in.
struct AppUnderTest {
    explicit AppUnderTest(QQmlEngine& engine)
        : objects({.config = config(),
                   .bundleInfo = {},
                   .defaults = defaults,
                   .secrets = secrets,
                   .dataDirectory = QDir(data.path()),
                   .engine = engine}) {}

    static tx::AppConfig config() {
        tx::AppConfig config;
        config.backendURL = QUrl(QStringLiteral("http://127.0.0.1:9"));
        config.clerkPublishableKey = tx::AppConfig::kDevelopmentPublishableKey;
        return config;
    }

    QTemporaryDir data;
    QSettings defaults{data.filePath(QStringLiteral("defaults.conf")), QSettings::IniFormat};
    tx::MemorySecretStore secrets;
    tx::AppObjects objects;
};

enum class Objects { None, App };

// One start per iteration: a fresh engine, the application's objects when
// asked, and `window` (empty: none) loaded over them up to its first drawn
// frame. Tearing down is not timed.
void startUpToFirstFrame(benchmark::State& state, Objects objects, const QUrl& window) {
    for (auto _ : state) {
        auto engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        std::unique_ptr<AppUnderTest> app;
        if (objects == Objects::App) {
            app = std::make_unique<AppUnderTest>(*engine);
            engine->setInitialProperties(app->objects.windowProperties());
        }
        if (!window.isEmpty()) {
            engine->load(window);
            const auto roots = engine->rootObjects();
            if (!waitForFirstFrame(roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first()))) {
                state.SkipWithError("the window drew no frame");
                break;
            }
        }
        state.PauseTiming();
        // The windows go before the objects they show, the objects before the engine.
        qDeleteAll(engine->rootObjects());
        app.reset();
        engine.reset();
        state.ResumeTiming();
    }
}

void BM_BareQuickWindowFirstFrame(benchmark::State& state) { startUpToFirstFrame(state, Objects::None, kBareWindow); }
BENCHMARK(BM_BareQuickWindowFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Every long-lived object, then the main window on its first screen.
void BM_AppStartupFirstFrame(benchmark::State& state) { startUpToFirstFrame(state, Objects::App, kMainWindow); }
BENCHMARK(BM_AppStartupFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The objects alone, without the main window: where the start-up's time goes.
void BM_AppObjectsOnly(benchmark::State& state) { startUpToFirstFrame(state, Objects::App, {}); }
BENCHMARK(BM_AppObjectsOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// What the settings window costs on its first opening, now that start-up no
// longer builds it.
void BM_SettingsFirstOpen(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<QQmlApplicationEngine>();
        auto app = std::make_unique<AppUnderTest>(*engine);
        state.ResumeTiming();
        app->objects.settingsScene->openSettings();
        if (!waitForFirstFrame(app->objects.settingsScene->window())) {
            state.SkipWithError("settings drew no frame");
            break;
        }
        state.PauseTiming();
        app.reset();
        engine.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SettingsFirstOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    tx::BundledFontRegistrar::registered();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
