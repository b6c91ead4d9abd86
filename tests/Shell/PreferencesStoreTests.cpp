/*
 * Pins down what the preferences store writes to a QSettings file and how strictly it reads it
 * back. The tests use the store and the raw settings object side by side, so key spelling, stored
 * text and removal are checked as well as round trips. A second store over the reopened file shows
 * what survives. Pre-flight passes are held as one JSON map per user, keyed by seat, which is
 * encoded and decoded as a whole.
 */
#include "Shell/PreferencesStore.h"
#include "ShellTestSupport.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tx;
using tx::test::at;

namespace {

// As long as the hex digests DeviceFingerprint gives, and in lower case, so a test can ask for the
// same value in upper case and expect no match.
const QString kHere = QString(64, u'a');
const QString kElsewhere = QString(64, u'b');

class PreferencesStoreTest : public ::testing::Test {
protected:
    // A fresh settings object over the same file: what the next launch reads.
    std::unique_ptr<QSettings> reopen() {
        // Pending changes go to disk before the second object is made.
        settings->sync();
        return std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
    // A missing key also gives an empty string here, so removal is checked with contains()
    // instead.
    QString raw(const QString& key) const { return settings->value(key).toString(); }

    // The order of these members matters: the path needs the directory, the settings need the
    // path, and the store is built on the settings object. Destruction runs the other way round.
    QTemporaryDir dir;
    QString path = dir.filePath("prefs.conf");
    std::unique_ptr<QSettings> settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    UserDefaultsPreferencesStore store{*settings};
};

}  // namespace

TEST_F(PreferencesStoreTest, TextPropertiesStoreUnchangedAndEmptyRemoves) {
    using Getter = std::optional<QString> (UserDefaultsPreferencesStore::*)() const;
    using Setter = void (UserDefaultsPreferencesStore::*)(const std::optional<QString>&);
    // Pointers to the getter and setter let one loop hold all three properties to the same rules.
    const std::tuple<Getter, Setter, const char*> properties[] = {
        {&UserDefaultsPreferencesStore::repMicDeviceUID, &UserDefaultsPreferencesStore::setRepMicDeviceUID,
         "com.talvoranex.repMicDeviceUID"},
        {&UserDefaultsPreferencesStore::backendURLOverride, &UserDefaultsPreferencesStore::setBackendURLOverride,
         "com.talvoranex.backendURLOverride"},
        {&UserDefaultsPreferencesStore::preferredUILanguage, &UserDefaultsPreferencesStore::setPreferredUILanguage,
         "com.talvoranex.preferredUILanguage"},
    };
    for (const auto& [get, set, key] : properties) {
        EXPECT_EQ((store.*get)(), std::nullopt) << key;
        (store.*set)(QString("  "));
        // Blank text is a value like any other: it is neither trimmed nor treated as empty.
        EXPECT_EQ(raw(key), "  ") << key;
        (store.*set)(QString("a, \"b\"; c=d"));
        // Commas, quotes, semicolons and equals signs all have a meaning in an INI file, so
        // reading the text back unchanged shows that it was escaped.
        const auto again = reopen();
        UserDefaultsPreferencesStore reopened(*again);
        EXPECT_EQ((reopened.*get)(), QString("a, \"b\"; c=d")) << key;
        (store.*set)(QString(""));
        EXPECT_FALSE(settings->contains(key)) << key;
        (store.*set)(QString("x"));
        (store.*set)(std::nullopt);
        // The "x" written just before gives the empty optional something to remove, as the empty
        // string had already cleared the key.
        EXPECT_FALSE(settings->contains(key)) << key;
    }
}

TEST_F(PreferencesStoreTest, ScriptIDReadsEitherCaseAndWritesUpperCase) {
    const QString key = "com.talvoranex.lastSelectedScriptID";
    const QUuid id("{6f9619ff-8b86-d011-b42d-00cf4fc964ff}");
    settings->setValue(key, "6f9619ff-8b86-d011-b42d-00cf4fc964ff");
    EXPECT_EQ(store.lastSelectedScriptID(), id);
    settings->setValue(key, "not-a-uuid");
    EXPECT_EQ(store.lastSelectedScriptID(), std::nullopt);
    store.setLastSelectedScriptID(id);
    // QUuid's own text form is lower case in braces, so the stored form takes both upper-casing
    // and dropping the braces.
    EXPECT_EQ(raw(key), "6F9619FF-8B86-D011-B42D-00CF4FC964FF");
    store.setLastSelectedScriptID(std::nullopt);
    EXPECT_FALSE(settings->contains(key));
}

TEST_F(PreferencesStoreTest, CaptureTargetReadRules) {
    const QString kind = "com.talvoranex.captureTargetKind";
    const QString bundle = "com.talvoranex.captureTargetBundleID";
    const QString name = "com.talvoranex.captureTargetDisplayName";
    const QString path = "com.talvoranex.captureTargetAppPath";

    EXPECT_EQ(store.captureTarget(), std::nullopt);
    settings->setValue(kind, "micOnly");
    settings->setValue(name, "Leftover");
    // With this kind the other keys are not consulted, so the leftover name does no harm.
    EXPECT_EQ(store.captureTarget(), PersistedCaptureTarget::micOnly());
    settings->setValue(kind, "app");
    // For an app only the display name is required; a missing bundle ID or path reads as no value.
    EXPECT_EQ(store.captureTarget(), PersistedCaptureTarget::app(std::nullopt, "Leftover", std::nullopt));
    settings->setValue(bundle, "com.example.meetings");
    settings->setValue(path, "/usr/bin/meetings");
    EXPECT_EQ(store.captureTarget(), PersistedCaptureTarget::app("com.example.meetings", "Leftover", "/usr/bin/meetings"));
    settings->remove(name);
    // Bundle ID and path do not make up for a missing name, yet the empty name set next counts as
    // present.
    EXPECT_EQ(store.captureTarget(), std::nullopt);
    settings->setValue(name, "");
    EXPECT_EQ(store.captureTarget(), PersistedCaptureTarget::app("com.example.meetings", "", "/usr/bin/meetings"));
    // The kind is matched case-sensitively, so "App" is unknown and the whole target reads as
    // none.
    settings->setValue(kind, "App");
    EXPECT_EQ(store.captureTarget(), std::nullopt);
}

TEST_F(PreferencesStoreTest, CaptureTargetWriteRules) {
    // Sorted so that the comparisons don't depend on the order in which QSettings lists its keys.
    const auto keys = [this] {
        QStringList present = settings->allKeys();
        present.sort();
        return present;
    };
    store.setCaptureTarget(PersistedCaptureTarget::app("com.example.meetings", "Meetings", "/usr/bin/meetings"));
    EXPECT_EQ(keys().size(), 4);
    store.setCaptureTarget(PersistedCaptureTarget::app("", "", std::nullopt));
    // An empty bundle ID is dropped along with its key, but an empty name is still written,
    // because without that key the target could not be read back.
    EXPECT_EQ(keys(), (QStringList{"com.talvoranex.captureTargetDisplayName", "com.talvoranex.captureTargetKind"}));
    EXPECT_EQ(store.captureTarget(), PersistedCaptureTarget::app(std::nullopt, "", std::nullopt));
    store.setCaptureTarget(PersistedCaptureTarget::micOnly());
    // Switching kind also clears the name key of the earlier app target, so no leftovers stay
    // behind.
    EXPECT_EQ(keys(), QStringList{"com.talvoranex.captureTargetKind"});
    EXPECT_EQ(raw("com.talvoranex.captureTargetKind"), "micOnly");
    store.setCaptureTarget(PersistedCaptureTarget::app("b", "n", "p"));
    store.setCaptureTarget(std::nullopt);
    EXPECT_TRUE(keys().isEmpty());
}

TEST(PassMapJson, CompactSortedWholeSecondUtc) {
    const PreFlightPassMap passes{
        {"seat-b", {"seat-b", "f2", at("2025-03-04T10:15:00.750+01:00")}},
        {"seat-a", {"seat-a", "f1", at("2025-03-04T09:15:00Z")}},
    };
    // The seats come out sorted although seat-b was listed first. Its time of 10:15:00.750 at
    // +01:00 becomes 09:15:00Z: the offset is taken off and the fraction is cut, not rounded up to
    // 09:15:01.
    EXPECT_EQ(encodePassMap(passes),
              R"({"seat-a":{"deviceFingerprint":"f1","passedAt":"2025-03-04T09:15:00Z","seatID":"seat-a"},)"
              R"("seat-b":{"deviceFingerprint":"f2","passedAt":"2025-03-04T09:15:00Z","seatID":"seat-b"}})");
}

TEST_F(PreferencesStoreTest, APassWhoseDateCannotBeWrittenLeavesTheStoredMapAlone) {
    const QString stored = R"({"s":{"deviceFingerprint":"f","passedAt":"2025-03-04T09:15:00Z","seatID":"s"}})";
    store.setPreFlightPass({"s", "f", at("2025-03-04T09:15:00Z")}, "u1");
    // An invalid date and a year of five digits have no written form. Encoding then fails for the
    // whole map, and the setter keeps the stored text instead of losing the pass for seat "s".
    for (const QDateTime& date : {QDateTime(), QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC)}) {
        EXPECT_EQ(encodePassMap({{"t", {"t", "f", date}}}), std::nullopt);
        store.setPreFlightPass({"t", "f", date}, "u1");
        EXPECT_EQ(raw("com.talvoranex.preFlightPass.u1"), stored);
    }
}

TEST(PassMapJson, DecodesOnlyWholeMaps) {
    // An unknown field is ignored, and the order of the fields is free.
    const auto good =
        decodePassMap(R"({"s":{"seatID":"s","deviceFingerprint":"f","passedAt":"2025-03-04T09:15:00Z","extra":1}})");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->at("s"), (PreFlightPassRecord{"s", "f", at("2025-03-04T09:15:00Z")}));

    // Each entry breaks one rule: the root must be an object, each record an object with all three
    // fields as strings, and the date must have whole seconds and the full form. The last entry
    // shows that one bad record rejects the good one beside it.
    const char* bad[] = {
        "",
        "[]",
        R"({"s":{"seatID":"s","deviceFingerprint":"f"}})",
        R"({"s":{"seatID":"s","deviceFingerprint":"f","passedAt":"2025-03-04T09:15:00.5Z"}})",
        R"({"s":{"seatID":"s","deviceFingerprint":"f","passedAt":"2025-03-04 09:15"}})",
        R"({"s":{"seatID":1,"deviceFingerprint":"f","passedAt":"2025-03-04T09:15:00Z"}})",
        R"({"s":"record"})",
        R"({"ok":{"seatID":"ok","deviceFingerprint":"f","passedAt":"2025-03-04T09:15:00Z"},"x":{}})",
    };
    for (const char* json : bad) EXPECT_EQ(decodePassMap(json), std::nullopt) << json;
}

TEST_F(PreferencesStoreTest, PassesAreKeptPerUserAndSeatAndReadPerDevice) {
    const QString user = "user_2abc";
    store.setPreFlightPass({"seat-b", kHere, at("2025-03-04T09:15:00.600Z")}, user);
    store.setPreFlightPass({"seat-a", kHere, at("2025-03-05T09:15:00Z")}, user);
    store.setPreFlightPass({"seat-c", kElsewhere, at("2025-03-06T09:15:00Z")}, user);

    const auto again = reopen();
    UserDefaultsPreferencesStore reopened(*again);
    const auto passes = reopened.preFlightPasses(user, kHere);
    // Three passes were stored, but seat-c came from the other device and is filtered out. seat-a
    // comes first although it was recorded second, so the result does not follow the order of
    // recording.
    ASSERT_EQ(passes.size(), 2);
    EXPECT_EQ(passes[0].seatID, "seat-a");
    EXPECT_EQ(passes[1], (PreFlightPassRecord{"seat-b", kHere, at("2025-03-04T09:15:00Z")}));  // fraction dropped
    EXPECT_TRUE(reopened.preFlightPasses("user_other", kHere).isEmpty());
    // Fingerprints are compared case-sensitively.
    EXPECT_TRUE(reopened.preFlightPasses(user, kHere.toUpper()).isEmpty());

    // Recording a seat again replaces its record, whatever device it came from.
    store.setPreFlightPass({"seat-c", kHere, at("2025-03-07T09:15:00Z")}, user);
    EXPECT_TRUE(store.preFlightPasses(user, kElsewhere).isEmpty());
    // seat-c now counts for this device, next to seat-a and seat-b.
    EXPECT_EQ(store.preFlightPasses(user, kHere).size(), 3);
}

TEST_F(PreferencesStoreTest, AnUndecodableMapReadsEmptyAndIsReplacedOrRemoved) {
    const QString key = "com.talvoranex.preFlightPass.u1";
    // The record has no passedAt, so the map does not decode.
    settings->setValue(key, R"({"s":{"seatID":"s","deviceFingerprint":"f"}})");
    EXPECT_TRUE(store.preFlightPasses("u1", "f").isEmpty());
    store.setPreFlightPass({"new", "f", at("2025-03-04T09:15:00Z")}, "u1");
    // The write started from an empty map, so nothing of the undecodable text is carried over.
    EXPECT_EQ(raw(key), R"({"new":{"deviceFingerprint":"f","passedAt":"2025-03-04T09:15:00Z","seatID":"new"}})");

    store.removePreFlightPass("u1", "unknown");
    // Removing a seat that isn't there leaves a readable map as it was.
    EXPECT_EQ(store.preFlightPasses("u1", "f").size(), 1);
    store.removePreFlightPass("u1", "new");
    // Taking out the last pass removes the key itself instead of storing an empty object.
    EXPECT_FALSE(settings->contains(key));
    settings->setValue(key, "garbage");
    store.removePreFlightPass("u1", "unknown");
    // Undecodable text goes on any removal, even when the seat named was never in it.
    EXPECT_FALSE(settings->contains(key));
}

TEST_F(PreferencesStoreTest, UserKeysStaySpelledAndAreNeverSplitIntoGroups) {
    // QSettings takes a slash in a key as a group separator, so these IDs need escaping. "a%2Fb"
    // is there because it would collide with a percent-escaped "a/b" if the percent sign were not
    // escaped too.
    const QString ids[] = {"user_2abc", "a/b", "a\\b", "a%2Fb", "/lead", "x.y"};
    for (const QString& id : ids) {
        // Checked before each write, so an ID that shared a key with an earlier one would fail
        // here.
        EXPECT_FALSE(store.hasSeenWelcome(id));
        store.setWelcomeSeen(id);
        store.setPreFlightPass({"s", "f", at("2025-03-04T09:15:00Z")}, id);
    }
    const auto again = reopen();
    UserDefaultsPreferencesStore reopened(*again);
    for (const QString& id : ids) {
        EXPECT_TRUE(reopened.hasSeenWelcome(id)) << id.toStdString();
        EXPECT_EQ(reopened.preFlightPasses(id, "f").size(), 1) << id.toStdString();
    }
    // "a" is only the part before the slash in "a/b" and must not count as a user of its own.
    EXPECT_FALSE(reopened.hasSeenWelcome("a"));
    EXPECT_FALSE(reopened.hasSeenWelcome("never-seen"));
    EXPECT_TRUE(settings->childGroups().isEmpty());
    // IDs without special characters appear in the key literally, dots included.
    EXPECT_TRUE(settings->contains("com.talvoranex.welcomeSeen.user_2abc"));
    EXPECT_TRUE(settings->contains("com.talvoranex.preFlightPass.x.y"));
}
