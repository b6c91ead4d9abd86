#include "App/AppObjects.h"
#include "Core/UserDefaults.h"
#include "Design/BundledFontRegistrar.h"
#include "Platform/Auth/SecretStore.h"
#include "Platform/BundleInfo.h"
#include "Shell/AppConfig.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QStandardPaths>

#include <cstdio>

#include "App/AppPlugins.h"

namespace {

#ifdef NDEBUG
constexpr bool kIsDebugBuild = false;
#else
constexpr bool kIsDebugBuild = true;
#endif

}  // namespace

int main(int argc, char** argv) {
    // An unusable configuration stops the process before anything is shown.
    const QVariantMap info = tx::platform::mainBundleInfo();
    const auto config = tx::AppConfig::resolve(tx::processEnvironment(), info, kIsDebugBuild);
    if (!config) {
        std::fprintf(stderr, "%s\n", tx::describe(config.error()).toLocal8Bit().constData());
        return 1;
    }

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Talvoranex"));
    QGuiApplication::setApplicationVersion(info.value(QStringLiteral("CFBundleShortVersionString")).toString());
    QGuiApplication::setDesktopFileName(tx::platform::bundleIdentifier(info));

    // Outlives every object below: the settings window is built in it.
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The engine's loader thread reads the window's types and their modules
    // while this thread sets up the fonts and the application's objects.
    const QUrl mainWindow(QStringLiteral("qrc:/Talvoranex/App/TalvoranexWindow.qml"));
    const QQmlComponent typesAhead(&engine, mainWindow, QQmlComponent::Asynchronous);

    tx::BundledFontRegistrar::hideSystemCopies();
    tx::BundledFontRegistrar::registered();
    tx::BundledFontRegistrar::useAsApplicationFont();

    const std::unique_ptr<QSettings> defaults = tx::openStandardUserDefaults();
    tx::KeychainSecretStore secrets;
    tx::AppObjects objects({
        .config = *config,
        .bundleInfo = info,
        .defaults = *defaults,
        .secrets = secrets,
        .dataDirectory = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)),
        .engine = engine,
    });

    objects.prepareFirstScreen(engine);
    engine.setInitialProperties(objects.windowProperties());
    engine.load(mainWindow);
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    // Closing the main window, Quit and a terminating signal end a live call first.
    objects.orderlyQuit->watchTerminationSignals();
    if (window) {
        objects.adoptMainWindow(window);
        // TX_REPORT_FIRST_FRAME: the process start-up bench times the whole process by this line.
        const bool reportFirstFrame = qEnvironmentVariableIsSet("TX_REPORT_FIRST_FRAME");
        QObject::connect(
            window, &QQuickWindow::frameSwapped, &app,
            [&objects, reportFirstFrame] {
                if (reportFirstFrame) {
                    std::puts("first frame");
                    std::fflush(stdout);
                }
                objects.windowShown();
            },
            Qt::SingleShotConnection);
    }
    const int status = QGuiApplication::exec();
    // The window goes before the objects it shows.
    qDeleteAll(engine.rootObjects());
    return status;
}
