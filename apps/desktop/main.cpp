#include "Design/BundledFontRegistrar.h"
#include "Platform/Auth/AuthClient.h"
#include "Platform/Auth/SecretStore.h"
#include "Platform/BundleInfo.h"
#include "Platform/SoftwareUpdate/SoftwareUpdater.h"
#include "Shell/AppConfig.h"
#include "Shell/PreferencesStore.h"
#include "Shell/TalvoranexApp.h"
#include "Shell/UpdateAvailabilityModel.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>
#include <QSettings>
#include <QVersionNumber>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Talvoranex_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_SignInPlugin)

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
    tx::BundledFontRegistrar::registered();

    tx::UpdateAvailabilityModel updateAvailability;
    const std::unique_ptr<QSettings> defaults = tx::openStandardUserDefaults();
    tx::UserDefaultsPreferencesStore preferences(*defaults);

    QNetworkAccessManager network;
    tx::KeychainSecretStore secrets;
    // A key that does not decode leaves the client signed out; its operations then fail.
    tx::AuthClient auth({.publishableKey = config->clerkPublishableKey, .network = &network, .secrets = &secrets});
    auth.start();
    tx::platform::SoftwareUpdater updater({
        .feedURL = QUrl(info.value(QStringLiteral("TXUpdateFeedURL")).toString()),
        .runningVersion = QVersionNumber::fromString(QGuiApplication::applicationVersion()),
        .settings = defaults.get(),
        .network = &network,
    });
    updater.setDelegate(&updateAvailability);
    updater.startUpdater();

    tx::TalvoranexApp root(
        {.preferences = preferences, .updateAvailability = updateAvailability, .updater = updater, .auth = &auth});

    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&root)},
                                 {QStringLiteral("signInView"), QUrl(QStringLiteral("qrc:/Talvoranex/SignIn/SignInView.qml"))}});
    engine.load(QUrl(QStringLiteral("qrc:/Talvoranex/Shell/MainWindow.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
