/*
 * Tests the settings window's model together with the plain functions that prepare its texts, plus
 * the login item kept in an autostart folder. The model starts from stored preferences and writes
 * each change straight back, while the device list and a requested pane are picked up when the
 * window is shown. Credits and the signed-in user come from collaborators that a test changes
 * while the model is alive. Tests needing other parts than the fixture provides build their own
 * model.
 */
#include "Settings/LaunchAtLogin.h"
#include "Settings/SettingsViewModel.h"

#include "Core/Logging.h"
#include "Design/DesignTokens.h"
#include "ScriptedCalcomService.h"
#include "SettingsTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <thread>

using namespace tx;
using namespace tx::test;
using Tile = TileState<CreditBalanceResponse>;
using T = CreditThresholdState;

namespace {

// GoogleTest creates a new fixture for each test, so preferences, user and autostart folder start
// afresh. Models are locals of the test body and are therefore destroyed before the collaborators
// they refer to.
class SettingsModelTest : public ::testing::Test, protected SettingsCollaborators {
protected:
    // The device callback reads the devices member at each query, so a test can change the list
    // after the model is built and show the window again.
    std::unique_ptr<SettingsViewModel> make(SettingsCategory initial = SettingsCategory::General) {
        return std::make_unique<SettingsViewModel>(SettingsViewModel::Parts{
            .preferences = store,
            .calcomService = calcom,
            .navigator = navigator,
            .auth = &auth,
            .credits = &credits,
            .inputDevices = [this] { return devices; },
            .initialCategory = initial,
        });
    }
    // Looks at the settings below the store, which shows what was really written. A missing key
    // gives an invalid QVariant.
    QVariant stored(const char* key) { return settings.value(key); }
};

}  // namespace

TEST_F(SettingsModelTest, StartsFromTheStoredPreferencesAndWritesEachChangeThrough) {
    auto fresh = make();
    EXPECT_EQ(fresh->selectedMicUID(), "");
    EXPECT_EQ(fresh->backendURLText(), "");
    EXPECT_EQ(fresh->languageSelection(), "en");
    EXPECT_FALSE(fresh->launchAtLogin());
    EXPECT_EQ(fresh->calendar()->stateKind(), CalendarSettingsViewModel::StateKind::Loading);

    store.setRepMicDeviceUID(QString("mic2"));
    store.setBackendURLOverride(QString(" http://127.0.0.1:8000 "));
    store.setPreferredUILanguage(QString("de"));
    auto model = make(SettingsCategory::Audio);
    EXPECT_EQ(model->selectedCategory(), SettingsCategory::Audio);
    EXPECT_EQ(model->selectedMicUID(), "mic2");
    EXPECT_EQ(model->backendURLText(), " http://127.0.0.1:8000 ");  // taken as stored
    EXPECT_EQ(model->languageSelection(), "de");

    const char* backendKey = userDefaults::kBackendURLOverride;
    // An invalid QVariant in stored means that the key must be gone, not that it holds empty text.
    struct AddressCase {
        QString typed;
        QVariant stored;
    };
    // The field keeps the text as typed, while the stored copy loses spaces and tabs at its ends.
    // Nothing left removes the key. The address is not checked for being one, so "not a url" is
    // stored too.
    const AddressCase addresses[] = {
        {"  https://api.example.com\t", "https://api.example.com"},
        {" \t ", QVariant()},
        {"https://a.example\n", "https://a.example\n"},  // line breaks are not trimmed
        {"not a url", "not a url"},
        {"", QVariant()},
    };
    // All rows run on one model, so the blank row follows a stored address and proves a real
    // removal.
    for (const auto& c : addresses) {
        model->setBackendURLText(c.typed);
        EXPECT_EQ(model->backendURLText(), c.typed);
        EXPECT_EQ(stored(backendKey), c.stored) << c.typed.toStdString();
    }

    const char* languageKey = userDefaults::kPreferredUILanguage;
    // English is what an absent key means, so choosing it removes the "de" stored earlier and does
    // not write "en".
    model->setLanguageSelection("en");
    EXPECT_FALSE(settings.contains(languageKey));
    model->setLanguageSelection("de");
    EXPECT_EQ(stored(languageKey), "de");

    const char* micKey = userDefaults::kRepMicDeviceUID;
    // System Default is the empty id and is likewise expressed by having no key.
    model->setSelectedMicUID("");
    EXPECT_FALSE(settings.contains(micKey));
    model->setSelectedMicUID("mic");
    EXPECT_EQ(stored(micKey), "mic");
}

TEST_F(SettingsModelTest, LaunchAtLoginShowsWhatTheAutostartFolderSays) {
    auto model = make();
    model->setLaunchAtLogin(true);
    EXPECT_TRUE(model->launchAtLogin());
    EXPECT_TRUE(QFile::exists(autostart.userEntry()));
    EXPECT_TRUE(make()->launchAtLogin());  // a new window reads it back

    model->setLaunchAtLogin(false);
    EXPECT_FALSE(model->launchAtLogin());
    EXPECT_FALSE(QFile::exists(autostart.userEntry()));

    // A refused change is logged and the switch stays off.
    QDir(autostart.dir.filePath("config/autostart")).removeRecursively();
    // A plain file where the folder should be makes creating the entry fail whatever the
    // permissions, even for a root user.
    QFile blocker(autostart.dir.filePath("config/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Capturing starts only after the successful changes, so exactly one line is expected.
    LogCapture logs;
    model->setLaunchAtLogin(true);
    EXPECT_FALSE(model->launchAtLogin());
    const auto lines = logs.messages("launch-at-login");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith("Launch-at-login register failed: ")) << lines.first().toStdString();
    EXPECT_EQ(logs.records("launch-at-login").first().level, LogLevel::Error);
}

TEST(LaunchAtLogin, ARefusedUnregisterOfAnEnabledItemStaysOn) {
    TemporaryAutostart autostart;
    // Enabling first produces a valid entry, which is then copied to serve as the system one.
    ASSERT_TRUE(LaunchAtLogin::setEnabled(true));
    // A system entry needs a hidden override, which an unwritable folder refuses.
    QDir().mkpath(QFileInfo(autostart.systemEntry()).path());
    // After the copy the user's entry is deleted, so only the system entry keeps the item on and
    // switching it off requires writing a new file in the user's folder.
    QFile::copy(autostart.userEntry(), autostart.systemEntry());
    QFile::remove(autostart.userEntry());
    QDir(autostart.dir.filePath("config")).removeRecursively();
    QFile(autostart.dir.filePath("config")).open(QIODevice::WriteOnly);
    LogCapture logs;
    // The result is the state after the attempt, not whether it succeeded: true means the item is
    // still on.
    EXPECT_TRUE(LaunchAtLogin::setEnabled(false));
    EXPECT_EQ(logs.messages("launch-at-login").size(), 1);
    EXPECT_TRUE(logs.messages("launch-at-login").first().startsWith("Launch-at-login unregister failed: "));
}

TEST_F(SettingsModelTest, PendingPaneIsServedWhenShownAndWhileOpen) {
    // The request is made before a model exists and waits in the navigator; building the model
    // does not take it, showing the window does.
    navigator.setPendingCategory(SettingsCategory::Calendar);
    auto model = make();
    EXPECT_EQ(model->selectedCategory(), SettingsCategory::General);  // not shown yet
    model->windowShown();
    EXPECT_EQ(model->selectedCategory(), SettingsCategory::Calendar);
    // Serving a request clears it. That is why the same category can be requested again below and
    // still counts as a new request.
    EXPECT_FALSE(navigator.pendingCategory());

    model->setSelectedCategory(SettingsCategory::Account);
    navigator.setPendingCategory(SettingsCategory::Calendar);
    // While the window is shown the pane changes within the navigator call itself, with no event
    // loop needed.
    EXPECT_EQ(model->selectedCategory(), SettingsCategory::Calendar);
    model->setSelectedCategory(SettingsCategory::Account);
    navigator.setPendingCategory(SettingsCategory::Calendar);  // the same request again
    EXPECT_EQ(model->selectedCategory(), SettingsCategory::Calendar);

    model->windowHidden();
    model->setSelectedCategory(SettingsCategory::Credits);
    navigator.setPendingCategory(SettingsCategory::Advanced);
    EXPECT_EQ(model->selectedCategory(), SettingsCategory::Credits);  // kept for the next showing
    model->windowShown();
    EXPECT_EQ(model->selectedCategory(), SettingsCategory::Advanced);
    model->windowHidden();
    model->windowShown();  // opened again with no request: the pane stays
    EXPECT_EQ(model->selectedCategory(), SettingsCategory::Advanced);
}

TEST(SettingsPanes, Initials) {
    const std::pair<QString, QString> cases[] = {
        {"anna maria schmidt", "AM"},  {"  ", "\u00B7"}, {"", "\u00B7"}, {"élodie", "É"},
        {"e\u0301mile x", "E\u0301X"}, {"Rep", "R"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(SettingsPanes::initials(name), expected) << name.toStdString();
}

TEST(SettingsPanes, BalanceAndPill) {
    const auto loaded = [](qint64 balance, T state) { return Tile::loaded({balance, {}, {}, {}, state}); };
    struct Case {
        Tile tile;
        QString balance;
        QString pill;  // "" for none
    };
    // The state outranks the number: Depleted shows 0 even with 17 left, and Unprovisioned shows a
    // dash despite its 500. Loading and failed tiles look alike, with a dash and no pill.
    const Case cases[] = {
        {Tile::loading(), "\u2014", ""},
        {Tile::failed("boom"), "\u2014", ""},
        {loaded(0, T::Ok), "0", "Healthy"},
        {loaded(1234567, T::Ok), "1,234,567", "Healthy"},
        {loaded(999, T::Ok), "999", "Healthy"},
        {loaded(1234, T::Low), "1,234", "Low"},
        {loaded(17, T::Depleted), "0", "Depleted"},
        {loaded(500, T::Unprovisioned), "\u2014", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SettingsPanes::balanceText(c.tile), c.balance);
        const auto pill = SettingsPanes::pillContent(c.tile);
        // A missing pill becomes a null QString, which Qt treats as equal to the "" in the table.
        EXPECT_EQ(pill ? pill->label : QString(), c.pill) << c.balance.toStdString();
    }
    const auto depleted = SettingsPanes::pillContent(loaded(1, T::Depleted));
    EXPECT_EQ(depleted->text, TalvoranexColors::warmAccentInk.toQColor());
    EXPECT_EQ(depleted->fill, TalvoranexColors::warmAccentTint.toQColor());
    EXPECT_EQ(depleted->border, TalvoranexColors::warmAccentDeep.toQColor());
}

TEST_F(SettingsModelTest, CreditsFollowTheHomeTileAndIdentityFollowsTheUser) {
    auto model = make();
    EXPECT_EQ(model->balanceText(), "\u2014");
    // The tile changes under a living model, which has to show the new balance without being
    // rebuilt.
    credits.set(Tile::loaded({12345, {}, {}, {}, T::Low}));
    EXPECT_EQ(model->balanceText(), "12,345");
    EXPECT_EQ(model->creditsPillForView().toMap().value("label"), "Low");

    // With nobody signed in the name falls back to "Rep", and the initial is taken from that word.
    EXPECT_EQ(model->greetingName(), "Rep");
    EXPECT_EQ(model->initials(), "R");
    EXPECT_FALSE(model->hasEmail());
    // The initials follow the greeting name, not the display name: "anna" gives "A", where "anna
    // maria" would give "AM".
    auth.setUser(AuthUser{"u1", QString("  anna "), QString(" maria"), QString("anna@example.com")});
    EXPECT_EQ(model->displayName(), "anna maria");
    EXPECT_EQ(model->greetingName(), "anna");
    EXPECT_EQ(model->initials(), "A");
    EXPECT_EQ(model->avatarLetter(), "A");
    EXPECT_EQ(model->email(), "anna@example.com");

    // Without a home model the pane reads "loading".
    SettingsViewModel bare({.preferences = store, .calcomService = calcom, .navigator = navigator});
    EXPECT_EQ(bare.balanceText(), "\u2014");
    EXPECT_FALSE(bare.creditsPillForView().isValid());
    EXPECT_FALSE(bare.hasUpdater());
    EXPECT_FALSE(bare.automaticallyChecksForUpdates());
}

TEST_F(SettingsModelTest, SignOutRunsTheControllersSignOutAndAnotherUserStartsTheCalendarAfresh) {
    int signOuts = 0;
    SettingsViewModel model(
        {.preferences = store, .calcomService = calcom, .navigator = navigator, .auth = &auth, .signOut = [&]() -> QCoro::Task<> {
             ++signOuts;
             co_return;
         }});
    auth.setUser(AuthUser{"u1"});
    model.calendar()->setApiKey("u1's key");
    // Starting over moves the calendar from Loading to NotConnected, so finding Loading later
    // proves a reset. It also clears the key, which is why the key is entered twice.
    model.calendar()->startOver();
    model.calendar()->setApiKey("u1's key");
    // The coroutine passed in never suspends, so the count can be read as soon as signOut()
    // returns.
    model.signOut();
    EXPECT_EQ(signOuts, 1);
    auth.setUser(std::nullopt);
    EXPECT_EQ(model.calendar()->apiKey(), "");
    EXPECT_EQ(model.calendar()->stateKind(), CalendarSettingsViewModel::StateKind::Loading);

    // A profile change of the same user keeps the form.
    auth.setUser(AuthUser{"u2"});
    model.calendar()->setApiKey("u2's key");
    // The id is unchanged and only the name differs, so this is not treated as another user.
    auth.setUser(AuthUser{"u2", QString("Bo")});
    EXPECT_EQ(model.calendar()->apiKey(), "u2's key");
}

TEST_F(SettingsModelTest, MicrophoneMenuMarksOnlyTheStoredDevice) {
    auto model = make();
    model->windowShown();
    using Item = SettingsPanes::MicMenuItem;
    EXPECT_EQ(model->selectedMicName(), "System Default");
    // Both devices carry the same name, so the mark can only be right if it goes by id.
    devices = {{"a", "Same"}, {"b", "Same"}};
    model->windowShown();
    model->setSelectedMicUID("b");
    EXPECT_EQ(SettingsPanes::micMenu("b", devices),
              (QList<Item>{{"", "System Default", false}, {"a", "Same", false}, {"b", "Same", true}}));
    // The name falls back to the default for an unknown id, but the default row is marked only
    // when the stored id is empty.
    model->setSelectedMicUID("unplugged");
    EXPECT_EQ(model->selectedMicName(), "System Default");
    EXPECT_EQ(SettingsPanes::micMenu("unplugged", devices),
              (QList<Item>{{"", "System Default", false}, {"a", "Same", false}, {"b", "Same", false}}));
    EXPECT_EQ(SettingsPanes::micMenu("", {}), (QList<Item>{{"", "System Default", true}}));
}

TEST(SettingsPanes, AStalledDeviceQueryCountsAsNoDevices) {
    // The query sleeps 3 seconds and may wait 100 ms. The limit of 2000 ms lies between the two:
    // it leaves room for a slow machine but fails if the caller waits for the query to end.
    QElapsedTimer timer;
    timer.start();
    // The query can still be running after this returns, so it captures nothing from the test.
    const auto devices = SettingsPanes::boundedDeviceQuery(
        [] {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            return QList<AudioInputDevice>{{"late", "Late"}};
        },
        std::chrono::milliseconds(100));
    EXPECT_TRUE(devices.isEmpty());
    EXPECT_LT(timer.elapsed(), 2000);
    // A query that answers within its bound hands its list through unchanged.
    EXPECT_EQ(SettingsPanes::boundedDeviceQuery(
                  [] {
                      return QList<AudioInputDevice>{{"m", "M"}};
                  },
                  std::chrono::seconds(5)),
              (QList<AudioInputDevice>{{"m", "M"}}));
}
