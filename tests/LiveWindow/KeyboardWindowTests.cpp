// The live window walked with the keyboard alone, as a rep without a pointer
// meets it: focus on arrival, Tab, Space and Escape on the real window.
#include "MainWindowFixture.h"

#include <QImage>
#include <QTest>

using namespace tx;
using namespace tx::test;

namespace {

bool hasFocus(const LiveView& view, const QString& name) {
    const QQuickItem* item = view.find(name);
    return item && item->hasActiveFocus();
}

// Presses `key` until the named item has the keyboard, at most once round
// any window of this test.
bool keyTo(LiveView& view, const QString& name, Qt::Key key = Qt::Key_Tab) {
    for (int step = 0; step < 40; ++step) {
        if (hasFocus(view, name)) return true;
        QTest::keyClick(&view.window, key);
    }
    return hasFocus(view, name);
}

QRectF sceneRect(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// A shown tooltip hangs below the bar over the columns, and its own fill is
// what the window shows there.
void expectDrawnOnTop(LiveView& view, const QString& name) {
    QQuickItem* tip = view.find(name);
    ASSERT_TRUE(tip) << name.toStdString();
    ASSERT_TRUE(view.shown(name)) << name.toStdString();
    QQuickItem* bar = view.find(QStringLiteral("titleBar"));
    EXPECT_TRUE(bar->isAncestorOf(tip));
    EXPECT_GT(bar->z(), view.find(QStringLiteral("columns"))->z());
    const QRectF area = sceneRect(tip);
    EXPECT_GT(area.bottom(), bar->height());
    const QImage frame = view.window.grabWindow();
    const QColor drawn = frame.pixelColor(QPointF(area.center().x(), area.bottom() - 2).toPoint());
    EXPECT_EQ(drawn.name(), tip->property("color").value<QColor>().name()) << name.toStdString();
}

}  // namespace

TEST_F(MainWindowTest, TheIdleScreenLeadsHomeByKeyAtEitherSize) {
    const struct {
        QSize size;
        const char* name;
    } sizes[] = {{{1240, 780}, "default"}, {{1000, 640}, "minimum"}};
    // Pre-flight passed, consent not ticked: the start is refused.
    session->setHasPassedPreFlight(true);
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.name);
        const int before = exitsHome;
        auto& window = show({{QStringLiteral("frozenNow"), kFrozenNow}}, s.size);
        ASSERT_TRUE(window.root);
        focusWindow();
        // On arrival the start button has the keyboard, without a ring until a key moves it.
        ASSERT_TRUE(waitFor([&] { return hasFocus(window, QStringLiteral("startCallButton")); }));
        EXPECT_FALSE(window.shown(QStringLiteral("startCallFocusRing")));
        QTest::keyClick(&window.window, Qt::Key_Space);
        ASSERT_TRUE(waitFor([&] { return window.shown(QStringLiteral("lastError")); }));
        EXPECT_EQ(window.text(QStringLiteral("lastError")),
                  QStringLiteral("Go back Home and confirm you'll announce that the call is recorded, then start it."));

        // The way Home is the next stop, inside the window, with its ring.
        QTest::keyClick(&window.window, Qt::Key_Tab);
        ASSERT_TRUE(hasFocus(window, QStringLiteral("backToHomeButton")));
        EXPECT_TRUE(window.shown(QStringLiteral("backToHomeFocusRing")));
        EXPECT_TRUE(QRectF(QPointF(0, 0), s.size).contains(sceneRect(window.find(QStringLiteral("backToHomeButton")))));
        window.screenshot(QStringLiteral("idle-back-to-home-") + QString::fromLatin1(s.name));
        QTest::keyClick(&window.window, Qt::Key_Backtab);
        ASSERT_TRUE(hasFocus(window, QStringLiteral("startCallButton")));
        EXPECT_TRUE(window.shown(QStringLiteral("startCallFocusRing")));
        // A pointer press anywhere puts the rings away; the focus stays.
        clickOn(QStringLiteral("wordmark"));
        EXPECT_TRUE(hasFocus(window, QStringLiteral("startCallButton")));
        EXPECT_FALSE(window.shown(QStringLiteral("startCallFocusRing")));
        QTest::keyClick(&window.window, Qt::Key_Tab);
        EXPECT_TRUE(window.shown(QStringLiteral("backToHomeFocusRing")));
        QTest::keyClick(&window.window, Qt::Key_Space);
        EXPECT_EQ(exitsHome, before + 1);
        // Escape goes the same way.
        QTest::keyClick(&window.window, Qt::Key_Escape);
        EXPECT_EQ(exitsHome, before + 2);
    }
}

TEST_F(MainWindowTest, EscapeLeavesOnlyAnIdleScreenAndResetsTheHubOnItsWay) {
    auto& window = show({{QStringLiteral("frozenNow"), settledNow()}});
    ASSERT_TRUE(window.root);
    focusWindow();
    startCall(QStringLiteral("v1-cards"));
    ASSERT_TRUE(waitFor([&] { return !screen->viewModels()->transcript()->turns().isEmpty(); }));
    // During a call the keyboard starts below the title bar, not on End call.
    ASSERT_TRUE(waitFor([&] {
        const QQuickItem* focused = window.window.activeFocusItem();
        return focused && window.find(QStringLiteral("columns"))->isAncestorOf(focused);
    }));
    // No ring round the whole column for a rep who never touches the keys;
    // it shows once the keys are used there.
    EXPECT_FALSE(window.shown(QStringLiteral("coachingScrollFocusRing")));
    window.screenshot(QStringLiteral("call-arrival-focus"));
    QTest::keyClick(&window.window, Qt::Key_Down);
    EXPECT_TRUE(window.shown(QStringLiteral("coachingScrollFocusRing")));
    QTest::keyClick(&window.window, Qt::Key_Escape);
    EXPECT_EQ(exitsHome, 0);
    EXPECT_TRUE(session->isActive());
    EXPECT_FALSE(window.shown(QStringLiteral("backToHomeButton")));

    endCall();
    ASSERT_TRUE(waitFor([&] { return window.shown(QStringLiteral("summaryLayer")); }));
    QTest::keyClick(&window.window, Qt::Key_Escape);
    EXPECT_EQ(exitsHome, 0);
    EXPECT_TRUE(session->showEndOfCallSummary());

    // The summary gone, the finished call's transcript stays until the rep leaves.
    session->dismissSummary();
    ASSERT_TRUE(waitFor([&] { return hasFocus(window, QStringLiteral("startCallButton")); }));
    EXPECT_FALSE(screen->viewModels()->transcript()->turns().isEmpty());
    QTest::keyClick(&window.window, Qt::Key_Escape);
    EXPECT_EQ(exitsHome, 1);
    EXPECT_TRUE(screen->viewModels()->transcript()->turns().isEmpty());
}

TEST_F(MainWindowTest, TitleBarToolTipsHangAboveTheColumns) {
    auto& window = show({{QStringLiteral("frozenNow"), kFrozenNow}}, QSize(1240, 780));
    ASSERT_TRUE(window.root);
    focusWindow();
    ASSERT_TRUE(waitFor([&] { return hasFocus(window, QStringLiteral("startCallButton")); }));

    // The keyboard on sign-out shows its label.
    ASSERT_TRUE(keyTo(window, QStringLiteral("signOutButtonButton"), Qt::Key_Backtab));
    ASSERT_TRUE(waitFor([&] { return window.shown(QStringLiteral("signOutButtonToolTip")); }));
    expectDrawnOnTop(window, QStringLiteral("signOutButtonToolTip"));
    EXPECT_EQ(window.text(QStringLiteral("signOutButtonToolTip")), QStringLiteral("Sign out"));
    window.screenshot(QStringLiteral("titlebar-tooltip-sign-out"));

    // The pointer resting on the disabled gear shows its own.
    ASSERT_TRUE(keyTo(window, QStringLiteral("startCallButton")));
    ASSERT_TRUE(waitFor([&] { return !window.shown(QStringLiteral("signOutButtonToolTip")); }));
    const QQuickItem* gear = window.find(QStringLiteral("settingsGear"));
    QTest::mouseMove(&window.window, sceneRect(gear).center().toPoint());
    ASSERT_TRUE(waitFor([&] { return window.shown(QStringLiteral("settingsGearToolTip")); }));
    expectDrawnOnTop(window, QStringLiteral("settingsGearToolTip"));
    EXPECT_EQ(window.text(QStringLiteral("settingsGearToolTip")), QStringLiteral("Settings"));
    window.screenshot(QStringLiteral("titlebar-tooltip-settings"));
}

TEST_F(MainWindowTest, TabReachesKeepGoingWhichShowsItsRingAndSpaceKeepsTheCall) {
    auto& window = show({{QStringLiteral("frozenNow"), kFrozenNow}}, QSize(1240, 780));
    ASSERT_TRUE(window.root);
    focusWindow();
    startCall();
    session->setAutoEndWarning(CoachingSessionState::AutoEndWarning{CoachingSessionState::AutoEndWarning::Reason::Idle,
                                                                    kFrozenNow.addSecs(95)});
    ASSERT_TRUE(waitFor([&] { return opacityOf(QStringLiteral("autoEndBannerSlot")) == 1; }));
    ASSERT_TRUE(keyTo(window, QStringLiteral("keepGoingButton")));
    EXPECT_TRUE(window.shown(QStringLiteral("keepGoingFocusRing")));
    window.screenshot(QStringLiteral("auto-end-keep-going-focused"));
    QTest::keyClick(&window.window, Qt::Key_Space);
    EXPECT_TRUE(waitFor([&] { return !session->autoEndWarning() && !window.shown(QStringLiteral("autoEndBanner")); }));
}
