/*
 * Exercises the script picker's model against a fake backend, along with the two places it shares
 * its choice with: the preferences and the session. A test shapes the backend's scripts or injects
 * a fault, runs load(), select() or loadPreview(), and compares the model with those places. Slow
 * answers are set up on purpose to show that a result overtaken by a newer request is ignored.
 */
#include "HomeTestSupport.h"

namespace tx::test {
namespace {

class ScriptSelectionTest : public HomeTest {
public:
    void SetUp() override {
        HomeTest::SetUp();
        makeModel();
    }
    // Replaces the model. Tests that begin with a remembered id write it to the preferences first
    // and then call this, so that the new model starts with it in place.
    void makeModel() { scripts = std::make_unique<ScriptSelectionViewModel>(*service, preferences, *session); }
    void load() { QCoro::waitFor(scripts->load()); }
    // Reads the id from the backend's own state, so it follows whatever script list a test has
    // installed.
    QUuid idAt(int i) { return QUuid(backend.state().scripts.at(i).toObject().value(QStringLiteral("id")).toString()); }
    // Matches by prefix, so a request for a single script's path would be counted as well as the
    // listing.
    QStringList scriptRequests() const {
        QStringList lines;
        for (const QString& line : backend.journal())
            if (line.startsWith(QLatin1String("GET /v1/scripts"))) lines.append(line);
        return lines;
    }
    std::unique_ptr<ScriptSelectionViewModel> scripts;
};

TEST_F(ScriptSelectionTest, ReadsEveryPageAndKeepsAChoiceBeyondTheFirst) {
    backend.state().scripts = generatedScripts(120, 110);
    preferences.setLastSelectedScriptID(idAt(110));
    makeModel();
    load();
    EXPECT_EQ(scripts->items().size(), 120);
    EXPECT_EQ(scripts->loadState().kind, ScriptSelectionViewModel::LoadState::Kind::Loaded);
    EXPECT_EQ(scripts->selectedScriptID(), idAt(110));
    EXPECT_TRUE(scripts->selectedScriptIsCoachable());
    EXPECT_EQ(session->defaultScriptID(), idAt(110));
    EXPECT_EQ(session->activeScriptName(), QStringLiteral("Script 110"));
    // Three requests for 120 items show that the listing went on past its first answer before
    // index 110 was confirmed.
    EXPECT_EQ(backend.journal().filter(QStringLiteral("GET /v1/scripts")).size(), 3);
}

TEST_F(ScriptSelectionTest, AStaleChoiceIsClearedOnlyByACompleteListing) {
    // A fresh random id cannot be in the backend's list, so the completed load has to drop it from
    // both the model and the preferences.
    preferences.setLastSelectedScriptID(QUuid::createUuid());
    makeModel();
    load();
    EXPECT_EQ(scripts->items().size(), 120);
    EXPECT_EQ(scripts->selectedScriptID(), std::nullopt);
    EXPECT_EQ(preferences.lastSelectedScriptID(), std::nullopt);
    EXPECT_TRUE(logs.contains(QStringLiteral("home-script-picker"), LogLevel::Info,
                              QStringLiteral("Cleared stale persisted script_id (not in current org's list)")));
}

TEST_F(ScriptSelectionTest, NothingRememberedSelectsNothing) {
    load();
    EXPECT_EQ(scripts->selectedScriptID(), std::nullopt);
    EXPECT_EQ(session->defaultScriptID(), std::nullopt);
    // A successful listing without scripts has its own state, distinct from Failed and Loaded.
    backend.state().scripts = {};
    load();
    EXPECT_EQ(scripts->loadState().kind, ScriptSelectionViewModel::LoadState::Kind::Empty);
}

TEST_F(ScriptSelectionTest, AFailedListingKeepsTheEarlierState) {
    load();
    scripts->select(idAt(2));
    // From here the listing fails, so the items and the choice checked below must be left from the
    // first load.
    backend.setFault(QStringLiteral("GET"), QStringLiteral("/v1/scripts"), {.status = 500});
    load();
    EXPECT_EQ(scripts->loadState(), (ScriptSelectionViewModel::LoadState{ScriptSelectionViewModel::LoadState::Kind::Failed,
                                                                         QStringLiteral("Couldn't load scripts")}));
    EXPECT_EQ(scripts->items().size(), 120);
    EXPECT_EQ(scripts->selectedScriptID(), idAt(2));
    EXPECT_FALSE(scripts->selectedScriptIsCoachable());  // no objection catalogue
}

TEST_F(ScriptSelectionTest, SelectWritesAllThreePlaces) {
    load();
    scripts->select(idAt(0));
    EXPECT_EQ(preferences.lastSelectedScriptID(), idAt(0));
    EXPECT_EQ(session->activeScriptName(), QStringLiteral("Discovery call"));
    scripts->select(std::nullopt);
    EXPECT_EQ(preferences.lastSelectedScriptID(), std::nullopt);
    EXPECT_EQ(session->defaultScriptID(), std::nullopt);
    EXPECT_EQ(session->activeScriptName(), std::nullopt);
    // An id outside the list has no name, yet it counts as coachable; a listed script without an
    // objection catalogue, such as index 2, does not.
    scripts->select(QUuid::createUuid());
    EXPECT_TRUE(scripts->selectedScriptIsCoachable());
    EXPECT_EQ(scripts->selectedName(), std::nullopt);
}

TEST_F(ScriptSelectionTest, OnlyThePreviewOfTheCurrentChoiceLands) {
    load();
    scripts->select(idAt(0));
    // The fault applies once: the first preview request is held for 500 ms and the one for the
    // second script is not.
    backend.setFault(QStringLiteral("GET"), QStringLiteral("/v1/scripts/<arg>"),
                     {.delay = std::chrono::milliseconds(500), .times = 1});
    startDetached(scripts->loadPreview());
    scripts->select(idAt(1));
    QCoro::waitFor(scripts->loadPreview());
    ASSERT_TRUE(scripts->preview());
    EXPECT_EQ(scripts->preview()->discoveryCount, 2);
    // The condition is never true, so this simply lets 800 ms pass, enough for the answer held for
    // 500 ms to arrive and be ignored.
    waitUntil([] { return false; }, 800);
    EXPECT_EQ(scripts->preview()->phaseNames.first(), QStringLiteral("Begrüßung"));

    scripts->select(std::nullopt);
    QCoro::waitFor(scripts->loadPreview());
    EXPECT_EQ(scripts->preview(), std::nullopt);
}

TEST_F(ScriptSelectionTest, AnOvertakenListingDropsItsAnswers) {
    // One request is both slow and failing, so if its late answer were accepted the state would
    // turn to Failed.
    backend.setFault(QStringLiteral("GET"), QStringLiteral("/v1/scripts"),
                     {.status = 500, .delay = std::chrono::milliseconds(500), .times = 1});
    CancelToken first;
    startDetached(scripts->load(first));
    // The single-use fault must be taken by the first listing; loading again before that request
    // is recorded could hand it to the second.
    ASSERT_TRUE(waitUntil([this] { return scriptRequests().size() == 1; }));
    load();
    EXPECT_EQ(scripts->loadState().kind, ScriptSelectionViewModel::LoadState::Kind::Loaded);
    // Outlasts the 500 ms delay, after which the state must still be the second listing's.
    waitUntil([] { return false; }, 800);
    EXPECT_EQ(scripts->loadState().kind, ScriptSelectionViewModel::LoadState::Kind::Loaded);
}

}  // namespace
}  // namespace tx::test
