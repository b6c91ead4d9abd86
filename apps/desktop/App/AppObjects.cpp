/*
 * Builds the application's object graph and hands it to QML. The AppObjects constructor makes the
 * services first (preferences, updater, authentication, crash reporting), then the call session on
 * top of them, then the view models, scenes and quit handling, each step taking references or
 * pointers to earlier results. The coroutines at the top carry sign-out and quitting; they hold
 * QPointers because their target may be destroyed while they are suspended. After construction the
 * caller passes windowProperties() to the main window's QML, and prepareFirstScreen(),
 * adoptMainWindow() and windowShown() follow the window from before loading until it is on screen.
 */
#include "App/AppObjects.h"

#include "Design/AppMenuIcon.h"
#include "Design/KeyboardFocus.h"
#include "Design/ReturnKeyActivation.h"
#include "LiveStream/QtWebSocketTransport.h"
#include "LiveStream/ReconnectClock.h"
#include "Platform/Auth/AuthError.h"
#include "PreFlight/PreFlightState.h"
#include "Shell/DeviceFingerprint.h"
#include "SignIn/SignInFlow.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QPointer>
#include <QQmlEngine>
#include <QVersionNumber>

namespace tx {
namespace {

constexpr double kReconnectWindowSeconds = 30;
constexpr std::chrono::seconds kHealthRetryDelay{2};

// The session controller's sign-out: every session of the authentication
// client. A free coroutine, so the frame owns what it uses.
QCoro::Task<tl::expected<void, QString>> signOutEverywhere(QPointer<AuthClient> client) {
    // A client that is already gone counts as a successful sign-out, since there is no session
    // left to end.
    if (!client) co_return {};
    auto signingOut = client->signOut();
    const auto result = co_await signingOut;
    if (!result) co_return tl::unexpected(describe(result.error()));
    co_return {};
}

// The settings window's sign-out goes through the session controller, which
// ends a running call first.
QCoro::Task<> signOutThrough(QPointer<CoachingSessionState> session) {
    if (!session) co_return;
    auto signingOut = session->signOut();
    co_await signingOut;
}

// Quitting ends the call as "End call" does, after a stop already under way.
QCoro::Task<> endCallBeforeQuitting(QPointer<CoachingSessionState> session) {
    // The flag is read again after each signal, because a change signal alone does not say that
    // the stop has finished. The pointer is tested again too, as the session may have gone during
    // the wait.
    while (session && session->isStopping()) {
        auto stopped = qCoro(session.data(), &CoachingSessionState::isStoppingChanged);
        co_await stopped;
    }
    // A call that is still starting is ended as well. With no call at all this returns at once and
    // onStop() is not run.
    if (!session || !(session->isActive() || session->isStarting())) co_return;
    auto stopping = session->onStop();
    co_await stopping;
}

}  // namespace

HomeCreditsTile::HomeCreditsTile(HomeViewModel& home) : m_home(home) {
    // Passes the model's signal on as the tile's own. With the tile as receiver, the connection
    // ends when either object is destroyed.
    QObject::connect(&home, &HomeViewModel::creditsChanged, this, &CreditsTileProviding::creditsChanged);
}

CallScreenStates::CallScreenStates(CoachingSessionState& session, ContentViewState::Action startAnotherCall,
                                   ContentViewState::Action exitToHome)
    : m_session(session), m_startAnotherCall(std::move(startAnotherCall)), m_exitToHome(std::move(exitToHome)) {}

ContentViewState* CallScreenStates::make(QObject* screen) {
    auto* state = new ContentViewState(&m_session, m_startAnotherCall, m_exitToHome, screen);
    // Explicit C++ ownership keeps the QML garbage collector from deleting the returned object;
    // its parent screen does that.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    return state;
}

// The order of the steps matters: most objects receive references or raw pointers to members made
// above them. The application object must already exist, since its instance is dereferenced here,
// and the engine, defaults and secret store in the options are handed on by reference or address,
// so they have to outlive this object.
AppObjects::AppObjects(Options options) {
    // The pickers of both windows show call applications' icons through these.
    AppMenuIcon::installImageProviders(options.engine);
    ReturnKeyActivation::install(*QCoreApplication::instance());
    KeyboardFocus::install(*QCoreApplication::instance());
    // A missing bundle key gives an empty string here and therefore a null version number for the
    // updater.
    const QString version = options.bundleInfo.value(QStringLiteral("CFBundleShortVersionString")).toString();

    preferences = std::make_unique<UserDefaultsPreferencesStore>(options.defaults);
    settingsNavigator = std::make_unique<SettingsNavigator>();

    updater = std::make_unique<platform::SoftwareUpdater>(platform::SoftwareUpdater::Options{
        .feedURL = QUrl(options.bundleInfo.value(QStringLiteral("TXUpdateFeedURL")).toString()),
        .runningVersion = QVersionNumber::fromString(version),
        .settings = &options.defaults,
        .network = &network,
    });
    // The delegate is set before the updater starts, so that whatever starting reports already has
    // a receiver.
    updater->setDelegate(&updateAvailability);
    updater->startUpdater();

    // A key that does not decode leaves the client signed out; its operations then fail.
    auth = std::make_unique<AuthClient>(AuthClient::Options{
        .publishableKey = options.config.clerkPublishableKey, .network = &network, .secrets = &options.secrets});
    auth->start();

    // Without a DSN the reporter stays null, which is why later uses test the pointer first.
    if (options.config.sentryDSN) {
        crashReporter =
            platform::CrashReporter::start({.dsn = *options.config.sentryDSN,
                                            .environment = options.config.deploymentEnv,
                                            .release = platform::releaseName(version)},
                                           QDir(options.dataDirectory.filePath(QStringLiteral("crash-reports"))), &network);
    }

    // Resolved once: the call service, the WebSocket client and the health service receive the
    // same value and so address the same backend. A later change of the stored override does not
    // reach them from here.
    backendBase = AppConfig::resolveBackendBase(preferences->backendURLOverride(), options.config.backendURL);
    callSessionService = std::make_shared<CallSessionService>(backendBase, sessionTokenProvider(*auth), &network);

    liveCallThread = std::make_shared<ExecutorThread>("live-call");
    wsClient = std::make_shared<WebSocketClient>(backendBase, std::make_shared<QtWebSocketTransport>(), kReconnectWindowSeconds,
                                                 std::make_shared<MonotonicReconnectClock>(), systemSleep(), systemWallClock(),
                                                 liveCallThread);
    CoachingSessionSeams seams;
    seams.signOut = [client = QPointer<AuthClient>(auth.get())] { return signOutEverywhere(client); };
    // Set only when a factory was given, so that otherwise the seam keeps its default.
    if (options.makePipeline) seams.makePipeline = std::move(options.makePipeline);
    // The identity lambda keeps a plain pointer to the authentication client. That holds because
    // auth is declared before session and is therefore destroyed after it; reordering the members
    // would break this.
    session = std::make_unique<CoachingSessionState>(
        false, QStringLiteral("Rep"), callSessionService, wsClient, preferences->lastSelectedScriptID(), std::nullopt,
        options.config.interventionTimeout, [client = auth.get()] { return RepIdentity::current(client); }, std::move(seams));

    flow = std::make_unique<AppFlowState>(*preferences, *session, PreFlightState::factory(*callSessionService, *preferences),
                                          &DeviceFingerprint::current);

    healthService = std::make_unique<BackendHealthService>(backendBase, &network, kHealthRetryDelay);
    // The view models are built over references to the members above, so those members must not be
    // reset or replaced while the models exist.
    homeViewModel = std::make_unique<HomeViewModel>(*session, *flow, *callSessionService, *healthService, *preferences);
    scriptSelection = std::make_unique<ScriptSelectionViewModel>(*callSessionService, *preferences, *session);
    captureTarget = std::make_unique<CaptureTargetViewModel>(*preferences);

    welcomeViewModel = std::make_unique<WelcomeViewModel>(*callSessionService);

    // The authentication client, flow and crash reporter go in as plain pointers; all three are
    // declared before app and outlive it.
    app = std::make_unique<TalvoranexApp>(TalvoranexApp::Parts{
        .preferences = *preferences,
        .updateAvailability = updateAvailability,
        .updater = *updater,
        .auth = auth.get(),
        .flow = flow.get(),
        .setReportUser =
            [reporter = crashReporter.get()](const std::optional<QString>& userID) {
                if (reporter) reporter->setUser(userID);
            },
    });
    QObject::connect(app.get(), &TalvoranexApp::signedInUserChanged, welcomeViewModel.get(),
                     &WelcomeViewModel::signedInUserChanged);

    // The states made from these actions live as long as their QML screens, not as long as this
    // object, so each action checks that its target still exists.
    callScreens = std::make_unique<CallScreenStates>(
        *session,
        [home = QPointer<HomeViewModel>(homeViewModel.get())] {
            if (home) home->requestStartCall();
        },
        [flow = QPointer<AppFlowState>(flow.get())] {
            if (flow) flow->goHome();
        });

    homeCredits = std::make_unique<HomeCreditsTile>(*homeViewModel);
    // Has to follow app, which supplies the update checks, and homeCredits, which supplies the
    // tile.
    settingsViewModel = std::make_unique<SettingsViewModel>(SettingsViewModel::Parts{
        .preferences = *preferences,
        .calcomService = *callSessionService,
        .navigator = *settingsNavigator,
        .updateAvailability = &updateAvailability,
        .updater = updater.get(),
        .updateChecks = app->updateChecks(),
        .auth = auth.get(),
        .credits = homeCredits.get(),
        .signOut = [controller = QPointer<CoachingSessionState>(session.get())] { return signOutThrough(controller); },
    });
    settingsScene = std::make_unique<SettingsScene>(options.engine, *settingsViewModel);

    // A stop already under way also counts as being in a call. If the user quits at that moment,
    // inCall is true, endCall waits for isStopping to clear, finds the session neither active nor
    // starting, and returns without a second stop.
    orderlyQuit = std::make_unique<OrderlyQuit>(OrderlyQuit::Seams{
        .inCall =
            [controller = QPointer<CoachingSessionState>(session.get())] {
                return controller && (controller->isActive() || controller->isStarting() || controller->isStopping());
            },
        .endCall = [controller = QPointer<CoachingSessionState>(session.get())] { return endCallBeforeQuitting(controller); },
        .quit = options.quit ? std::move(options.quit) : [] { QCoreApplication::exit(0); },
    });
}

// Members are destroyed in reverse declaration order, so dependants go before what they refer to,
// and the network manager goes last.
AppObjects::~AppObjects() = default;

// The keys are the property names the QML relies on. The values are plain pointers that own
// nothing, so the window must not use them after this object is gone.
QVariantMap AppObjects::windowProperties() {
    return {
        {QStringLiteral("app"), QVariant::fromValue(app.get())},
        {QStringLiteral("session"), QVariant::fromValue(session.get())},
        {QStringLiteral("welcomeViewModel"), QVariant::fromValue(welcomeViewModel.get())},
        {QStringLiteral("homeViewModel"), QVariant::fromValue(homeViewModel.get())},
        {QStringLiteral("scriptSelection"), QVariant::fromValue(scriptSelection.get())},
        {QStringLiteral("captureTarget"), QVariant::fromValue(captureTarget.get())},
        {QStringLiteral("callScreens"), QVariant::fromValue(callScreens.get())},
        {QStringLiteral("settingsScene"), QVariant::fromValue(settingsScene.get())},
        {QStringLiteral("settingsNavigator"), QVariant::fromValue(settingsNavigator.get())},
        {QStringLiteral("orderlyQuit"), QVariant::fromValue(orderlyQuit.get())},
    };
}

void AppObjects::prepareFirstScreen(QQmlEngine& engine) {
    if (app->rootScreen() != TalvoranexApp::RootScreen::SignIn) return;
    // The screen the main window's row loads for the sign-in.
    m_firstScreenTypes = std::make_unique<QQmlComponent>(&engine, QUrl(QStringLiteral("qrc:/Talvoranex/App/SignInScreen.qml")),
                                                         QQmlComponent::Asynchronous);
    prepareSignInFonts();
}

// The menu builder is called by name, so renaming buildApplicationMenu in the window's QML fails
// only at run time. The single-shot connection limits it to the first frame.
void AppObjects::adoptMainWindow(QQuickWindow* window) {
    orderlyQuit->guardWindow(window);
    settingsScene->setMainWindow(window);
    // Drawn on the render thread; the menu is built on the window's, queued
    // so that whatever else waits for the first frame runs before it.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window] { QMetaObject::invokeMethod(window, "buildApplicationMenu", Qt::QueuedConnection); }, Qt::SingleShotConnection);
}

void AppObjects::windowShown() {
    if (crashReporter) crashReporter->sendPending();
}

}  // namespace tx
