/*
 * Drives the update check's dialog in the real main window with the keyboard, from the check to
 * the page it opens. A local feed server supplies the version, the updater turns it into an
 * answer, and the dialog shows it; accepted pages land in a list instead of a browser. SetUp
 * builds the window and menu and puts the focus on a known item, and the tests then follow that
 * focus into the dialog and back. The derived fixture runs the same setup without a feed, where
 * the answer comes at once.
 */
#include "Core/UserDefaults.h"
#include "Design/DesignTokens.h"
#include "Design/KeyboardFocus.h"
#include "Design/ReturnKeyActivation.h"
#include "Platform/SoftwareUpdate/SoftwareUpdater.h"
#include "Shell/TalvoranexApp.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "FocusWalk.h"
#include "Screenshots.h"
#include "UpdateCheckAnswer.h"
#include "UpdateFeedServer.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

// Needed with static linking: the reference keeps both QML modules in the test binary, so
// MainWindow.qml can import them.
Q_IMPORT_QML_PLUGIN(Talvoranex_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_ShellPlugin)

using namespace tx;
using namespace tx::test;

namespace {

const QUrl kReleasePage("https://example.com/releases/2.0.1");

// The main window as the application makes it, its menu built, over an
// updater that asks a real feed server and records the pages it opens.
class UpdateCheckDialogTest : public ::testing::Test {
protected:
    UpdateCheckDialogTest() : UpdateCheckDialogTest(true) {}
    // Without a feed, a check answers at once, before the menu has closed.
    explicit UpdateCheckDialogTest(bool withFeed) : withFeed(withFeed) {}

    void SetUp() override {
        ReturnKeyActivation::install(*QCoreApplication::instance());
        KeyboardFocus::install(*QCoreApplication::instance());
        // Written before the updater starts, so it makes no automatic check and the answers come
        // from the checks the tests ask for.
        settings.setValue(userDefaults::kAutomaticallyChecksForUpdates, false);
        updater.startUpdater();
        engine.setInitialProperties({{"app", QVariant::fromValue(&app)}});
        engine.load(QUrl("qrc:/Talvoranex/Shell/MainWindow.qml"));
        ASSERT_EQ(engine.rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QMetaObject::invokeMethod(window, "buildApplicationMenu");
        // The dialog is not a visual item, so it is looked for among all objects by class name.
        // That works only after the menu has been built.
        for (QObject* object : window->findChildren<QObject*>())
            if (object->inherits("QQuickDialog")) dialog = object;
        ASSERT_TRUE(dialog);
        // The keyboard's place before the check, to come back to.
        opener = window->findChild<QQuickItem*>("rootScreen");
        ASSERT_TRUE(opener);
        // The tests compare the active focus with this item to tell that the dialog took the
        // keyboard and later gave it back.
        opener->forceActiveFocus();
    }

    // Reads the property through the meta-object, as the dialog's C++ class is not public in Qt.
    bool isOpen() const { return dialog->property("visible").toBool(); }
    // Runs a check as the menu's command does and waits for its answer on screen.
    ::testing::AssertionResult check() {
        app.updateChecks()->check(window);
        // Visible alone is not enough: the focus may move a moment later, and a key pressed before
        // then would go to the window behind.
        if (!waitUntil([&] { return isOpen() && window->activeFocusItem() != opener; }, 5000))
            return ::testing::AssertionFailure() << "the answer never showed";
        // Lets the event loop run a little longer, so layout and focus settle before they are
        // measured.
        QTest::qWait(50);
        return ::testing::AssertionSuccess();
    }
    QQuickItem* item(const char* name) const { return dialog->findChild<QQuickItem*>(name); }
    // Scene coordinates make items with different parents comparable, such as the message and the
    // card around it.
    static QRectF sceneRect(const QQuickItem* shown) { return shown->mapRectToScene(shown->boundingRect()); }
    QRectF surface() const { return sceneRect(dialog->property("background").value<QQuickItem*>()); }
    QString focused() const { return window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString(); }

    FeedServer feed;
    // Has to stay above the updater, as does the feed: members are initialised in declaration
    // order, and the updater's options read both.
    const bool withFeed;
    QTemporaryDir dir;
    QSettings settings{dir.filePath("prefs.conf"), QSettings::IniFormat};
    UserDefaultsPreferencesStore store{settings};
    UpdateAvailabilityModel availability;
    QNetworkAccessManager network;
    QList<QUrl> opened;
    platform::SoftwareUpdater updater{{.feedURL = withFeed ? feed.url() : QUrl(),
                                       .runningVersion = QVersionNumber(2, 0),
                                       .settings = &settings,
                                       .network = &network,
                                       .openURL = [this](const QUrl& url) { opened.append(url); }}};
    TalvoranexApp app{{.preferences = store, .updateAvailability = availability, .updater = updater}};
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    QObject* dialog = nullptr;
    QQuickItem* opener = nullptr;
};

TEST_F(UpdateCheckDialogTest, EachAnswerIsCentredOverADimmedWindowAndReturnAcceptsIt) {
    struct Case {
        const char* screenshot;
        QByteArray feedBody;
        QHttpServerResponse::StatusCode status;
        QString message;
        QString acceptLabel;
        QList<QUrl> opensOnAccept;
    };
    // Rows two and three copy the feed's default body here, before the loop overwrites it. The
    // first row offers 2.0, the running version, so there is nothing newer.
    const Case cases[] = {
        {"update-dialog-up-to-date",
         R"({"version":"2.0","release_page":"https://example.com/releases/2.0"})",
         QHttpServerResponse::StatusCode::Ok,
         "Talvoranex is up to date.",
         "OK",
         {}},
        {"update-dialog-available",
         feed.body,
         QHttpServerResponse::StatusCode::Ok,
         "Talvoranex 2.0.1 is available. Open its release page to install it.",
         "Open",
         {kReleasePage}},
        {"update-dialog-failed",
         feed.body,
         QHttpServerResponse::StatusCode::InternalServerError,
         "The update check failed. Try again later.",
         "OK",
         {}},
    };
    // Taken once with no dialog open, so each row depends on the one before having closed its
    // dialog.
    const QImage before = window->grabWindow();
    // Near the bottom left, far from the centred card, so this pixel shows the window behind.
    const QPoint corner(12, window->height() - 12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenshot);
        feed.body = c.feedBody;
        feed.status = c.status;
        // The list is compared whole below, so a page opened by an earlier row must not remain in
        // it.
        opened.clear();
        ASSERT_TRUE(check());
        EXPECT_EQ(dialog->property("title").toString(), "Software Update");

        // In the middle of the window, not of the menu bar that holds it.
        const QRectF card = surface();
        EXPECT_NEAR(card.center().x(), window->width() / 2.0, 1);
        EXPECT_NEAR(card.center().y(), window->height() / 2.0, 1);

        // The message is laid out on the card, where it can be read.
        const QQuickItem* message = item("updateCheckMessage");
        ASSERT_TRUE(message);
        EXPECT_EQ(message->property("text").toString(), c.message);
        EXPECT_TRUE(message->isVisible());
        EXPECT_GT(message->width(), 0);
        EXPECT_GT(message->height(), 0);
        EXPECT_TRUE(card.contains(sceneRect(message)));
        EXPECT_EQ(message->property("font").value<QFont>().family(), "Plus Jakarta Sans");
        EXPECT_EQ(item("updateCheckAcceptButton")->property("text").toString(), c.acceptLabel);

        // The window behind lies under the app's backdrop colour.
        const QImage shown = window->grabWindow();
        // The grabbed image is in device pixels. At a ratio of 2 in a window 780 high, the corner
        // (12, 768) is read at (24, 1536).
        const QColor under = before.pixelColor(corner * before.devicePixelRatio());
        const QColor dimmed = shown.pixelColor(corner * shown.devicePixelRatio());
        const QColor backdrop = TalvoranexColors::warmDialogBackdrop.toQColor();
        // Ordinary alpha blending: a channel of 0.8 under a backdrop of 0.2 at alpha 0.5 comes out
        // as 0.5. The tolerance of 0.02 is about five steps of 255.
        const auto blend = [&](float below, float over) { return below + (over - below) * backdrop.alphaF(); };
        EXPECT_NEAR(dimmed.redF(), blend(under.redF(), backdrop.redF()), 0.02);
        EXPECT_NEAR(dimmed.greenF(), blend(under.greenF(), backdrop.greenF()), 0.02);
        EXPECT_NEAR(dimmed.blueF(), blend(under.blueF(), backdrop.blueF()), 0.02);

        EXPECT_EQ(focused(), "updateCheckAcceptButton");
        saveScreenshot(shown, "Shell", c.screenshot);

        press(*window, Qt::Key_Return);
        EXPECT_FALSE(isOpen());
        EXPECT_EQ(opened, c.opensOnAccept);
        // Closing must restore the focus in every row, because the next check() waits for it to
        // leave the opener.
        EXPECT_EQ(window->activeFocusItem(), opener);
    }
}

TEST_F(UpdateCheckDialogTest, EscapeAndCancelOpenNothingAndEachOpeningStartsOnTheDefaultButton) {
    ASSERT_TRUE(check());
    press(*window, Qt::Key_Escape);
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(window->activeFocusItem(), opener);

    // An update is on offer, so Return would open the page if it went to the default button
    // instead of the focused Cancel.
    ASSERT_TRUE(check());
    ASSERT_TRUE(tabTo(*window, "updateCheckCancelButton"));
    saveScreenshot(window->grabWindow(), "Shell", "update-dialog-cancel-focused");
    press(*window, Qt::Key_Return);
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(opened.isEmpty());

    ASSERT_TRUE(check());
    // The last opening ended on Cancel, so this shows the dialog does not remember the button it
    // was closed from.
    EXPECT_EQ(focused(), "updateCheckAcceptButton");
    press(*window, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(isOpen());
    // The list is not cleared in this test, so a single entry also proves that Escape and Cancel
    // added none.
    EXPECT_EQ(opened, QList<QUrl>{kReleasePage});
}

TEST_F(UpdateCheckDialogTest, FromTheMenuTheKeyboardGoesBackWhereItWasBeforeTheMenuOpened) {
    // A fatal assertion inside a helper returns from the helper alone; the wrapper makes it stop
    // the test too.
    ASSERT_NO_FATAL_FAILURE(chooseCheckForUpdates(*window));
    // Waits for the button by name, since while the menu closes the focus may be on something that
    // is neither the opener nor the dialog.
    ASSERT_TRUE(waitUntil([&] { return isOpen() && focused() == "updateCheckAcceptButton"; }, 5000));

    press(*window, Qt::Key_Return);
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(opened, QList<QUrl>{kReleasePage});
    // The opener, not a menu item: the menu held the keyboard in between and must not be taken for
    // the place to return to.
    EXPECT_EQ(window->activeFocusItem(), opener);
}

class UpdateCheckDialogWithoutFeedTest : public UpdateCheckDialogTest {
protected:
    // An empty feed address is the one difference in the setup.
    UpdateCheckDialogWithoutFeedTest() : UpdateCheckDialogTest(false) {}
};

// A build without a feed answers while the menu is still closing: the answer
// still takes the keyboard and gives it back where it was.
TEST_F(UpdateCheckDialogWithoutFeedTest, AnAnswerAtOnceStillGivesTheKeyboardBack) {
    ASSERT_NO_FATAL_FAILURE(chooseCheckForUpdates(*window));
    ASSERT_TRUE(waitUntil([&] { return isOpen() && focused() == "updateCheckAcceptButton"; }, 5000)) << qPrintable(focused());
    EXPECT_EQ(item("updateCheckMessage")->property("text").toString(), "Talvoranex is up to date.");
    press(*window, Qt::Key_Return);
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(window->activeFocusItem(), opener) << qPrintable(focused());
}

}  // namespace
