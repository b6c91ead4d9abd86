/*
 * Checks the title bar alone, in a window of its own 44 pixels high, over the fixture's real
 * session. Each test brings the session into a state, reads the bar's items by name, and presses
 * its buttons to see the effect come back from the controller.
 */
#include "LiveWindowViewSupport.h"

#include "LiveWindow/LiveWindowRules.h"

using namespace tx;
using namespace tx::test;

namespace {

class TitleBarTest : public LiveCallTest {
public:
    // The caller owns the view, so it is destroyed at the end of the test body, before the fixture
    // tears down the session it is bound to.
    std::unique_ptr<LiveView> show(QVariantMap extra = {}) {
        extra.insert(QStringLiteral("session"), LiveView::model(session.get()));
        return std::make_unique<LiveView>(QStringLiteral("TitleBarView.qml"), extra, QSize(1000, 44));
    }
};

}  // namespace

TEST_F(TitleBarTest, IdleShowsIdentityGearAndSignOutOnly) {
    session->setActiveScriptName(QStringLiteral("Discovery call"));
    auto view = show();
    ASSERT_TRUE(view->root);
    // With a script name set, the identity is the rep part and the script name joined by a middle
    // dot.
    EXPECT_EQ(view->text(QStringLiteral("identity")), QStringLiteral("Rep \u00B7 Discovery call"));
    EXPECT_FALSE(view->shown(QStringLiteral("livePill")));
    EXPECT_FALSE(view->shown(QStringLiteral("callTimer")));
    EXPECT_FALSE(view->shown(QStringLiteral("endCallButton")));
    EXPECT_TRUE(view->shown(QStringLiteral("signOutButton")));
    // No settings action: the gear is there but cannot be pressed.
    EXPECT_TRUE(view->shown(QStringLiteral("settingsGear")));
    EXPECT_FALSE(view->click(QStringLiteral("settingsGearButton")));
    EXPECT_EQ(view->root->height(), 44);
    view->screenshot(QStringLiteral("titlebar-idle"));

    // No names: no identity slot at all.
    session->setActiveScriptName(std::nullopt);
    auto* bar = view->root.get();
    // Clearing the script name leaves just the rep part, with no dot trailing behind it.
    EXPECT_TRUE(waitFor([&] { return bar->property("identity").toString() == QStringLiteral("Rep"); }));
}

TEST_F(TitleBarTest, ALiveCallShowsThePillTheFrozenTimerAndEndsThroughTheController) {
    endpoint->setScenario(QList<dev::ScenarioStep>{});
    readyToStart();
    start();
    ASSERT_TRUE(session->isActive());
    // The frozen instant is derived from the start time, so that must have a value before it is
    // read.
    ASSERT_TRUE(session->callStartedAt());
    // 3725 seconds are 3600 + 120 + 5, which the timer shows as 1:02:05 however long the test
    // itself takes.
    const QDateTime frozen = session->callStartedAt()->addSecs(3725);
    auto view = show({{QStringLiteral("frozenNow"), frozen}});
    ASSERT_TRUE(view->root);
    EXPECT_TRUE(view->shown(QStringLiteral("livePill")));
    EXPECT_EQ(view->text(QStringLiteral("callTimer")), QStringLiteral("1:02:05"));
    EXPECT_FALSE(view->shown(QStringLiteral("signOutButton")));
    // A frozen time gives a still dot, drawn as of that instant.
    auto* dot = view->find(QStringLiteral("liveDot"));
    ASSERT_TRUE(dot);
    // The expected look comes from the same rule at the same instant, so the dot can be compared
    // exactly instead of being caught in motion.
    const auto look = livewindow::livePulse(design::secondsSinceReferenceDate(frozen));
    EXPECT_NEAR(dot->opacity(), look.opacity, 1e-6);
    EXPECT_NEAR(dot->scale(), look.scale, 1e-6);
    EXPECT_FALSE(view->find<QObject>(QStringLiteral("livePulse"))->property("running").toBool());
    view->screenshot(QStringLiteral("titlebar-live"));

    EXPECT_TRUE(view->click(QStringLiteral("endCallButton")));
    ASSERT_TRUE(waitFor([&] { return !session->isActive(); }));
    EXPECT_TRUE(session->showEndOfCallSummary());
    // Sign-out was hidden during the call and returns once it has ended.
    EXPECT_TRUE(waitFor([&] { return view->shown(QStringLiteral("signOutButton")); }));
    EXPECT_FALSE(view->shown(QStringLiteral("livePill")));
}

TEST_F(TitleBarTest, SignOutGoesThroughTheController) {
    auto view = show();
    ASSERT_TRUE(view->root);
    EXPECT_TRUE(view->click(QStringLiteral("signOutButtonButton")));
    // Waits for a count of exactly one, kept by the fixture, so the request is seen to leave the
    // bar.
    EXPECT_TRUE(waitFor([&] { return signOuts == 1; }));
}
