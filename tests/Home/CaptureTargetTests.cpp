/*
 * Checks how a remembered call app is matched against the running audio processes, and how the
 * view model turns that match into a status and a picker list. The matching test is a table over
 * one fixed list of groups. The model tests run on a fixture that supplies the process list, the
 * check for running apps and the sleep itself, so a test edits a field, refreshes and reads the
 * result. Listings are counted to show how often the model asked. The last tests cover background
 * ticks and the poll loop, with time moved by hand.
 */
#include "HomeTestSupport.h"

#include <QSignalSpy>

namespace tx::test {
namespace {

AudioProcess process(qint32 pid, QString name, std::optional<QString> bundleID, std::optional<QString> path) {
    return AudioProcess{pid, std::move(name), std::move(bundleID), std::move(path)};
}

AudioProcessGroup group(QString name, std::optional<QString> bundleID, std::optional<QString> bundlePath,
                        QList<AudioProcess> processes) {
    return AudioProcessGroup(std::move(name), std::move(bundleID), std::move(bundlePath), std::move(processes));
}

// The first target matches group A by identifier and group B by path. B wins although it comes
// later, so the path is tried over the whole list before any identifier. A and C share an
// identifier, which makes the second case a test of list order.
TEST(CaptureTargetResolution, PassesRunInOrderOverTheWholeList) {
    const QList<AudioProcessGroup> groups = {
        group(QStringLiteral("A"), QStringLiteral("com.meet"), QStringLiteral("/opt/A"),
              {process(1, QStringLiteral("a"), {}, {})}),
        group(QStringLiteral("B"), QStringLiteral("com.other"), QStringLiteral("/opt/Meet"),
              {process(2, QStringLiteral("b"), {}, {}), process(3, QStringLiteral("Helper"), {}, {})}),
        group(QStringLiteral("C"), QStringLiteral("com.meet"), std::nullopt, {process(4, QStringLiteral("c"), {}, {})}),
    };
    // `expected` is the name of the group that should be found; no value means that nothing
    // resolves.
    struct Case {
        const char* name;
        PersistedCaptureTarget target;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {"path beats an earlier identifier",
         PersistedCaptureTarget::app(QStringLiteral("com.meet"), QStringLiteral("x"), QStringLiteral("/opt/Meet")),
         QStringLiteral("B")},
        {"first of two identifiers", PersistedCaptureTarget::app(QStringLiteral("com.meet"), QStringLiteral("x"), std::nullopt),
         QStringLiteral("A")},
        {"group name", PersistedCaptureTarget::app(std::nullopt, QStringLiteral("C"), std::nullopt), QStringLiteral("C")},
        {"secondary process name", PersistedCaptureTarget::app(std::nullopt, QStringLiteral("Helper"), std::nullopt),
         QStringLiteral("B")},
        {"case matters", PersistedCaptureTarget::app(std::nullopt, QStringLiteral("helper"), std::nullopt), std::nullopt},
        {"mic only", PersistedCaptureTarget::micOnly(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = CaptureTargetResolution::resolve(c.target, groups);
        EXPECT_EQ(found ? std::optional(found->name) : std::nullopt, c.expected);
    }
    // With no groups there is nothing to find, even for a target that carries an identifier, a
    // name and a path.
    EXPECT_EQ(CaptureTargetResolution::resolve(cases[0].target, {}), std::nullopt);
}

class CaptureTargetModelTest : public ::testing::Test {
public:
    // Runs on the thread that asks, which for a background tick is not the test's. `everything`
    // has no lock, so change it only while no tick is running.
    QList<AudioProcess> list() {
        ++listings;
        return everything;
    }
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    UserDefaultsPreferencesStore preferences{settings};
    ManualClock clock;
    QList<AudioProcess> callApps = {
        process(10, QStringLiteral("Meet"), QStringLiteral("meet"), QStringLiteral("/opt/Meet/meet"))};
    // The added process is left out of the default picker list, so the picker shows one entry by
    // default and two with all sources.
    QList<AudioProcess> everything =
        callApps + QList{process(20, QStringLiteral("paplay"), std::nullopt, QStringLiteral("/usr/bin/paplay"))};
    // Identifiers reported as running. An app listed here but absent from the process list is
    // running without audio.
    QSet<QString> runningBundles;
    std::atomic<int> listings = 0;  // the poll lists on a thread of its own
    // Declared last because its callbacks read the members above through `this`; being destroyed
    // first, it cannot outlive them. Two seconds is the poll cadence, slept on the manual clock.
    CaptureTargetViewModel model{preferences, [this] { return list(); },
                                 [this](const std::optional<QString>& id) { return id && runningBundles.contains(*id); },
                                 std::chrono::seconds(2), clock.sleepFunction()};
};

TEST_F(CaptureTargetModelTest, StatusFollowsTheRememberedChoice) {
    model.refresh();
    EXPECT_EQ(model.status(), CaptureStatus::noneChosen());

    model.selectMicOnly();
    EXPECT_EQ(model.status(), CaptureStatus::micOnly());

    model.select(AudioProcessGroup::grouped(callApps).first());
    ASSERT_EQ(model.status().kind, CaptureStatus::Kind::Ready);
    EXPECT_EQ(model.status().group->pids(), QList<qint32>{10});
    // Compared as a difference, so the listings made by the earlier steps don't count.
    const int before = listings;
    model.refresh();
    EXPECT_EQ(listings - before, 1);  // the picker and the status share one listing

    // Drops the call app and leaves the other process. With its identifier absent from
    // `runningBundles` the app is not running; inserting the identifier below changes that to
    // running without audio.
    everything.removeFirst();
    model.refresh();
    EXPECT_EQ(model.status(), CaptureStatus::notRunning(QStringLiteral("Meet")));
    runningBundles.insert(QStringLiteral("meet"));
    model.refresh();
    EXPECT_EQ(model.status(), CaptureStatus::runningNoAudio(QStringLiteral("Meet")));

    // A process outside the picker's filter still resolves.
    model.select(AudioProcessGroup::solo(everything.first()));
    EXPECT_EQ(model.status().kind, CaptureStatus::Kind::Ready);
}

// No refresh follows the setter, so switching the option has to update the picker list by itself.
TEST_F(CaptureTargetModelTest, ShowAllSourcesSwitchesThePickerList) {
    model.refresh();
    EXPECT_EQ(model.pickerApps().size(), 1);
    model.setShowAllSources(true);
    EXPECT_EQ(model.pickerApps().size(), 2);
    model.setShowAllSources(false);
    EXPECT_EQ(model.pickerApps().size(), 1);
}

// A tick that finds what the one before found says nothing (each change
// signal re-evaluates Home), and a choice made while a tick lists is not
// undone by that tick's reading of the choice before it.
TEST_F(CaptureTargetModelTest, ATickSaysOnlyWhatChangedAndKeepsAChoiceMadeWhileItListed) {
    // Sets the state that the first tick is compared with, before the spies start counting.
    model.refresh();
    QSignalSpy statusChanges(&model, &CaptureTargetViewModel::statusChanged);
    QSignalSpy appChanges(&model, &CaptureTargetViewModel::pickerAppsChanged);
    QCoro::waitFor(model.refreshInBackground());
    EXPECT_EQ(statusChanges.size(), 0);
    EXPECT_EQ(appChanges.size(), 0);

    auto tick = model.refreshInBackground();  // reads the choice now, then lists on its own thread
    model.select(AudioProcessGroup::grouped(callApps).first());
    EXPECT_EQ(statusChanges.size(), 1);
    QCoro::waitFor(std::move(tick));
    EXPECT_EQ(model.status().kind, CaptureStatus::Kind::Ready);
    // Still the one signal from the selection. A second would mean that the tick had announced the
    // status again or replaced it.
    EXPECT_EQ(statusChanges.size(), 1);

    everything.removeFirst();
    QCoro::waitFor(model.refreshInBackground());
    EXPECT_EQ(model.status(), CaptureStatus::notRunning(QStringLiteral("Meet")));
    // The picker list went from one app to none, its first change since the spy was attached.
    EXPECT_EQ(appChanges.size(), 1);
}

TEST_F(CaptureTargetModelTest, PollTicksAtOnceThenEveryCadenceUntilCancelled) {
    CancelToken cancel;
    startDetached(model.pollLoop(cancel));
    // Waiting for a pending sleeper shows that the loop has reached its pause, so the advance
    // below has something to wake.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() > 0; }));
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(model.pickerApps().size(), 1);  // applied before the wait
    clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(waitUntil([&] { return listings == 2 && clock.pendingSleepers() > 0; }));
    cancel.cancel();
    QCoreApplication::processEvents();
    // Ten seconds would be five more ticks if the loop had not stopped.
    clock.advance(std::chrono::seconds(10));
    QCoreApplication::processEvents();
    EXPECT_EQ(listings, 2);
}

}  // namespace
}  // namespace tx::test
