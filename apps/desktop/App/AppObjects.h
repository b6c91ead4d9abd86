#pragma once

#include "Backend/BackendHealthService.h"
#include "Backend/CallSessionService.h"
#include "Home/CaptureTargetViewModel.h"
#include "Home/HomeViewModel.h"
#include "Home/ScriptSelectionViewModel.h"
#include "LiveStream/WebSocketClient.h"
#include "Platform/Auth/AuthClient.h"
#include "Platform/CrashReporting/CrashReporter.h"
#include "Platform/SoftwareUpdate/SoftwareUpdater.h"
#include "PreFlight/WelcomeViewModel.h"
#include "Session/CoachingSessionState.h"
#include "Session/ContentViewState.h"
#include "Settings/SettingsNavigator.h"
#include "Settings/SettingsPanes.h"
#include "Settings/SettingsScene.h"
#include "Settings/SettingsViewModel.h"
#include "Shell/AppConfig.h"
#include "Shell/AppFlowState.h"
#include "Shell/OrderlyQuit.h"
#include "Shell/PreferencesStore.h"
#include "Shell/TalvoranexApp.h"
#include "Shell/UpdateAvailabilityModel.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QSettings>
#include <QVariantMap>

#include <memory>

class QQmlEngine;

namespace tx {

// The settings window's Credits pane shows the home model's credits tile.
class HomeCreditsTile final : public CreditsTileProviding {
public:
    explicit HomeCreditsTile(HomeViewModel& home);
    TileState<CreditBalanceResponse> credits() const override { return m_home.credits(); }

private:
    HomeViewModel& m_home;
};

// Makes the call screen's state each time the call screen is shown; the
// state goes with the screen.
class CallScreenStates : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made at start-up")
public:
    CallScreenStates(CoachingSessionState& session, ContentViewState::Action startAnotherCall,
                     ContentViewState::Action exitToHome);
    // Owned by `screen`.
    Q_INVOKABLE tx::ContentViewState* make(QObject* screen);

private:
    CoachingSessionState& m_session;
    ContentViewState::Action m_startAnotherCall;
    ContentViewState::Action m_exitToHome;
};

// Every long-lived object of the process, made once, in start-up order, and
// shared by the main window and the settings window until the process ends.
// Declaration order is construction order.
class AppObjects {
public:
    struct Options {
        AppConfig config;
        QVariantMap bundleInfo;  // the build's bundle keys
        QSettings& defaults;     // the user defaults
        SecretStore& secrets;    // where the authentication client keeps its session
        QDir dataDirectory;      // crash reports live under it
        QQmlEngine& engine;      // the settings window is built in it
        // Each call's audio pipeline; none: the sound server's captures.
        CoachingSessionSeams::PipelineFactory makePipeline = {};
        // Leaves the event loop once quitting may go ahead; none: the application's own.
        std::function<void()> quit = {};
    };

    explicit AppObjects(Options options);
    ~AppObjects();

    // The objects the main window's QML is made over.
    QVariantMap windowProperties();
    // Before the main window loads, while the QML loader thread still reads
    // its types: when the window will open on the sign-in screen, asks that
    // thread for the screen's types too and gets its fonts ready here, so the
    // screen is made without waiting for either.
    void prepareFirstScreen(QQmlEngine& engine);
    // The main window, once loaded: closing it quits in order (a call is ended
    // first), the settings window opens over it, and its application menu is
    // built once its first frame is drawn.
    void adoptMainWindow(QQuickWindow* window);
    // Pending crash reports go out once the window is on screen, never before.
    void windowShown();

    QNetworkAccessManager network;  // the one shared HTTP session
    UpdateAvailabilityModel updateAvailability;
    std::unique_ptr<UserDefaultsPreferencesStore> preferences;
    std::unique_ptr<SettingsNavigator> settingsNavigator;
    std::unique_ptr<platform::SoftwareUpdater> updater;
    std::unique_ptr<AuthClient> auth;
    std::unique_ptr<platform::CrashReporter> crashReporter;  // none without a DSN
    QUrl backendBase;
    std::shared_ptr<CallSessionService> callSessionService;
    // The live call's network objects (client, uplink, event router) share it.
    std::shared_ptr<ExecutorThread> liveCallThread;
    std::shared_ptr<WebSocketClient> wsClient;
    std::unique_ptr<CoachingSessionState> session;
    std::unique_ptr<AppFlowState> flow;
    std::unique_ptr<BackendHealthService> healthService;
    std::unique_ptr<HomeViewModel> homeViewModel;
    std::unique_ptr<ScriptSelectionViewModel> scriptSelection;
    std::unique_ptr<CaptureTargetViewModel> captureTarget;
    std::unique_ptr<WelcomeViewModel> welcomeViewModel;
    std::unique_ptr<TalvoranexApp> app;
    std::unique_ptr<CallScreenStates> callScreens;
    std::unique_ptr<HomeCreditsTile> homeCredits;
    std::unique_ptr<SettingsViewModel> settingsViewModel;
    std::unique_ptr<SettingsScene> settingsScene;
    std::unique_ptr<OrderlyQuit> orderlyQuit;

private:
    std::unique_ptr<QQmlComponent> m_firstScreenTypes;
};

}  // namespace tx
