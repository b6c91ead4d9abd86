/*
 * Checks which root screen the app shows as the client loads, a user signs in or out, the welcome
 * is dismissed and the flow moves on. The fixture wires a real app, flow and preferences store to
 * a fake sign-in source, so a test drives it through that source's signals and reads the result
 * from rootScreen(). The bare choice is also tested as a plain table, and the last test loads the
 * QML main window over the same objects. The calls come in order: windowAppeared() before or after
 * the user is known gives different paths, and both are covered.
 */
#include "Shell/TalvoranexApp.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "Screenshots.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

// A statically linked QML plugin has to be referenced from the executable; without these two lines
// the linker may drop it and the window's QML imports would not resolve.
Q_IMPORT_QML_PLUGIN(Talvoranex_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_ShellPlugin)

using namespace tx;
using tx::test::FakeRun;
using tx::test::SessionFlag;
using Root = TalvoranexApp::RootScreen;
using Screen = AppFlowState::AppScreen;

namespace {

class FakeAuth : public AuthStateProviding {
public:
    bool isLoaded() const override { return loaded; }
    std::optional<AuthUser> currentUser() const override { return user; }
    // Sets both fields before emitting either signal, so a slot on loadedChanged already sees the
    // user. The second signal goes out even when the user stays null.
    void load(std::optional<AuthUser> signedIn) {
        loaded = true;
        user = std::move(signedIn);
        emit loadedChanged();
        emit currentUserChanged();
    }
    // Emits on every call, also for an unchanged ID, which leaves it to the app to compare IDs.
    // The loaded flag is not touched.
    void setUser(std::optional<AuthUser> next) {
        user = std::move(next);
        emit currentUserChanged();
    }

    bool loaded = false;
    std::optional<AuthUser> user;
};

class RootSceneTest : public ::testing::Test {
protected:
    // Declaration order matters from here on: the settings live in the directory, the store refers
    // to the settings, the flow to the store and session, and the app to all of them, so
    // destruction runs the other way.
    QTemporaryDir dir;
    QSettings settings{dir.filePath("prefs.conf"), QSettings::IniFormat};
    UserDefaultsPreferencesStore store{settings};
    SessionFlag session;
    AppFlowState flow{store, session, [] { return std::make_unique<FakeRun>(); }, [] { return QStringLiteral("here"); }};
    UpdateAvailabilityModel availability;
    platform::SoftwareUpdater updater{{}};
    FakeAuth auth;
    QStringList reportUsers;
    TalvoranexApp app{{.preferences = store,
                       .updateAvailability = availability,
                       .updater = updater,
                       .auth = &auth,
                       .flow = &flow,
                       .setReportUser = [this](const std::optional<QString>& id) {
                           // A cleared user is recorded as a marker string, so a sign-out leaves
                           // an entry of its own instead of going unnoticed.
                           reportUsers.append(id.value_or("<cleared>"));
                           // The reporter hears of the change before the flow follows it.
                           flowUserAtReport.append(flow.currentClerkUserIDText());
                       }}};
    QStringList flowUserAtReport;
};

}  // namespace

TEST(RootScreenChoice, FirstRowThatApplies) {
    struct Case {
        TalvoranexApp::RootInputs in;
        Root expected;
    };
    // Rows are in order of precedence. In the second, the flow is on the call, yet the sign-in
    // screen wins; in the fourth, the welcome flag wins over a call that has a run.
    const Case cases[] = {
        {{false, false, false, Screen::home(), false}, Root::Loading},
        {{false, true, false, Screen::call(), false}, Root::SignIn},
        {{false, true, true, Screen::home(), false}, Root::SignIn},
        {{true, true, true, Screen::call(), true}, Root::Welcome},
        {{true, true, false, Screen::home(), false}, Root::Home},
        {{true, true, false, Screen::call(), false}, Root::Call},
        {{true, true, false, Screen::preFlight(true), true}, Root::PreFlight},
        {{true, true, false, Screen::preFlight(false), false}, Root::PreFlightWithoutRun},
    };
    // The streamed number is the expected enum value, which tells the rows apart on failure,
    // except for the two that expect sign-in.
    for (const auto& c : cases) EXPECT_EQ(TalvoranexApp::chooseRootScreen(c.in), c.expected) << static_cast<int>(c.expected);
}

TEST_F(RootSceneTest, LoadingThenSignInThenWelcomeGateForEachUser) {
    EXPECT_EQ(app.rootScreen(), Root::Loading);
    app.windowAppeared();
    EXPECT_EQ(flow.currentClerkUserID(), std::nullopt);

    // Also emits currentUserChanged with no user. As the user was null before, nothing is
    // reported, which the single-entry list after the next step confirms.
    auth.load(std::nullopt);
    EXPECT_EQ(app.rootScreen(), Root::SignIn);

    auth.setUser(AuthUser{"u1"});
    EXPECT_EQ(reportUsers, QStringList{"u1"});
    EXPECT_EQ(flow.currentClerkUserID(), QString("u1"));
    EXPECT_EQ(app.rootScreen(), Root::Welcome);
    flow.setScreen(Screen::call());
    EXPECT_EQ(app.rootScreen(), Root::Welcome);  // the welcome screen hides every other one
    app.dismissWelcome();
    EXPECT_EQ(app.rootScreen(), Root::Call);

    auth.setUser(AuthUser{"u1", QString("Ada")});  // same ID: the call stays
    EXPECT_EQ(app.rootScreen(), Root::Call);
    EXPECT_EQ(reportUsers.size(), 1);

    auth.setUser(std::nullopt);
    EXPECT_EQ(reportUsers, (QStringList{"u1", "<cleared>"}));
    // The first report came while the flow had no user, hence the empty text; the second, at
    // sign-out, came while the flow still held u1.
    EXPECT_EQ(flowUserAtReport, (QStringList{"", "u1"}));
    EXPECT_EQ(app.rootScreen(), Root::SignIn);
    EXPECT_FALSE(app.showWelcome());

    auth.setUser(AuthUser{"u1"});
    // Home instead of the call also shows that the change of user took the flow off the call
    // screen.
    EXPECT_EQ(app.rootScreen(), Root::Home);  // seen once, gone for good
    auth.setUser(AuthUser{"u2"});
    EXPECT_EQ(app.rootScreen(), Root::Welcome);
}

TEST_F(RootSceneTest, AUserPresentAtFirstAppearanceIsResolvedWithoutReportingIt) {
    store.setWelcomeSeen("u1");
    auth.load(AuthUser{"u1"});
    app.windowAppeared();
    EXPECT_EQ(flow.currentClerkUserID(), QString("u1"));
    // A user found by windowAppeared() goes to the flow directly, while one who arrives later
    // passes through the change handler and is reported.
    EXPECT_TRUE(reportUsers.isEmpty());
    EXPECT_EQ(app.rootScreen(), Root::Home);
    flow.beginPreFlight(true);
    EXPECT_EQ(app.rootScreen(), Root::PreFlight);
}

TEST_F(RootSceneTest, ASessionRestoredAfterTheWindowAppearedRunsTheUserChangeHandler) {
    app.windowAppeared();
    EXPECT_EQ(app.rootScreen(), Root::Loading);
    EXPECT_EQ(flow.currentClerkUserID(), std::nullopt);
    auth.load(AuthUser{"u1"});
    EXPECT_EQ(reportUsers, QStringList{"u1"});
    EXPECT_EQ(flow.currentClerkUserID(), QString("u1"));
    EXPECT_EQ(app.rootScreen(), Root::Welcome);
}

namespace {

// Walks depth first, a parent's text before its children's. A hidden item ends its branch, and
// items without a text property give an invalid variant and are skipped.
QStringList visibleTexts(QQuickItem* item) {
    QStringList texts;
    if (!item->isVisible()) return texts;
    const QVariant text = item->property("text");
    if (text.isValid() && !text.toString().isEmpty()) texts.append(text.toString());
    for (QQuickItem* child : item->childItems()) texts.append(visibleTexts(child));
    return texts;
}

// Returns the first match in depth-first order, or null; an item with the right name under a
// hidden parent does not count.
QQuickItem* visibleItem(QQuickItem* item, const QString& objectName) {
    if (!item->isVisible()) return nullptr;
    if (item->objectName() == objectName) return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = visibleItem(child, objectName)) return found;
    }
    return nullptr;
}

}  // namespace

TEST_F(RootSceneTest, MainWindowShowsLoadingUntilTheClientHasLoaded) {
    QQmlApplicationEngine engine;
    // Initial properties have to be set before load(), since they are applied while the root
    // object is created.
    engine.setInitialProperties({{"app", QVariant::fromValue(&app)}});
    engine.load(QUrl("qrc:/Talvoranex/Shell/MainWindow.qml"));
    // A QML error leaves the list empty, so this stops the test before first() is called on it.
    ASSERT_EQ(engine.rootObjects().size(), 1);
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->size(), QSize(1240, 780));
    EXPECT_EQ(window->minimumSize(), QSize(560, 520));
    EXPECT_TRUE(visibleTexts(window->contentItem()).contains("Loading..."));
    // The indicator steps on a timer and stays on its step between ticks.
    QQuickItem* indicator = visibleItem(window->contentItem(), "busyIndicator");
    ASSERT_TRUE(indicator);
    const int step = indicator->property("step").toInt();
    // qWaitFor keeps the event loop running, which the indicator's timer needs in order to step.
    EXPECT_TRUE(QTest::qWaitFor([&] { return indicator->property("step").toInt() != step; }, 2000));
    test::saveScreenshot(window->grabWindow(), "Shell", "loading");

    // A check asked from the window answers in its dialog (built, as the
    // menu, once the window has drawn).
    QMetaObject::invokeMethod(window, "buildApplicationMenu");
    // The fixture's updater has no feed, so the check finds nothing newer and the dialog says up
    // to date without a server.
    updater.startUpdater();
    app.updateChecks()->check(window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleTexts(window->contentItem()).contains("Talvoranex is up to date."); }, 2000));
    test::saveScreenshot(window->grabWindow(), "Shell", "update-check-up-to-date");

    // The sign-in screen itself comes from a later module (its tests cover the window with it).
    auth.load(std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !visibleTexts(window->contentItem()).contains("Loading..."); }, 2000));

    auth.setUser(AuthUser{"u1"});
    store.setWelcomeSeen("u1");
    // The gate was decided when u1 signed in, before the store had them as seen, so the app is
    // told to look again.
    app.refreshWelcomeGate();
    flow.setScreen(Screen::call());
    EXPECT_EQ(window->minimumSize(), QSize(1000, 640));
    // Starting and aborting a run leaves the flow without one, which the next step needs to reach
    // the pre-flight screen with nothing to show.
    flow.beginPreFlight(false);
    flow.abortPreFlight();
    flow.setScreen(Screen::preFlight(false));  // no run: the window falls back to home
    EXPECT_TRUE(QTest::qWaitFor([&] { return flow.screen() == Screen::home(); }, 2000));
}
