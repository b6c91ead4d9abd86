/*
 * Checks the window sizes, the arithmetic that centres a frame on a screen area, and the
 * coordinator that makes a window compact for sign-in and large again afterwards. The coordinator
 * tests use real windows and take their expected frames from centredFrame(), so they rely on the
 * table that tests it with fixed numbers.
 */
#include "Shell/WindowSizing.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace tx;

TEST(WindowSizing, SizesComeFromTheTokens) {
    EXPECT_EQ(MainWindowSizing::signInContentSize(), QSize(560, 640));
    EXPECT_EQ(MainWindowSizing::appContentSize(), QSize(1240, 780));
}

TEST(WindowSizing, CentredFrameAddsDecorationsClampsAndCentres) {
    struct Case {
        QSize content;
        QMargins margins;
        std::optional<QRect> visible;
        QRect current;
        QRect expected;
    };
    // In the first row, x is (1920 - 560) / 2 = 680 and y is 25 + (1055 - 640) / 2 = 232.5,
    // rounded to 233. The second adds the margins first, giving 562 by 669. The third is cut to
    // the area's 1000 by 700. The last has no screen area, so the current frame serves as one: the
    // height is cut to 600 and x is 10 + 20.
    const Case cases[] = {
        {{560, 640}, {}, QRect(0, 25, 1920, 1055), {}, QRect(680, 233, 560, 640)},
        {{560, 640}, {1, 28, 1, 1}, QRect(0, 0, 1920, 1080), {}, QRect(679, 206, 562, 669)},
        {{1240, 780}, {}, QRect(100, 0, 1000, 700), {}, QRect(100, 0, 1000, 700)},
        {{1240, 780}, {}, QRect(0, 0, 1241, 1000), {}, QRect(1, 110, 1240, 780)},          // 0.5 rounds away from zero
        {{1240, 780}, {}, QRect(-1241, 0, 1241, 1000), {}, QRect(-1241, 110, 1240, 780)},  // also left of zero
        {{560, 640}, {}, std::nullopt, QRect(10, 10, 600, 600), QRect(30, 10, 560, 600)},
    };
    for (const auto& c : cases) EXPECT_EQ(centredFrame(c.content, c.margins, c.visible, c.current), c.expected);
}

TEST(WindowSizing, CoordinatorShrinksOnceAndGrowsBackAnimated) {
    QWindow window;
    window.setGeometry(0, 0, 900, 500);
    window.show();
    const QRect area = window.screen()->availableGeometry();
    // Worked out after show(), when the window has its screen and the margins can be known.
    const QRect signIn = centredFrame({560, 640}, window.frameMargins(), area, {});
    const QRect app = centredFrame({1240, 780}, window.frameMargins(), area, {});

    SignInWindowCoordinator coordinator;
    // Without a window there is nothing to shrink, and the coordinator stays free to take the next
    // one.
    coordinator.enterSignIn(nullptr);
    EXPECT_FALSE(coordinator.isCompact());
    coordinator.enterSignIn(&window);
    EXPECT_TRUE(coordinator.isCompact());
    EXPECT_EQ(window.frameGeometry(), signIn);  // at once, not animated

    QWindow other;
    coordinator.enterSignIn(&other);  // a second report is ignored
    EXPECT_EQ(coordinator.window(), &window);

    coordinator.leaveSignIn();
    EXPECT_FALSE(coordinator.isCompact());
    // Straight after the call the frame has not arrived yet, which tells an animated change from
    // an immediate one.
    EXPECT_NE(window.frameGeometry(), app);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry() == app; }, 2000));
}

TEST(WindowSizing, FullScreenWindowsAreLeftAlone) {
    QWindow window;
    window.show();
    window.showFullScreen();
    // The window system may apply the state later, so the frame is read once it has.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.windowStates() == Qt::WindowFullScreen; }, 1000));
    const QRect before = window.frameGeometry();
    SignInWindowCoordinator coordinator;
    coordinator.enterSignIn(&window);
    EXPECT_FALSE(coordinator.isCompact());
    EXPECT_EQ(window.frameGeometry(), before);

    // Entering full screen while compact: leaving clears the state, the frame stays.
    QWindow normal;
    normal.show();
    // The same coordinator can be used again, because the refused full-screen window left it not
    // compact.
    coordinator.enterSignIn(&normal);
    ASSERT_TRUE(coordinator.isCompact());
    normal.showFullScreen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return normal.windowStates() == Qt::WindowFullScreen; }, 1000));
    const QRect fullScreen = normal.frameGeometry();
    coordinator.leaveSignIn();
    EXPECT_FALSE(coordinator.isCompact());
    // Gives an animation time to move the frame; compared at once, a wrongly started one could go
    // unnoticed.
    QTest::qWait(300);
    EXPECT_EQ(normal.frameGeometry(), fullScreen);
}
