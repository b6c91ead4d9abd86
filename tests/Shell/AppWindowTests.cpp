#include "App/AppObjects.h"
#include "PreFlight/PreFlightState.h"
#include "Shell/DeviceFingerprint.h"
#include "Summary/AppointmentSlot.h"

#include "BundledFonts.h"
#include "DevBackend.h"
#include "Design/BundledFontRegistrar.h"
#include "FocusWalk.h"
#include "PulseTest.h"
#include "QmlViewWindow.h"
#include "SignInStandIn.h"
#include "UpdateCheckAnswer.h"
#include "UpdateFeedServer.h"
#include "WaitUntil.h"

#include <QJsonDocument>
#include <QtQml/qqmlextensionplugin.h>
#include <QDir>
#include <QJSValue>
#include <QJsonArray>
#include <QNetworkReply>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "App/AppPlugins.h"

#include <algorithm>

using namespace tx;
using Root = TalvoranexApp::RootScreen;
using Screen = AppFlowState::AppScreen;

namespace {

QQuickItem* findIn(QQuickItem* root, QLatin1StringView name) {
    for (QQuickItem* child : root->childItems()) {
        if (!child->isVisible()) continue;
        if (child->objectName() == name) return child;
        if (QQuickItem* found = findIn(child, name)) return found;
    }
    return nullptr;
}

// The application's own objects over the development backend and its
// sign-in stand-in, a private sound server, and the window the application
// shows.
class AppWindowTest : public test::PulseTest {
protected:
    void SetUp() override {
        test::PulseTest::SetUp();
        ASSERT_TRUE(backend.loadError().isEmpty());
        standIn = dev::SignInStandIn::attach(backend);
        ASSERT_NE(backend.start(0), 0);
        const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(backend.port());
        AppConfig config;
        config.backendURL = QUrl(origin);
        config.clerkPublishableKey = standIn->publishableKey();
        config.sentryDSN = QStringLiteral("http://dev-crash-key@127.0.0.1:%1/7").arg(backend.port());
        config.deploymentEnv = QStringLiteral("test");
        engine.addImportPath(QStringLiteral("qrc:/"));
        BundledFontRegistrar::useAsApplicationFont();
        objects = std::make_unique<AppObjects>(AppObjects::Options{
            .config = config,
            .bundleInfo = bundleInfo,
            .defaults = defaults,
            .secrets = secrets,
            .dataDirectory = QDir(data.path()),
            .engine = engine,
            .quit = [this] { ++quits; },
        });
    }

    void TearDown() override {
        qDeleteAll(engine.rootObjects());
        // The application keeps its sign-in client and network until exit, and
        // each request ends by its deadline. A test ends mid-load instead: its
        // requests (a session token the loads wait for, say) are let end here,
        // so nothing waits on them when the objects go.
        if (!objects) return;
        test::runPendingEvents();
        EXPECT_TRUE(test::waitUntil([this] {
            return std::ranges::none_of(objects->network.findChildren<QNetworkReply*>(), &QNetworkReply::isRunning);
        }));
        test::QmlViewWindow::dropCachedImages();
    }

    void showWindow() {
        engine.setInitialProperties(objects->windowProperties());
        engine.load(QUrl("qrc:/Talvoranex/App/TalvoranexWindow.qml"));
        ASSERT_EQ(engine.rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        ASSERT_TRUE(window);
        objects->adoptMainWindow(window);
    }

    QQuickItem* find(const char* name) { return findIn(window->contentItem(), QLatin1StringView(name)); }
    bool shows(const char* name) { return find(name) != nullptr; }
    bool showsScreen(Root screen, const char* item) {
        return test::waitUntil([&] { return objects->app->rootScreen() == screen && shows(item); });
    }
    // A click in the middle of the named item, in the main window unless `in` names another.
    void click(const char* name, QQuickWindow* in = nullptr) {
        if (!in) in = window;
        QQuickItem* item = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (item = findIn(in->contentItem(), QLatin1StringView(name))) != nullptr; }))
            << name << " on screen " << int(objects->app->rootScreen());
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(in, Qt::LeftButton, {}, centre.toPoint());
    }
    void screenshot(const QString& name, QQuickWindow* of = nullptr) {
        if (!of) of = window;
        QTest::qWait(100);
        // The software renderer's pictures go apart from the Xvfb run's.
        const QString dir = of->rendererInterface()->graphicsApi() == QSGRendererInterface::Software
                                ? QStringLiteral(TX_SCREENSHOT_DIR "/software")
                                : QStringLiteral(TX_SCREENSHOT_DIR);
        QDir().mkpath(dir);
        EXPECT_TRUE(of->grabWindow().save(QStringLiteral("%1/%2.png").arg(dir, name)));
        EXPECT_TRUE(test::showsOnlyBundledFonts(of)) << name.toStdString();
    }
    // The run the pre-flight screen shows.
    QObject* shownRun() {
        for (QQuickItem* item = find("stepContent"); item; item = item->parentItem())
            if (const QVariant run = item->property("state"); run.canConvert<QObject*>() && run.value<QObject*>())
                return run.value<QObject*>();
        return nullptr;
    }
    void signIn() {
        auto signingIn = objects->auth->signInWithPassword("rep@talvoranex.dev", "talvoranex-dev");
        ASSERT_TRUE(QCoro::waitFor(signingIn));
    }
    QList<QJsonObject> sessionUpdates() {
        QList<QJsonObject> found;
        for (const QJsonObject& envelope : backend.state().crashEnvelopes)
            for (const QJsonValue& item : envelope.value("items").toArray())
                if (item.toObject().value("type") == "session") found.append(item.toObject().value("payload").toObject());
        return found;
    }

    QVariantMap bundleInfo;  // the build's keys: none set
    dev::DevBackend backend;
    dev::SignInStandIn* standIn = nullptr;
    QTemporaryDir data;
    QSettings defaults{data.filePath("defaults.conf"), QSettings::IniFormat};
    MemorySecretStore secrets;
    QQmlApplicationEngine engine;
    std::unique_ptr<AppObjects> objects;
    QQuickWindow* window = nullptr;
    int quits = 0;
};

TEST_F(AppWindowTest, EachRowOfTheSwitchShowsItsScreenFromSignInToSignOut) {
    showWindow();
    ASSERT_TRUE(showsScreen(Root::SignIn, "signInCard"));
    screenshot("sign-in");

    // A first sign-in on this machine: the welcome screen, over its consent line.
    signIn();
    ASSERT_TRUE(showsScreen(Root::Welcome, "getStartedButton"));
    EXPECT_EQ(objects->flow->currentClerkUserID(), objects->auth->currentUser()->id);
    EXPECT_TRUE(
        test::waitUntil([&] { return objects->welcomeViewModel->consentKind() != WelcomeViewModel::ConsentKind::Loading; }));
    screenshot("welcome");
    // It hides every other screen, the call included.
    objects->flow->setScreen(Screen::call());
    EXPECT_EQ(objects->app->rootScreen(), Root::Welcome);
    objects->flow->goHome();

    click("getStartedButton");
    ASSERT_TRUE(showsScreen(Root::Home, "greeting"));
    EXPECT_TRUE(find("greeting")->property("text").toString().contains("Alex"));
    screenshot("home");

    // An optional check may be left; a required one may not.
    objects->flow->beginPreFlight(false);
    ASSERT_TRUE(showsScreen(Root::PreFlight, "stepContent"));
    EXPECT_TRUE(shows("backToHome"));
    screenshot("pre-flight");
    click("backToHome");
    ASSERT_TRUE(showsScreen(Root::Home, "greeting"));
    EXPECT_EQ(objects->flow->activePreFlight(), nullptr);
    objects->flow->beginPreFlight(true);
    ASSERT_TRUE(showsScreen(Root::PreFlight, "stepContent"));
    EXPECT_FALSE(shows("backToHome"));
    screenshot("pre-flight-required");
    // A new run on the pre-flight screen is the one the screen shows.
    objects->flow->beginPreFlight(true);
    ASSERT_TRUE(showsScreen(Root::PreFlight, "stepContent"));
    EXPECT_TRUE(test::waitUntil([&] { return shownRun() == objects->flow->activePreFlight(); }));
    objects->flow->abortPreFlight();

    objects->flow->setScreen(Screen::call());
    ASSERT_TRUE(showsScreen(Root::Call, "titleBar"));
    EXPECT_EQ(window->minimumSize(), QSize(1000, 640));
    screenshot("call");
    // The screen's state is its own: made for this showing, its way home the flow's.
    QObject* callState = nullptr;
    for (QQuickItem* item = find("titleBar"); item && !callState; item = item->parentItem())
        callState = item->property("contentState").value<QObject*>();
    ASSERT_TRUE(callState);
    QPointer<QObject> shownState(callState);
    QMetaObject::invokeMethod(callState, "exitToHome");
    ASSERT_TRUE(showsScreen(Root::Home, "greeting"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownState.isNull(); }, 5000));  // deferred deletes run here

    // The pre-flight screen without a run falls back to home at once.
    objects->flow->setScreen(Screen::preFlight(false));
    EXPECT_TRUE(showsScreen(Root::Home, "greeting"));

    // Settings: the one window over the same objects, opened from the main window.
    window->property("openSettings").value<QJSValue>().call();
    ASSERT_TRUE(objects->settingsScene->window());
    EXPECT_TRUE(test::waitUntil([&] { return objects->settingsScene->window()->isVisible(); }));
    objects->settingsScene->window()->close();

    // Sign-out goes through the session controller: the flag is cleared, the
    // flow is back home and the sign-in screen shows.
    objects->session->setHasPassedPreFlight(true);
    click("signOutButton");
    ASSERT_TRUE(showsScreen(Root::SignIn, "signInCard"));
    EXPECT_FALSE(objects->session->hasPassedPreFlight());
    EXPECT_EQ(objects->flow->currentClerkUserID(), std::nullopt);
    EXPECT_FALSE(objects->app->showWelcome());
    screenshot("signed-out");

    // Seen once on this machine: the next sign-in goes straight home.
    signIn();
    EXPECT_TRUE(showsScreen(Root::Home, "greeting"));
}

TEST_F(AppWindowTest, PendingCrashReportsGoOutOnlyOnceTheWindowIsShown) {
    QTest::qWait(200);
    EXPECT_TRUE(backend.state().crashEnvelopes.isEmpty());
    showWindow();
    objects->windowShown();
    ASSERT_TRUE(test::waitUntil([&] { return !sessionUpdates().isEmpty(); }));
    const QJsonObject attributes = sessionUpdates().first().value("attrs").toObject();
    EXPECT_EQ(attributes.value("release"), "talvoranex-linux@0.0.0");
    EXPECT_EQ(attributes.value("environment"), "test");
}

// The application over an update feed that has a newer release, with the
// welcome already seen.
class AppUpdateCheckTest : public AppWindowTest {
protected:
    void SetUp() override {
        UserDefaultsPreferencesStore(defaults).setWelcomeSeen("user_dev_rep");
        bundleInfo = {{"TXUpdateFeedURL", feed.url()}, {"CFBundleShortVersionString", "2.0"}};
        AppWindowTest::SetUp();
    }
    static bool activate(QQuickWindow* in) {
        in->requestActivate();
        return QTest::qWaitForWindowActive(in);
    }

    test::FeedServer feed;
};

// The menu, Home's pill and the settings pane each get the answer over the
// window they are in, and only there; the settings window covers the main one.
TEST_F(AppUpdateCheckTest, EachPlaceAnswersOverTheWindowThatAsked) {
    const QString available = "Talvoranex 2.0.1 is available. Open its release page to install it.";
    showWindow();
    signIn();
    ASSERT_TRUE(showsScreen(Root::Home, "greeting"));
    // The check the updater made by itself at start-up found the release and showed nothing.
    ASSERT_TRUE(test::waitUntil([&] { return shows("updatePill"); }));
    EXPECT_EQ(feed.requests, 1);
    window->property("openSettings").value<QJSValue>().call();
    QQuickWindow* settings = objects->settingsScene->window();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    test::UpdateCheckAnswer inMain(*window);
    test::UpdateCheckAnswer inSettings(*settings);
    EXPECT_FALSE(inMain.isOpen());

    // The application menu; Escape closes the answer.
    ASSERT_TRUE(activate(window));
    ASSERT_NO_FATAL_FAILURE(test::chooseCheckForUpdates(*window));
    ASSERT_TRUE(inMain.waitShown());
    EXPECT_EQ(inMain.message(), available);
    EXPECT_FALSE(inSettings.isOpen());
    screenshot("update-answer-from-menu");
    test::press(*window, Qt::Key_Escape);
    EXPECT_FALSE(inMain.isOpen());

    // Home's update pill; Cancel, reached with Tab, opens nothing.
    click("updatePill");
    ASSERT_TRUE(inMain.waitShown());
    EXPECT_EQ(inMain.message(), available);
    EXPECT_FALSE(inSettings.isOpen());
    ASSERT_TRUE(test::tabTo(*window, "updateCheckCancelButton"));
    screenshot("update-answer-from-home");
    test::press(*window, Qt::Key_Return);
    EXPECT_FALSE(inMain.isOpen());

    // The settings pane's "Install & relaunch", over the settings window.
    ASSERT_TRUE(activate(settings));
    click("sidebar_Software update", settings);
    click("installButton", settings);
    ASSERT_TRUE(inSettings.waitShown());
    EXPECT_EQ(inSettings.message(), available);
    EXPECT_FALSE(inMain.isOpen());
    screenshot("update-answer-from-settings", settings);
    test::press(*settings, Qt::Key_Escape);
    EXPECT_FALSE(inSettings.isOpen());
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(feed.requests, 4);
}

// A user who has seen the welcome, passed the pre-flight check on this
// machine and chose a script and the microphone alone before.
class KeyboardWalkTest : public AppWindowTest {
protected:
    void SetUp() override {
        UserDefaultsPreferencesStore store(defaults);
        if (welcomeSeen) store.setWelcomeSeen("user_dev_rep");
        store.setPreFlightPass({"seat_dev_rep_1", DeviceFingerprint::current(), QDateTime::currentDateTimeUtc()}, "user_dev_rep");
        store.setLastSelectedScriptID(QUuid::fromString(QStringLiteral("0f4a1c2e-7b3d-4e5f-8a9b-1c2d3e4f5a6b")));
        store.setCaptureTarget(PersistedCaptureTarget::micOnly());
        AppWindowTest::SetUp();
    }
    void press(QWindow* in, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(in, key, modifiers);
        QTest::qWait(20);
    }
    void type(QWindow* in, const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(in, *c);
    }
    // Tab until the item named `name` has the focus; every stop is recorded.
    ::testing::AssertionResult tabTo(QQuickWindow* in, const QString& name) {
        for (int presses = 0; presses < 40; ++presses) {
            if (test::focusIsIn(*in, name)) return ::testing::AssertionSuccess();
            press(in, Qt::Key_Tab);
            stops << test::focusedNames(*in).value(0);
        }
        return ::testing::AssertionFailure() << "Tab never reached " << name.toStdString() << "; it went "
                                             << stops.join(", ").toStdString();
    }
    // A few turns for any move to be made.
    void settle() {
        for (int i = 0; i < 5; ++i) QTest::qWait(20);
    }
    // Home with the consent given by keys and the start button enabled.
    void readyToStart() {
        ASSERT_TRUE(showsScreen(Root::Home, "greeting"));
        ASSERT_TRUE(test::waitUntil([&] { return shows("consent-attestation-toggle"); }));
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        ASSERT_TRUE(tabTo(window, "consent-attestation-toggle"));
        press(window, Qt::Key_Space);
        ASSERT_TRUE(test::waitUntil([&] { return find("startButton") && find("startButton")->isEnabled(); }, 20000));
    }

    bool welcomeSeen = true;
    QStringList stops;
};

// A rep on a build the feed has nothing newer for, whose calls' appointment
// checks stay pending until the test lets them end.
class UpdateAnswerOverTheCallTest : public KeyboardWalkTest {
protected:
    void SetUp() override {
        feed.body = R"({"version":"2.0","release_page":"https://example.com/releases/2.0"})";
        bundleInfo = {{"TXUpdateFeedURL", feed.url()}, {"CFBundleShortVersionString", "2.0"}};
        backend.state().calcomConnected = true;
        backend.state().followUp.proposalPendingCount = AppointmentSlot::kMaxProposalFetches - 1;
        KeyboardWalkTest::SetUp();
    }
    AppointmentConfirmCard* card() {
        QQuickItem* slot = find("appointmentSlot");
        auto* model = slot ? slot->property("slot").value<AppointmentSlot*>() : nullptr;
        return model ? model->card() : nullptr;
    }
    // The check for updates from the application menu, answered over the window.
    ::testing::AssertionResult answerShown(test::UpdateCheckAnswer& answer) {
        test::chooseCheckForUpdates(*window);
        if (auto shown = answer.waitShown(); !shown) return shown;
        if (answer.message() != "Talvoranex is up to date.")
            return ::testing::AssertionFailure() << "answered " << answer.message().toStdString();
        return ::testing::AssertionSuccess();
    }
    test::FeedServer feed;
};

// Changes that come by themselves under the open answer leave the keyboard
// on its OK; once it closes, the keyboard is where they would have put it.
TEST_F(UpdateAnswerOverTheCallTest, ChangesUnderTheOpenAnswerWaitForItToClose) {
    showWindow();
    signIn();
    ASSERT_NO_FATAL_FAILURE(readyToStart());
    test::UpdateCheckAnswer answer(*window);

    // The call starts behind the answer, asked for while the backend takes
    // its time to open it: the live window comes in under the answer.
    backend.setFault("POST", "/v1/calls", {.delay = std::chrono::milliseconds(2000)});
    ASSERT_TRUE(tabTo(window, "startButton"));
    press(window, Qt::Key_Space);
    ASSERT_TRUE(answerShown(answer));
    ASSERT_TRUE(objects->session->isStarting());
    ASSERT_TRUE(showsScreen(Root::Call, "endCallButton"));
    ASSERT_TRUE(test::waitUntil([&] { return objects->session->isActive(); }));
    settle();
    EXPECT_TRUE(test::focusIsIn(*window, "updateCheckAcceptButton")) << test::focusedNames(*window).join(' ').toStdString();
    press(window, Qt::Key_Escape);
    EXPECT_FALSE(answer.isOpen());
    EXPECT_TRUE(test::focusIsIn(*window, "coachingScroll")) << test::focusedNames(*window).join(' ').toStdString();

    // The call ends behind the answer, as when the server or the auto-end ends it.
    ASSERT_TRUE(answerShown(answer));
    objects->session->requestEndCall();
    ASSERT_TRUE(test::waitUntil([&] { return card() && card()->isDetecting(); }, 20000));
    settle();
    EXPECT_TRUE(test::focusIsIn(*window, "updateCheckAcceptButton")) << test::focusedNames(*window).join(' ').toStdString();
    screenshot("answer-over-the-summary-as-it-shows");
    press(window, Qt::Key_Escape);
    EXPECT_FALSE(answer.isOpen());
    EXPECT_TRUE(test::focusIsIn(*window, "summaryCard")) << test::focusedNames(*window).join(' ').toStdString();

    // The detection ends behind the answer: Tab stays on it, Return closes
    // it, and the keyboard goes on to the detected form's Type choice.
    ASSERT_TRUE(answerShown(answer));
    for (auto& call : backend.state().calls) call.followUp.proposalPendingCount = 0;
    ASSERT_TRUE(test::waitUntil([&] { return card()->isExpanded(); }, 15000));
    settle();
    EXPECT_TRUE(test::focusIsIn(*window, "updateCheckAcceptButton")) << test::focusedNames(*window).join(' ').toStdString();
    press(window, Qt::Key_Tab);
    EXPECT_TRUE(test::focusIsIn(*window, "updateCheckAcceptButton")) << test::focusedNames(*window).join(' ').toStdString();
    EXPECT_TRUE(test::focusRingShown(*window));
    screenshot("answer-over-the-detected-form");
    press(window, Qt::Key_Return);
    EXPECT_FALSE(answer.isOpen());
    EXPECT_TRUE(test::waitUntil([&] { return test::focusIsIn(*window, "pill-" + card()->kindWire()); }))
        << test::focusedNames(*window).join(' ').toStdString();
    EXPECT_EQ(card()->withName(), "Jordan Lee");
    screenshot("answer-closed-keyboard-on-the-form");

    // A booking that ends behind the answer: once it closes, the keyboard
    // goes on past the booked row, which has no control.
    backend.setFault("POST", "/v1/appointments", {.delay = std::chrono::milliseconds(3000)});
    ASSERT_TRUE(tabTo(window, "confirmButton"));
    press(window, Qt::Key_Space);
    ASSERT_TRUE(card()->isSubmitting());
    ASSERT_TRUE(answerShown(answer));
    ASSERT_TRUE(card()->isSubmitting());
    ASSERT_TRUE(test::waitUntil([&] { return card()->isBooked(); }, 10000));
    settle();
    EXPECT_TRUE(test::focusIsIn(*window, "updateCheckAcceptButton")) << test::focusedNames(*window).join(' ').toStdString();
    press(window, Qt::Key_Escape);
    EXPECT_FALSE(answer.isOpen());
    EXPECT_TRUE(test::waitUntil([&] { return test::focusIsIn(*window, "sendButton"); })) << test::focusedNames(*window).join(' ').toStdString();
}

// The call and then its appointment check end under one open answer: the
// summary's first focus waits for it, and the detected form still takes the
// keyboard from there once the answer closes.
TEST_F(UpdateAnswerOverTheCallTest, ACallAndItsDetectionEndingUnderOneAnswerLeaveTheKeyboardOnTheForm) {
    showWindow();
    signIn();
    ASSERT_NO_FATAL_FAILURE(readyToStart());
    ASSERT_TRUE(tabTo(window, "startButton"));
    press(window, Qt::Key_Space);
    ASSERT_TRUE(showsScreen(Root::Call, "endCallButton"));
    ASSERT_TRUE(test::waitUntil([&] { return objects->session->isActive(); }, 20000));
    test::UpdateCheckAnswer answer(*window);
    ASSERT_TRUE(answerShown(answer));

    objects->session->requestEndCall();
    ASSERT_TRUE(test::waitUntil([&] { return card() && card()->isDetecting(); }, 20000));
    for (auto& call : backend.state().calls) call.followUp.proposalPendingCount = 0;
    ASSERT_TRUE(test::waitUntil([&] { return card()->isExpanded(); }, 15000));
    settle();
    EXPECT_TRUE(test::focusIsIn(*window, "updateCheckAcceptButton")) << test::focusedNames(*window).join(' ').toStdString();
    screenshot("one-answer-over-the-call-end-and-the-detection");
    press(window, Qt::Key_Escape);
    EXPECT_FALSE(answer.isOpen());
    EXPECT_TRUE(test::waitUntil([&] { return test::focusIsIn(*window, "pill-" + card()->kindWire()); }))
        << test::focusedNames(*window).join(' ').toStdString();
}

// A step that changes by itself under the open answer (its check passed)
// leaves the keyboard on OK, and hands it to its primary action once the
// answer closes.
TEST_F(UpdateAnswerOverTheCallTest, APreFlightStepThatChangesUnderTheAnswerWaitsForItToClose) {
    showWindow();
    signIn();
    ASSERT_TRUE(showsScreen(Root::Home, "greeting"));
    objects->flow->beginPreFlight(false);
    ASSERT_TRUE(showsScreen(Root::PreFlight, "stepContent"));
    QQuickItem* steps = find("stepContent");
    auto* state = qobject_cast<PreFlightState*>(objects->flow->activePreFlight());
    ASSERT_TRUE(state);
    const auto primaryAction = [&] {
        auto* step = steps->property("item").value<QQuickItem*>();
        return step ? step->property("primaryAction").value<QQuickItem*>() : nullptr;
    };
    const auto onPrimaryAction = [&] {
        QQuickItem* action = primaryAction();
        QQuickItem* focused = window->activeFocusItem();
        return action && focused && (action == focused || action->isAncestorOf(focused));
    };
    ASSERT_TRUE(test::waitUntil(onPrimaryAction));
    test::UpdateCheckAnswer answer(*window);
    ASSERT_TRUE(answerShown(answer));

    state->goToStep(PreFlightState::StepKind::ProcessPicker);
    ASSERT_TRUE(test::waitUntil([&] { return primaryAction() && primaryAction()->isVisible(); }));
    settle();
    EXPECT_TRUE(test::focusIsIn(*window, "updateCheckAcceptButton")) << test::focusedNames(*window).join(' ').toStdString();
    screenshot("answer-over-the-next-pre-flight-step");
    press(window, Qt::Key_Escape);
    EXPECT_FALSE(answer.isOpen());
    EXPECT_TRUE(test::waitUntil(onPrimaryAction)) << test::focusedNames(*window).join(' ').toStdString();
}

bool menuOpen(QQuickWindow* in) {
    return std::ranges::any_of(in->findChildren<QObject*>(), [](QObject* menu) {
        return menu->inherits("QQuickMenu") && menu->property("visible").toBool();
    });
}

// A rep who works with the mouse, first after the welcome.
class MouseFirstTest : public KeyboardWalkTest {
protected:
    void SetUp() override {
        welcomeSeen = false;
        KeyboardWalkTest::SetUp();
    }
    // Home's status popover opened by the mouse over a keyboard on no
    // control, and closed with Escape: the keyboard is on no control again.
    void statusPopoverByMouseThenEscape(const QString& shot) {
        settle();
        ASSERT_EQ(test::focusedControl(*window), nullptr) << test::focusedNames(*window).join(' ').toStdString();
        click("statusPill");
        ASSERT_TRUE(test::waitUntil([&] { return shows("serverLine"); }));
        screenshot(shot + "-status-popover");
        press(window, Qt::Key_Escape);
        ASSERT_TRUE(test::waitUntil([&] { return !shows("serverLine"); }));
        settle();
        EXPECT_EQ(test::focusedControl(*window), nullptr) << test::focusedNames(*window).join(' ').toStdString();
        screenshot(shot + "-status-popover-closed");
    }
};

// Screens changed by clicks leave the keyboard on no control, and so does a
// popup opened there by the mouse and closed with Escape: Return presses
// nothing, and Tab starts at the screen's first control.
TEST_F(MouseFirstTest, APopupOverAScreenTheMouseChangedGivesBackNoControl) {
    showWindow();
    signIn();
    ASSERT_TRUE(showsScreen(Root::Welcome, "getStartedButton"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    click("getStartedButton");
    ASSERT_TRUE(showsScreen(Root::Home, "greeting"));
    ASSERT_NO_FATAL_FAILURE(statusPopoverByMouseThenEscape("welcome-to-home"));
    press(window, Qt::Key_Return);
    settle();
    EXPECT_TRUE(objects->auth->currentUser().has_value());
    EXPECT_EQ(objects->app->rootScreen(), Root::Home);
    press(window, Qt::Key_Tab);
    QQuickItem* firstStop = test::focusedControl(*window);
    ASSERT_TRUE(firstStop) << test::focusedNames(*window).join(' ').toStdString();
    QQuickItem* screen = find("greeting");
    while (screen->parentItem() && screen->parentItem()->objectName() != "rootScreen") screen = screen->parentItem();
    EXPECT_EQ(firstStop, screen->nextItemInFocusChain(true)) << test::focusedNames(*window).join(' ').toStdString();

    // A call by the mouse, then the summary's "Back to menu".
    ASSERT_TRUE(test::waitUntil([&] { return shows("consent-attestation-toggle"); }));
    click("consent-attestation-toggle");
    ASSERT_TRUE(test::waitUntil([&] { return find("startButton") && find("startButton")->isEnabled(); }, 20000));
    click("startButton");
    ASSERT_TRUE(showsScreen(Root::Call, "endCallButton"));
    ASSERT_TRUE(test::waitUntil([&] { return objects->session->isActive(); }, 20000));
    click("endCallButton");
    ASSERT_TRUE(test::waitUntil([&] { return shows("backToMenu"); }, 20000));
    click("backToMenu");
    ASSERT_TRUE(showsScreen(Root::Home, "greeting"));
    ASSERT_NO_FATAL_FAILURE(statusPopoverByMouseThenEscape("summary-to-home"));
    EXPECT_FALSE(test::focusIsIn(*window, "scriptRow"));
    press(window, Qt::Key_Return);
    settle();
    EXPECT_EQ(objects->app->rootScreen(), Root::Home);
    EXPECT_FALSE(menuOpen(window));
}

// Signing out from Settings while Home's script menu is open: the menu goes
// with Home without closing, and the sign-in screen still gets the keyboard.
// A later popup gives the keyboard back to its own opener.
TEST_F(KeyboardWalkTest, SigningOutUnderAnOpenMenuStillGivesTheSignInFieldTheKeyboard) {
    showWindow();
    signIn();
    ASSERT_TRUE(showsScreen(Root::Home, "greeting"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    click("scriptRow");
    ASSERT_TRUE(test::waitUntil([&] { return menuOpen(window); }));
    screenshot("script-menu-open-before-sign-out");
    press(window, Qt::Key_Comma, Qt::ControlModifier);
    QQuickWindow* settings = objects->settingsScene->window();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    click("sidebar_Account", settings);
    click("signOutRow", settings);
    ASSERT_TRUE(showsScreen(Root::SignIn, "signInCard"));

    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_TRUE(test::waitUntil([&] { return test::focusIsIn(*window, "emailField"); })) << test::focusedNames(*window).join(' ').toStdString();
    type(window, "rep@talvoranex.dev");
    ASSERT_TRUE(window->activeFocusItem());
    EXPECT_EQ(window->activeFocusItem()->property("text").toString(), "rep@talvoranex.dev");
    screenshot("signed-out-under-the-menu-typed");

    // The application menu, opened by the mouse from the password field.
    press(window, Qt::Key_Tab);
    ASSERT_TRUE(test::focusIsIn(*window, "passwordField")) << test::focusedNames(*window).join(' ').toStdString();
    QQuickItem* menuTitle = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (menuTitle = test::shownButton(window->contentItem(), "Talvoranex")) != nullptr; }));
    QTest::mouseClick(window, Qt::LeftButton, {}, menuTitle->mapToScene(menuTitle->boundingRect().center()).toPoint());
    ASSERT_TRUE(test::waitUntil([&] { return test::shownButton(window->contentItem(), "Check for Updates\u2026") != nullptr; }));
    press(window, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(test::focusIsIn(*window, "passwordField")) << test::focusedNames(*window).join(' ').toStdString();
}

TEST_F(KeyboardWalkTest, SignInHomeCallSummaryAndSettingsFromTheKeyboardAlone) {
    showWindow();
    ASSERT_TRUE(showsScreen(Root::SignIn, "signInCard"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    // Sign-in: typing goes to the e-mail field at once, Tab moves on, Return signs in.
    ASSERT_TRUE(test::waitUntil([&] { return test::focusIsIn(*window, "emailField"); })) << test::focusedNames(*window).join(' ').toStdString();
    type(window, "rep@talvoranex.dev");
    press(window, Qt::Key_Tab);
    EXPECT_TRUE(test::focusIsIn(*window, "passwordField")) << test::focusedNames(*window).join(' ').toStdString();
    type(window, "talvoranex-dev");
    screenshot("keyboard-sign-in");
    press(window, Qt::Key_Return);
    ASSERT_TRUE(showsScreen(Root::Home, "greeting"));

    // An icon-only button says what it does once the pointer rests on it.
    QQuickItem* signOut = find("signOutButton");
    ASSERT_TRUE(signOut);
    // The pointer rests on it (what its hover handler reports).
    signOut->setProperty("isHovering", true);
    QQuickItem* tip = nullptr;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            for (QQuickItem* child : signOut->childItems())
                if (child->property("shown").toBool()) tip = child;
            return tip != nullptr;
        },
        3000));
    if (tip) {
        EXPECT_EQ(tip->property("text").toString(), "Sign out");
    }
    screenshot("title-bar-sign-out-tooltip");
    signOut->setProperty("isHovering", false);
    if (tip) {
        EXPECT_FALSE(tip->property("shown").toBool());
    }

    // Home: the header's controls take the focus with a ring; Escape closes the status popover.
    ASSERT_TRUE(tabTo(window, "statusPill"));
    press(window, Qt::Key_Space);
    ASSERT_TRUE(test::waitUntil([&] { return shows("serverLine"); }));
    screenshot("keyboard-home-status-popover");
    press(window, Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return !shows("serverLine"); }));

    // The consent tick, then the start button.
    ASSERT_TRUE(test::waitUntil([&] { return shows("consent-attestation-toggle"); }));
    ASSERT_TRUE(tabTo(window, "consent-attestation-toggle"));
    press(window, Qt::Key_Space);
    EXPECT_TRUE(objects->session->consentAttestedForNextCall());
    // Reachable once a call may start (the server's health is known).
    ASSERT_TRUE(test::waitUntil([&] { return find("startButton") && find("startButton")->isEnabled(); }, 20000))
        << "start blocked: "
        << (find("startButton") ? QJsonDocument::fromVariant(find("startButton")->parentItem()->property("block")).toJson().toStdString()
                                : std::string("no start button"));
    ASSERT_TRUE(tabTo(window, "startButton"));
    screenshot("keyboard-home-start-focused");
    press(window, Qt::Key_Space);

    // The call: the end-call button is reached with Tab and pressed with Space.
    ASSERT_TRUE(showsScreen(Root::Call, "endCallButton"));
    ASSERT_TRUE(test::waitUntil([&] { return objects->session->isActive(); }, 20000));
    ASSERT_TRUE(tabTo(window, "endCallButton"));
    screenshot("keyboard-call-end-focused");
    press(window, Qt::Key_Space);

    // The summary: back to the menu by keyboard.
    ASSERT_TRUE(test::waitUntil([&] { return shows("backToMenu"); }, 20000));
    ASSERT_TRUE(tabTo(window, "backToMenu"));
    press(window, Qt::Key_Return);
    ASSERT_TRUE(showsScreen(Root::Home, "greeting"));

    // Settings: Ctrl+, opens it over the main window; Tab walks its sidebar;
    // Escape closes it, and so does Ctrl+W.
    press(window, Qt::Key_Comma, Qt::ControlModifier);
    QQuickWindow* settings = objects->settingsScene->window();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(test::waitUntil([&] { return settings->isVisible(); }));
    EXPECT_EQ(settings->transientParent(), window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    ASSERT_TRUE(tabTo(settings, "sidebar_Calendar"));
    press(settings, Qt::Key_Space);
    EXPECT_TRUE(test::waitUntil([&] { return findIn(settings->contentItem(), QLatin1StringView("apiKeyField")); }));
    EXPECT_TRUE(settings->grabWindow().save(QStringLiteral(TX_SCREENSHOT_DIR "/keyboard-settings.png")));
    press(settings, Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return !settings->isVisible(); }));
    press(window, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(test::waitUntil([&] { return settings->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    press(settings, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(test::waitUntil([&] { return !settings->isVisible(); }));

    // Ctrl+Q quits (outside a call, at once).
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    press(window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(test::waitUntil([&] { return quits == 1; }));
}

}  // namespace
