#include "Settings/SettingsScene.h"

#include "Core/UserDefaults.h"
#include "Design/KeyboardFocus.h"
#include "Design/ReturnKeyActivation.h"
#include "FocusWalk.h"
#include "Platform/SoftwareUpdate/SoftwareUpdater.h"
#include "Screenshots.h"
#include "SettingsTestSupport.h"
#include "Shell/UpdateAvailabilityModel.h"
#include "UpdateCheckAnswer.h"
#include "UpdateFeedServer.h"
#include "WaitUntil.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QFile>
#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Talvoranex_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_SignInPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_PreFlightPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_SettingsPlugin)

using namespace tx;
using namespace tx::test;
using Kind = CalendarSettingsViewModel::StateKind;
using CK = CalcomConnectionError::Kind;

namespace {

void collectTexts(QQuickItem* item, QStringList& texts) {
    if (!item->isVisible() || item->opacity() == 0) return;
    const QVariant text = item->property("text");
    if (text.isValid() && text.typeId() == QMetaType::QString && !text.toString().isEmpty()) texts.append(text.toString());
    for (QQuickItem* child : item->childItems()) collectTexts(child, texts);
}

void typeText(QWindow* window, const QString& text) {
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
}

// The first item in `item` that Tab stops at.
QQuickItem* tabStopIn(QQuickItem* item) {
    if (!item) return nullptr;
    for (QQuickItem* child : item->childItems()) {
        if (child->activeFocusOnTab() && child->isVisible()) return child;
        if (QQuickItem* found = tabStopIn(child)) return found;
    }
    return nullptr;
}

QQuickItem* findItem(QQuickItem* item, const QString& name) {
    if (item->objectName() == name && item->isVisible()) return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name)) return found;
    }
    return nullptr;
}

class SettingsViewTest : public ::testing::Test, protected SettingsCollaborators {
protected:
    void SetUp() override {
        engine.addImportPath(QStringLiteral("qrc:/"));  // the shell's module, built without the standard prefix
        updater.startUpdater();
        ReturnKeyActivation::install(*QCoreApplication::instance());
        KeyboardFocus::install(*QCoreApplication::instance());
    }
    void TearDown() override {
        if (window) window->hide();
    }

    void open(SettingsViewModel::Parts parts) {
        model = std::make_unique<SettingsViewModel>(std::move(parts));
        scene = std::make_unique<SettingsScene>(engine, *model);
        EXPECT_FALSE(scene->window());  // built on the first opening
        scene->openSettings();
        window = scene->window();
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    SettingsViewModel::Parts parts() {
        return {.preferences = store,
                .calcomService = calcom,
                .navigator = navigator,
                .updateAvailability = &availability,
                .updater = &updater,
                .auth = &auth,
                .credits = &credits,
                .signOut = [this]() -> QCoro::Task<> {
                    ++signOuts;
                    auth.setUser(std::nullopt);
                    co_return;
                },
                .inputDevices = [this] { return devices; }};
    }

    QStringList texts() {
        QStringList all;
        collectTexts(window->contentItem(), all);
        return all;
    }
    bool shows(const QString& text) {
        return QTest::qWaitFor([&] { return texts().contains(text); }, 10000);
    }
    QQuickItem* item(const QString& name) {
        QQuickItem* found = nullptr;
        [[maybe_unused]] const bool appeared =
            QTest::qWaitFor([&] { return (found = findItem(window->contentItem(), name)) != nullptr; }, 10000);
        return found;
    }
    void click(QQuickItem* target) {
        ASSERT_TRUE(target);
        // A layout places a control just shown at its next polish: click where it goes.
        if (QQuickItem* holder = target->parentItem()) holder->ensurePolished();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }
    // Waits until the pop-up menu of this name has finished opening.
    bool menuOpened(const char* name) {
        QObject* menu = window->findChild<QObject*>(name);
        return menu && QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 10000);
    }
    // Waits until the pop-up menu of this name has closed.
    bool menuClosed(const char* name) {
        QObject* menu = window->findChild<QObject*>(name);
        if (!menu) {
            qWarning() << "no menu" << name;
            return false;
        }
        const bool closed = QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 10000);
        if (!closed) qWarning() << menu << menu->property("opened") << menu->property("opacity");
        return closed;
    }
    // The calendar's key entry.
    QQuickItem* keyInput() {
        QQuickItem* field = item("apiKeyField");
        return field ? findItem(field, "entry") : nullptr;
    }
    void clickSidebar(const QString& label) { click(item("sidebar_" + label)); }
    void screenshot(const QString& name) {
        QCoreApplication::processEvents();
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        saveScreenshot(image, QStringLiteral("Settings"), name);
    }

    UpdateAvailabilityModel availability;
    platform::SoftwareUpdater updater{{.settings = &settings}};
    int signOuts = 0;

    std::unique_ptr<SettingsViewModel> model;
    QQmlEngine engine;
    std::unique_ptr<SettingsScene> scene;
    QQuickWindow* window = nullptr;
};

const QUrl kReleasePage("https://example.com/releases/2.0.1");
const QString kAvailable = "Talvoranex 2.0.1 is available. Open its release page to install it.";

// The software update pane over an updater that asks a real feed server.
class SettingsUpdateCheckTest : public SettingsViewTest {
protected:
    void SetUp() override {
        SettingsViewTest::SetUp();
        settings.setValue(userDefaults::kAutomaticallyChecksForUpdates, false);
        feedUpdater.setDelegate(&availability);
        feedUpdater.startUpdater();
        navigator.setPendingCategory(SettingsCategory::SoftwareUpdate);
        SettingsViewModel::Parts withFeed = parts();
        withFeed.updater = &feedUpdater;
        withFeed.updateChecks = &checks;
        open(std::move(withFeed));
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    FeedServer feed;
    QNetworkAccessManager network;
    QList<QUrl> opened;
    platform::SoftwareUpdater feedUpdater{{.feedURL = feed.url(),
                                           .runningVersion = QVersionNumber(2, 0),
                                           .settings = &settings,
                                           .network = &network,
                                           .openURL = [this](const QUrl& url) { opened.append(url); }}};
    UpdateCheckRequests checks{feedUpdater};
};

}  // namespace

TEST_F(SettingsViewTest, EveryPaneDrawnAndOperated) {
    auth.user = AuthUser{"u1", QString("Anna"), QString("Maria Schmidt"), QString("anna.schmidt@example.com")};
    credits.tile = TileState<CreditBalanceResponse>::loaded({12345, {}, {}, {}, CreditThresholdState::Low});
    open(parts());
    EXPECT_EQ(window->size(), QSize(880, 560));

    // General: launch at login writes the autostart entry; the language is stored.
    ASSERT_TRUE(shows("Launch at login"));
    EXPECT_TRUE(texts().contains("Ctrl+↩"));
    EXPECT_TRUE(texts().contains("Anna"));  // the account chip's first word
    EXPECT_TRUE(texts().contains("A"));
    screenshot("general");
    click(item("launchAtLoginToggle"));
    EXPECT_TRUE(model->launchAtLogin());
    EXPECT_TRUE(QFile::exists(autostart.userEntry()));
    click(item("segment_de"));
    EXPECT_EQ(settings.value(userDefaults::kPreferredUILanguage), "de");
    QTest::qWait(200);  // the knob's move
    screenshot("general-on-de");
    click(item("launchAtLoginToggle"));
    EXPECT_FALSE(QFile::exists(autostart.userEntry()));
    click(item("segment_en"));
    EXPECT_FALSE(settings.contains(userDefaults::kPreferredUILanguage));

    // Account: the profile and sign-out.
    clickSidebar("Account");
    ASSERT_TRUE(shows("Anna Maria Schmidt"));
    EXPECT_TRUE(texts().contains("anna.schmidt@example.com"));
    screenshot("account");
    click(item("signOutRow"));
    EXPECT_EQ(signOuts, 1);
    ASSERT_TRUE(shows("Rep"));  // the window stays; nobody is signed in now
    screenshot("account-signed-out");

    // Credits: the home tile's balance and pill, following the tile.
    clickSidebar("Credits & plan");
    ASSERT_TRUE(shows("12,345"));
    EXPECT_TRUE(texts().contains("LOW"));
    screenshot("credits-low");
    credits.set(TileState<CreditBalanceResponse>::loaded({17, {}, {}, {}, CreditThresholdState::Depleted}));
    ASSERT_TRUE(shows("DEPLETED"));
    EXPECT_TRUE(texts().contains("0"));
    screenshot("credits-depleted");
    credits.set(TileState<CreditBalanceResponse>::failed("offline"));
    ASSERT_TRUE(shows("\u2014"));
    EXPECT_FALSE(item("creditsPill") && item("creditsPill")->isVisible());

    // Audio: choosing a device from the menu stores it; the default removes it.
    clickSidebar("Audio & devices");
    ASSERT_TRUE(shows("System Default"));
    click(item("micDropdown"));
    ASSERT_TRUE(menuOpened("micMenu"));
    ASSERT_TRUE(item("menuItem_USB Headset"));
    screenshot("audio-menu");
    click(item("menuItem_USB Headset"));
    ASSERT_TRUE(menuClosed("micMenu"));
    EXPECT_EQ(settings.value(userDefaults::kRepMicDeviceUID), "mic2");
    ASSERT_TRUE(shows("USB Headset"));
    screenshot("audio-chosen");
    click(item("micDropdown"));
    ASSERT_TRUE(menuOpened("micMenu"));
    click(item("menuItem_System Default"));
    ASSERT_TRUE(menuClosed("micMenu"));
    EXPECT_FALSE(settings.contains(userDefaults::kRepMicDeviceUID));

    // Software update: up to date, then a found version with the dot.
    clickSidebar("Software update");
    ASSERT_TRUE(shows("Up to date."));
    EXPECT_TRUE(texts().contains("You're on " + SettingsViewModel::appVersion()));
    EXPECT_FALSE(item("updateDot"));
    screenshot("update-up-to-date");
    const bool automatic = updater.automaticallyChecksForUpdates();
    click(item("autoCheckToggle"));
    EXPECT_EQ(updater.automaticallyChecksForUpdates(), !automatic);
    EXPECT_EQ(item("autoCheckToggle")->property("checked").toBool(), !automatic);
    availability.didFindValidUpdate("9.1.0");
    ASSERT_TRUE(shows("Version 9.1.0 is available"));
    EXPECT_TRUE(item("updateDot"));
    screenshot("update-available");
    availability.didNotFindUpdate();
    ASSERT_TRUE(shows("Up to date."));

    // Advanced: every edit is stored trimmed; the field keeps what was typed.
    clickSidebar("Advanced");
    QQuickItem* field = item("backendURLField");
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    typeText(window, "  http://127.0.0.1:9000 ");
    EXPECT_EQ(model->backendURLText(), "  http://127.0.0.1:9000 ");
    EXPECT_EQ(settings.value(userDefaults::kBackendURLOverride), "http://127.0.0.1:9000");
    screenshot("advanced");
}

TEST_F(SettingsViewTest, WithoutUpdaterHomeModelOrUserThePanesStayInert) {
    open({.preferences = store, .calcomService = calcom, .navigator = navigator});
    ASSERT_TRUE(shows("Rep"));
    EXPECT_TRUE(texts().contains("R"));
    clickSidebar("Credits & plan");
    ASSERT_TRUE(shows("\u2014"));
    screenshot("credits-no-home-model");
    clickSidebar("Software update");
    ASSERT_TRUE(shows("Updates aren't available in this build."));
    click(item("checkNowButton"));  // disabled: nothing happens
    screenshot("update-no-updater");
}

TEST_F(SettingsViewTest, CalendarStatesClickedThrough) {
    calcom.holdAnswers = true;
    navigator.setPendingCategory(SettingsCategory::Calendar);
    open(parts());
    EXPECT_FALSE(navigator.pendingCategory());
    ASSERT_TRUE(shows("Checking your connection…"));
    screenshot("calendar-loading");
    calcom.fetchAnswers.push_back(CalcomConnectionStatus{false, {}, {}});
    calcom.release(0);
    ASSERT_TRUE(shows("Connect"));
    EXPECT_FALSE(item("connectButton")->isEnabled());
    EXPECT_FALSE(findItem(item("connectButton"), "buttonSpinner"));
    screenshot("calendar-not-connected");

    // Typed characters are masked and the key field is marked sensitive.
    QQuickItem* input = keyInput();
    ASSERT_TRUE(input);
    input->forceActiveFocus();
    typeText(window, "bad_key");
    EXPECT_EQ(model->calendar()->apiKey(), "bad_key");
    EXPECT_NE(input->property("displayText").toString(), "bad_key");
    EXPECT_TRUE(input->property("inputMethodHints").toInt() & Qt::ImhSensitiveData);

    calcom.validateAnswers.push_back(tl::unexpected(CalcomFailure(CalcomConnectionError::of(CK::InvalidKey))));
    click(item("connectButton"));
    ASSERT_TRUE(shows("Checking…"));
    EXPECT_FALSE(item("connectButton")->isEnabled());
    EXPECT_TRUE(findItem(item("connectButton"), "buttonSpinner"));  // busy: the spinner before the label
    EXPECT_FALSE(input->isEnabled());
    screenshot("calendar-validating");
    calcom.release(1);
    ASSERT_TRUE(shows("That key was rejected. Check you pasted the full cal_live_ key."));
    screenshot("calendar-error-invalid-key");

    // A new key: Return in the field checks it; two event types are offered.
    input = keyInput();
    input->forceActiveFocus();
    QTest::keySequence(window, QKeySequence::SelectAll);
    typeText(window, "cal_live_dev_key");
    calcom.validateAnswers.push_back(
        QList<CalcomEventTypeOption>{{101, "30 min demo", "demo-30"}, {102, "15 min follow-up", "follow-up-15"}});
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calcom.held.size() == 3; }, 10000));
    EXPECT_EQ(calcom.calls.last(), "validate:cal_live_dev_key");
    calcom.release(2);
    ASSERT_TRUE(shows("30 min demo"));
    EXPECT_TRUE(texts().contains("Which event type should booked appointments use?"));
    screenshot("calendar-picking");
    // From the keyboard: Tab reaches the dropdown, Return opens the menu, the
    // arrows and Return choose, and the focus comes back to the dropdown with its ring.
    QQuickItem* dropdownKeys = tabStopIn(item("eventTypeDropdown"));
    ASSERT_TRUE(dropdownKeys);
    ASSERT_TRUE(tabTo(*window, "eventTypeDropdown"));
    EXPECT_EQ(window->activeFocusItem(), dropdownKeys);
    EXPECT_TRUE(focusRingShown(*window));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(menuOpened("eventTypeMenu"));
    screenshot("calendar-picking-menu");
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(menuClosed("eventTypeMenu"));
    EXPECT_EQ(window->activeFocusItem(), dropdownKeys);
    EXPECT_TRUE(focusRingShown(*window));
    EXPECT_EQ(model->calendar()->selectedEventTypeID(), 102);
    ASSERT_TRUE(shows("15 min follow-up"));

    // A rejected save keeps the choice with a banner.
    calcom.saveAnswers.push_back(tl::unexpected(CalcomFailure(CalcomConnectionError::of(CK::InvalidEventType))));
    click(item("saveButton"));
    ASSERT_TRUE(shows("Saving…"));
    screenshot("calendar-saving");
    calcom.release(3);
    ASSERT_TRUE(shows("That event type isn't on this account. Pick another and try again."));
    screenshot("calendar-picking-error");

    calcom.saveAnswers.push_back(CalcomConnectionStatus{true, QString("alex-dev"), QString("15 min follow-up")});
    // Save reached by Tab after the click shows its ring.
    ASSERT_TRUE(tabTo(*window, "saveButton"));
    EXPECT_TRUE(focusRingShown(*window));
    screenshot("calendar-save-focused");
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calcom.held.size() == 5; }, 10000));
    calcom.release(4);
    ASSERT_TRUE(shows("@alex-dev \u00B7 15 min follow-up"));
    EXPECT_TRUE(texts().contains("Connected"));
    EXPECT_EQ(model->calendar()->apiKey(), "");
    for (const QString& key : settings.allKeys())  // the key is kept in memory only
        EXPECT_FALSE(settings.value(key).toString().contains("cal_live")) << key.toStdString();
    screenshot("calendar-connected");

    calcom.disconnectAnswers.push_back(tl::unexpected(CalcomFailure(CalcomConnectionError::of(CK::Unavailable))));
    click(item("disconnectRow"));
    ASSERT_TRUE(shows("Saving…"));
    calcom.release(5);
    ASSERT_TRUE(shows("Something went wrong. Please try again."));
    screenshot("calendar-error-generic");

    // An account without event types; start over returns to the form.
    input = keyInput();
    input->forceActiveFocus();
    typeText(window, "cal_live_empty");
    calcom.validateAnswers.push_back(QList<CalcomEventTypeOption>{});
    click(item("connectButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return calcom.held.size() == 7; }, 10000));
    calcom.release(6);
    ASSERT_TRUE(shows("This Cal.com account has no event types"));
    screenshot("calendar-no-event-types");
    click(item("startOverButton"));
    ASSERT_TRUE(shows("Connect"));
    EXPECT_EQ(model->calendar()->apiKey(), "");

    // Leaving the pane drops its check; coming back starts a new one.
    clickSidebar("General");
    clickSidebar("Calendar");
    ASSERT_TRUE(shows("Checking your connection…"));
    clickSidebar("General");
    calcom.fetchAnswers.push_back(CalcomConnectionStatus{true, {}, {}});
    calcom.release(7);
    QCoreApplication::processEvents();
    EXPECT_EQ(model->calendar()->stateKind(), Kind::Loading);
}

TEST_F(SettingsViewTest, ClosedWindowKeepsItsPaneAndOpensOnRequestOrShortcut) {
    open(parts());
    clickSidebar("Credits & plan");
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
    EXPECT_EQ(scene->window(), window);  // hidden, not destroyed

    // Ctrl+, in another window opens it again on the same pane.
    QQuickWindow main;
    main.resize(200, 200);
    main.show();
    main.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QTest::keyClick(&main, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, 10000));
    EXPECT_EQ(model->selectedCategory(), SettingsCategory::Credits);

    // A request from another window while open switches at once.
    navigator.request(SettingsCategory::Calendar);
    EXPECT_EQ(model->selectedCategory(), SettingsCategory::Calendar);
    EXPECT_FALSE(navigator.pendingCategory());
    ASSERT_TRUE(shows("Connect"));
}

TEST_F(SettingsViewTest, ShortcutBuildsAndOpensTheWindowOnItsFirstUseAndEscapeHandsTheKeyboardBack) {
    model = std::make_unique<SettingsViewModel>(parts());
    scene = std::make_unique<SettingsScene>(engine, *model);
    ASSERT_FALSE(scene->window());

    QQuickWindow main;
    scene->setMainWindow(&main);
    main.resize(200, 200);
    main.show();
    main.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QTest::keyClick(&main, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scene->window() && scene->window()->isVisible(); }, 10000));
    window = scene->window();
    ASSERT_TRUE(shows("Launch at login"));
    screenshot("opened-by-shortcut");

    // Closed from the keyboard, the keyboard goes back to the main window
    // even with no window manager to hand it over.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == &main; }, 5000));
}

// Each of the pane's buttons answers over the settings window, which covers
// the main one, with the dialog's keys.
TEST_F(SettingsUpdateCheckTest, CheckNowAndInstallAnswerOverTheSettingsWindow) {
    UpdateCheckAnswer answer(*window);
    ASSERT_TRUE(shows("Up to date."));
    const QByteArray newer = feed.body;

    // Up to date, asked from the keyboard: Escape closes the answer, not the
    // window, and the keyboard is back on the button.
    feed.body = R"({"version":"2.0","release_page":"https://example.com/releases/2.0"})";
    ASSERT_TRUE(tabTo(*window, "checkNowButton"));
    press(*window, Qt::Key_Return);
    ASSERT_TRUE(answer.waitShown());
    EXPECT_EQ(answer.message(), "Talvoranex is up to date.");
    EXPECT_EQ(answer.acceptLabel(), "OK");
    screenshot("update-check-up-to-date");
    press(*window, Qt::Key_Escape);
    EXPECT_FALSE(answer.isOpen());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(focusIsIn(*window, "checkNowButton"));

    // A newer release: Return opens its page.
    feed.body = newer;
    click(item("checkNowButton"));
    ASSERT_TRUE(answer.waitShown());
    EXPECT_EQ(answer.message(), kAvailable);
    EXPECT_EQ(answer.acceptLabel(), "Open");
    screenshot("update-check-available");
    // Tab and Shift+Tab stay on the answer's buttons while it shows.
    QQuickItem* popup = answer.dialog()->property("background").value<QQuickItem*>()->parentItem();
    for (const auto modifiers : {Qt::NoModifier, Qt::NoModifier, Qt::ShiftModifier, Qt::ShiftModifier, Qt::ShiftModifier}) {
        press(*window, Qt::Key_Tab, modifiers);
        EXPECT_TRUE(popup->isAncestorOf(window->activeFocusItem())) << window->activeFocusItem()->objectName().toStdString();
    }
    ASSERT_TRUE(tabTo(*window, "updateCheckAcceptButton"));
    press(*window, Qt::Key_Return);
    EXPECT_FALSE(answer.isOpen());
    EXPECT_EQ(opened, QList<QUrl>{kReleasePage});

    // "Install & relaunch" asked while the automatic check waits for a late
    // feed: it joins that check and is answered when the feed is.
    ASSERT_TRUE(shows("Version 2.0.1 is available"));
    feed.answersLate = true;
    feedUpdater.checkForUpdatesInBackground();
    ASSERT_TRUE(waitUntil([&] { return feed.requests == 3; }));
    click(item("installButton"));
    QTest::qWait(100);
    EXPECT_FALSE(answer.isOpen());
    feed.answerHeld();
    ASSERT_TRUE(answer.waitShown());
    EXPECT_EQ(answer.message(), kAvailable);
    screenshot("update-check-joined");
    press(*window, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(answer.isOpen());
    EXPECT_EQ(opened, QList<QUrl>({kReleasePage, kReleasePage}));
    EXPECT_EQ(feed.requests, 3);

    // Closed before a late answer came, or with the answer open, the window
    // does not bring the answer back when it opens again.
    click(item("installButton"));
    ASSERT_TRUE(waitUntil([&] { return feed.held.size() == 1; }));
    window->close();
    feed.answerHeld();
    ASSERT_TRUE(waitUntil([&] { return feedUpdater.canCheckForUpdates(); }));
    scene->openSettings();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::qWait(100);
    EXPECT_FALSE(answer.isOpen());

    feed.answersLate = false;
    click(item("installButton"));
    ASSERT_TRUE(answer.waitShown());
    window->close();  // the window manager's close button
    EXPECT_TRUE(waitUntil([&] { return !answer.isOpen(); }, 2000));
    scene->openSettings();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::qWait(100);
    EXPECT_FALSE(answer.isOpen());
}

// The pane's button swaps, before the check's answer opens (its outcome) or
// under the open answer (another check's): once the answer closes, the
// keyboard is on the button that now shows, with its ring only when keys
// asked and closed.
TEST_F(SettingsUpdateCheckTest, TheKeyboardComesBackToTheButtonThatTookTheAskingOnesPlace) {
    UpdateCheckAnswer answer(*window);
    const QByteArray newer = feed.body;
    const QByteArray same = R"({"version":"2.0","release_page":"https://example.com/releases/2.0"})";
    const QString upToDate = "Talvoranex is up to date.";
    enum class Ask { Return, Space, Mouse };
    struct Swap {
        const char* name;
        const char* asks;
        Ask ask;
        bool underTheAnswer;
        // The answer's button clicked to close it; Escape when null.
        const char* closeWith = nullptr;
    };
    const Swap swaps[] = {
        {"Check now by Return, swapped before the answer", "checkNowButton", Ask::Return, false},
        {"Install & relaunch by Space, swapped before the answer, OK clicked", "installButton", Ask::Space, false,
         "updateCheckAcceptButton"},
        {"Check now by the mouse, swapped before the answer", "checkNowButton", Ask::Mouse, false},
        {"Install & relaunch by Return, swapped under the answer, Cancel clicked", "installButton", Ask::Return, true,
         "updateCheckCancelButton"},
        {"Check now by Space, swapped under the answer", "checkNowButton", Ask::Space, true},
        {"Check now by the mouse, swapped under the answer", "checkNowButton", Ask::Mouse, true},
    };
    const auto showUpdate = [this](bool update) {
        if (update)
            availability.didFindValidUpdate(QStringLiteral("2.0.1"));
        else
            availability.didNotFindUpdate();
    };
    int row = 0;
    for (const Swap& swap : swaps) {
        SCOPED_TRACE(swap.name);
        const bool updateShown = swap.asks == QLatin1String("installButton");
        const char* after = updateShown ? "checkNowButton" : "installButton";
        showUpdate(updateShown);
        ASSERT_TRUE(waitUntil([&] { return item(swap.asks) != nullptr; }));
        // The keyboard starts away from the button.
        ASSERT_TRUE(tabTo(*window, "autoCheckToggle"));
        // Under the answer, the check finds what the pane shows, and another
        // check's outcome swaps it; before, the check's own outcome does.
        const bool findsUpdate = updateShown == swap.underTheAnswer;
        feed.body = findsUpdate ? newer : same;
        feed.answersLate = !swap.underTheAnswer;
        if (swap.ask == Ask::Mouse) {
            click(item(swap.asks));
        } else {
            ASSERT_TRUE(tabTo(*window, swap.asks));
            press(*window, swap.ask == Ask::Return ? Qt::Key_Return : Qt::Key_Space);
        }
        if (!swap.underTheAnswer) {
            ASSERT_TRUE(waitUntil([&] { return feed.held.size() == 1; }));
            showUpdate(!updateShown);
            ASSERT_TRUE(waitUntil([&] { return item(after) != nullptr; }));
            EXPECT_FALSE(answer.isOpen());
            feed.answerHeld();
        }
        ASSERT_TRUE(answer.waitShown());
        EXPECT_EQ(answer.message(), findsUpdate ? kAvailable : upToDate);
        if (swap.underTheAnswer) showUpdate(!updateShown);
        ASSERT_TRUE(waitUntil([&] { return item(after) != nullptr; }));
        EXPECT_TRUE(answer.isOpen());
        if (swap.closeWith)
            click(answer.dialog()->findChild<QQuickItem*>(swap.closeWith));
        else
            press(*window, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !answer.isOpen(); }));
        EXPECT_TRUE(focusIsIn(*window, after)) << focusedNames(*window).join(' ').toStdString();
        EXPECT_EQ(focusRingShown(*window), swap.ask != Ask::Mouse && !swap.closeWith);
        screenshot(QStringLiteral("update-check-%1-keyboard-back-on-%2").arg(++row).arg(after));
    }
    EXPECT_TRUE(opened.isEmpty());
}

// A late answer opens after Save's card made way for the connected one,
// which left the keyboard on no control: closing it gives the keyboard to
// no control either, so Space does not press "Disconnect".
TEST_F(SettingsUpdateCheckTest, AnAnswerOverACardTheRepNeverWentToGivesItNoKeyboard) {
    UpdateCheckAnswer answer(*window);
    feed.answersLate = true;
    ASSERT_TRUE(tabTo(*window, "checkNowButton"));
    press(*window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return feed.held.size() == 1; }));

    calcom.fetchAnswers.push_back(CalcomConnectionStatus{false, {}, {}});
    ASSERT_TRUE(tabTo(*window, "sidebar_Calendar"));
    press(*window, Qt::Key_Return);
    ASSERT_TRUE(shows("Connect"));
    ASSERT_TRUE(tabTo(*window, "apiKeyField"));
    typeText(window, "cal_live_dev_key");
    calcom.validateAnswers.push_back(QList<CalcomEventTypeOption>{{101, "30 min demo", "demo-30"}});
    press(*window, Qt::Key_Return);
    ASSERT_TRUE(shows("30 min demo"));
    calcom.saveAnswers.push_back(CalcomConnectionStatus{true, QString("alex-dev"), QString("30 min demo")});
    ASSERT_TRUE(tabTo(*window, "saveButton"));
    press(*window, Qt::Key_Return);
    ASSERT_TRUE(shows("Connected"));
    EXPECT_FALSE(focusedControl(*window)) << focusedNames(*window).join(' ').toStdString();

    feed.answerHeld();
    ASSERT_TRUE(answer.waitShown());
    press(*window, Qt::Key_Escape);
    EXPECT_FALSE(answer.isOpen());
    EXPECT_FALSE(focusedControl(*window)) << focusedNames(*window).join(' ').toStdString();
    press(*window, Qt::Key_Space);
    press(*window, Qt::Key_Return);
    EXPECT_FALSE(calcom.calls.contains("disconnect"));
    EXPECT_TRUE(texts().contains("Connected"));
}

// Settings closed in the moment between a late answer's arrival and its
// dialog opening: the answer never opens on the hidden window, so it does
// not show when Settings opens again.
TEST_F(SettingsUpdateCheckTest, AnAnswerArrivingAsSettingsClosesNeverShowsLater) {
    UpdateCheckAnswer answer(*window);
    feed.answersLate = true;
    click(item("checkNowButton"));
    ASSERT_TRUE(waitUntil([&] { return feed.held.size() == 1; }));
    // After the dialog has taken the answer, before its next turn.
    QObject::connect(
        &checks, &UpdateCheckRequests::answered, window, [this] { window->close(); }, Qt::SingleShotConnection);
    feed.answerHeld();
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    QTest::qWait(100);
    EXPECT_FALSE(answer.isOpen());
    scene->openSettings();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::qWait(100);
    EXPECT_FALSE(answer.isOpen());
}
