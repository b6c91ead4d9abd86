#include "Platform/SoftwareUpdate/SoftwareUpdater.h"
#include "Shell/TalvoranexApp.h"
#include "SignIn/SignInFlow.h"

#include "QmlViewWindow.h"
#include "Screenshots.h"
#include "SignInTestSupport.h"
#include "WaitUntil.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Talvoranex_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_SignInPlugin)

using namespace tx;
using namespace tx::test;

namespace {

// The main window as the application makes it, over a real client of the stand-in.
class SignInWindowTest : public SignInStandInTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SignInStandInTest::SetUp());
        app = std::make_unique<TalvoranexApp>(TalvoranexApp::Parts{
            .preferences = preferences, .updateAvailability = availability, .updater = updater, .auth = client.get()});
        // Started only after the application object exists, so that it is already listening when
        // the client reports its first state.
        client->start();
    }
    void TearDown() override {
        // The window goes first, while the application, engine and client that its bindings read
        // are still alive. Cached images are dropped once nothing shows them.
        created.reset();
        QmlViewWindow::dropCachedImages();
    }

    // Finds visible items only and returns null for the rest, so a screen that exists but is
    // hidden counts as not shown.
    QQuickItem* find(const char* name) { return findItem(window->contentItem(), QLatin1StringView(name), true); }
    bool shows(const char* name) { return find(name) != nullptr; }
    void click(QQuickItem* item) {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }
    void type(const char* field, const QString& text) {
        // Both fields call their inner input "entry", so it is looked up inside the named field.
        findItem(find(field), QLatin1StringView("entry"), true)->forceActiveFocus();
        for (QChar c : text) QTest::keyClick(window, c.toLatin1());
    }
    void screenshot(const QString& name) {
        QTest::qWait(50);
        saveScreenshot(window->grabWindow(), QStringLiteral("SignIn"), name);
    }

    // The settings file lives in this folder, the preferences read those settings and the
    // application uses the preferences. Destruction runs in reverse, so the order of these
    // declarations matters.
    QTemporaryDir dir;
    QSettings settings{dir.filePath("prefs.conf"), QSettings::IniFormat};
    UserDefaultsPreferencesStore preferences{settings};
    UpdateAvailabilityModel availability;
    platform::SoftwareUpdater updater{{}};
    std::unique_ptr<TalvoranexApp> app;
    QQmlApplicationEngine engine;
    std::unique_ptr<QObject> created;
    QQuickWindow* window = nullptr;
};

TEST_F(SignInWindowTest, SignedOutThenSignedInThenSignedOutAgainToAnEmptyForm) {
    // The shell's window with the sign-in screen in its row; signed in, a
    // stand-in (for the welcome and home rows) names the user and signs out.
    engine.addImportPath("qrc:/");
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Controls
        import Talvoranex.Shell
        import Talvoranex.SignIn
        MainWindow {
            id: window
            signInScreen: Component { SignInView { client: window.app.auth } }
            welcomeScreen: signedIn
            homeScreen: signedIn
            Component {
                id: signedIn
                Column {
                    Label { objectName: "userName"; text: window.app.auth.userName; textFormat: Text.PlainText }
                    Button { objectName: "signOutButton"; text: "Sign out"; onClicked: window.app.auth.requestSignOut() }
                }
            }
        })",
                      QUrl("qrc:/SignInWindowTest.qml"));
    // The application object is passed in at creation, so the bindings on window.app find it when
    // they are first evaluated.
    created.reset(component.createWithInitialProperties({{"app", QVariant::fromValue(app.get())}}));
    window = qobject_cast<QQuickWindow*>(created.get());
    // The cast gives null both when creation failed and when the root is not a window; the
    // component's error text tells why.
    ASSERT_TRUE(window) << component.errorString().toStdString();

    ASSERT_TRUE(test::waitUntil([&] { return shows("signInCard"); }));
    // The sign-in screen fixes the window at 560 by 640, applied some time after the card appears,
    // hence the wait.
    EXPECT_TRUE(test::waitUntil([&] { return window->width() == 560 && window->height() == 640; }));
    type("emailField", "rep@talvoranex.dev");
    type("passwordField", kPassword);
    screenshot("window-sign-in");
    click(find("signInButton"));

    // This label exists only in the replacement screen, so seeing it means that the window has
    // switched over.
    ASSERT_TRUE(test::waitUntil([&] { return shows("userName"); }));
    EXPECT_EQ(find("userName")->property("text").toString(), "Alex Rivera");
    EXPECT_FALSE(shows("signInCard"));
    // The organisation is activated after the screen has gone.
    EXPECT_TRUE(
        test::waitUntil([&] { return client->currentSession()->lastActiveOrganizationID == QString("org_dev_talvoranex"); }));
    // Back to the application size, as far as the (virtual) screen allows.
    EXPECT_TRUE(test::waitUntil([&] { return window->width() > 560; }));
    screenshot("window-signed-in");

    click(find("signOutButton"));
    ASSERT_TRUE(test::waitUntil([&] { return shows("signInCard"); }));
    auto* view = find("signInCard");
    while (view && !view->property("flow").isValid()) view = view->parentItem();
    // The loop climbs from the card to the nearest ancestor with a flow property, which is the
    // screen itself, and ends with null if there is none.
    ASSERT_TRUE(view);
    const auto* flow = view->property("flow").value<SignInFlow*>();
    // The new screen has its own empty flow, so neither the address nor the password of the last
    // user comes back.
    EXPECT_EQ(flow->email(), "");
    EXPECT_EQ(flow->password(), "");
    EXPECT_EQ(client->currentUser(), std::nullopt);
    // Signing out also ends the session on the server, and nothing is requested after that.
    EXPECT_EQ(standIn->requests().last().method, "DELETE");
    screenshot("window-signed-out");
}

}  // namespace
