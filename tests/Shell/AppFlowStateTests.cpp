/*
 * Drives AppFlowState through sign-in, seat confirmation and pre-flight runs, and checks three
 * results together: the current screen, the session's passed flag and the passes kept in the
 * store. A pass is stored per user with a seat and a machine fingerprint, and it counts again only
 * when these match. The fixture supplies fake runs, a changeable fingerprint and a fixed clock, so
 * stored records can be compared exactly.
 */
#include "Shell/AppFlowState.h"
#include "ShellTestSupport.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tx;
using namespace tx::test;
using Screen = AppFlowState::AppScreen;

namespace {

class AppFlowStateTest : public ::testing::Test {
protected:
    // The cast holds because the factory below makes nothing but FakeRun. The flow owns the run,
    // so the returned pointer is borrowed and should not be used once that run has ended.
    FakeRun* begin(bool required = false) {
        flow.beginPreFlight(required);
        return static_cast<FakeRun*>(flow.activePreFlight());
    }

    // The order of these members matters: settings needs the directory, store needs settings, and
    // flow refers to the members above it. Destruction runs the other way, so flow goes first.
    QTemporaryDir dir;
    QSettings settings{dir.filePath("prefs.conf"), QSettings::IniFormat};
    UserDefaultsPreferencesStore store{settings};
    SessionFlag session;
    // Read through a lambda at the time of use, so a test can change machines midway by assigning
    // to it.
    QString fingerprint = "here";
    int runsMade = 0;
    AppFlowState flow{store, session,
                      [this] {
                          ++runsMade;
                          return std::make_unique<FakeRun>();
                      },
                      [this] { return fingerprint; }, [] { return at("2025-06-01T12:00:00Z"); }};
};

}  // namespace

TEST_F(AppFlowStateTest, ResolveEntryRebasesOnTheUserAndIgnoresRepeats) {
    store.setPreFlightPass({"seat", "here", at("2025-03-04T09:15:00Z")}, "u1");
    store.setPreFlightPass({"seat", "elsewhere", at("2025-03-04T09:15:00Z")}, "u2");

    flow.resolveEntry(QString("u1"));
    EXPECT_TRUE(session.passed);
    flow.setScreen(Screen::call());
    // The same user again must not send a running call back to home.
    flow.resolveEntry(QString("u1"));
    EXPECT_EQ(flow.screen(), Screen::call());

    // Leaves a run active, so that the change of user can be seen to drop it.
    begin();
    flow.resolveEntry(QString("u2"));  // another device's pass does not count
    EXPECT_EQ(flow.screen(), Screen::home());
    EXPECT_EQ(flow.activePreFlight(), nullptr);
    EXPECT_EQ(flow.currentClerkUserID(), QString("u2"));
    EXPECT_FALSE(session.passed);

    for (int i = 0; i < 2; ++i) {  // signing out resets, also when already signed out
        session.passed = true;
        flow.setScreen(Screen::call());
        flow.resolveEntry(std::nullopt);
        EXPECT_EQ(flow.screen(), Screen::home());
        EXPECT_FALSE(session.passed);
        EXPECT_EQ(flow.currentClerkUserID(), std::nullopt);
    }
}

TEST_F(AppFlowStateTest, ConfirmSeatAndRecordPass) {
    flow.confirmSeat("seat");
    flow.recordPass("seat", at("2025-03-04T09:15:00Z"));
    EXPECT_FALSE(session.passed);
    EXPECT_TRUE(settings.allKeys().isEmpty());  // signed out: nothing stored

    flow.resolveEntry(QString("u1"));
    flow.recordPass("seat-a", at("2025-03-04T09:15:00Z"));
    EXPECT_TRUE(session.passed);
    EXPECT_EQ(store.preFlightPasses("u1", "here"), (QList<PreFlightPassRecord>{{"seat-a", "here", at("2025-03-04T09:15:00Z")}}));
    // The flag follows the seat: no pass for seat-b clears it, and the stored one for seat-a sets
    // it again without a new run.
    flow.confirmSeat("seat-b");
    EXPECT_FALSE(session.passed);
    flow.confirmSeat("seat-a");
    EXPECT_TRUE(session.passed);
    fingerprint = "new-disk";
    flow.confirmSeat("seat-a");
    EXPECT_FALSE(session.passed);
}

TEST_F(AppFlowStateTest, PreFlightRunsBeginCompleteAndAbort) {
    flow.resolveEntry(QString("u1"));
    FakeRun* first = begin(true);
    EXPECT_EQ(flow.screen(), Screen::preFlight(true));
    EXPECT_NE(flow.screen(), Screen::preFlight(false));
    FakeRun* second = begin(false);
    EXPECT_NE(first, second);
    EXPECT_EQ(runsMade, 2);

    second->passed = false;
    flow.completePreFlight();  // failed: home, nothing stored, flag unchanged
    EXPECT_EQ(flow.screen(), Screen::home());
    EXPECT_EQ(flow.activePreFlight(), nullptr);
    EXPECT_FALSE(session.passed);

    // The flag needs only a passed run; a stored record also needs a seat, which this run lacks.
    FakeRun* passedWithoutSeat = begin();
    passedWithoutSeat->passed = true;
    flow.completePreFlight();
    EXPECT_TRUE(session.passed);
    EXPECT_TRUE(store.preFlightPasses("u1", "here").isEmpty());

    // Cleared by hand, so the true below can come only from this completion.
    session.passed = false;
    FakeRun* passed = begin();
    passed->passed = true;
    passed->seat = "seat-9";
    flow.completePreFlight();
    EXPECT_TRUE(session.passed);
    // The time is the fixture's fixed clock, read by the flow itself.
    EXPECT_EQ(store.preFlightPasses("u1", "here"), (QList<PreFlightPassRecord>{{"seat-9", "here", at("2025-06-01T12:00:00Z")}}));

    // Completing this run would set the flag and store seat-10, so the unchanged flag and the
    // single record show that aborting ignores the outcome.
    FakeRun* aborted = begin();
    aborted->passed = true;
    aborted->seat = "seat-10";
    session.passed = false;
    flow.abortPreFlight();  // nothing stored, flag untouched
    EXPECT_EQ(flow.screen(), Screen::home());
    EXPECT_EQ(flow.activePreFlight(), nullptr);
    EXPECT_FALSE(session.passed);
    EXPECT_EQ(store.preFlightPasses("u1", "here").size(), 1);

    flow.setScreen(Screen::call());
    flow.completePreFlight();  // no run: only home
    EXPECT_EQ(flow.screen(), Screen::home());
}

// Unlike recordPass, which leaves the flag false when signed out, completing a passed run sets it
// even with no user to store the pass for.
TEST_F(AppFlowStateTest, PassedRunWhileSignedOutSetsTheFlagWithoutStoring) {
    FakeRun* run = begin();
    run->passed = true;
    run->seat = "seat";
    flow.completePreFlight();
    EXPECT_TRUE(session.passed);
    EXPECT_TRUE(settings.allKeys().isEmpty());
}
