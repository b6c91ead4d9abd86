#include "Design/ShadowNinePatch.h"

#include "Screenshots.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

using tx::ShadowNinePatch;

// A window of 48 shadows, each a look of its own (48 of the cache's 64), so
// two such windows evict each other's patches. Each draws on its own render
// thread; `frames` counts its frames, `renderThread` is where it syncs.
struct ShadowWallWindow {
    static constexpr int kShadows = 48;
    static constexpr int kColumns = 8;
    static constexpr int kCell = 72;

    explicit ShadowWallWindow(int wall) : wall(wall) {
        window.resize(kColumns * kCell, kShadows / kColumns * kCell);
        for (int i = 0; i < kShadows; ++i) {
            auto* shadow = new ShadowNinePatch(window.contentItem());
            shadow->setPosition(QPointF(i % kColumns * kCell + 18, i / kColumns * kCell + 14));
            shadow->setSize(QSizeF(36, 36));
            shadow->setCornerRadius(2 + i % 8 * 2);
            shadow->setBlur(4 + i / 8 + 6 * wall);
            shadow->setOffsetY(4);
            shadows.push_back(shadow);
        }
        paint(0);
        QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window,
                         [this] { renderThread = QThread::currentThread(); }, Qt::DirectConnection);
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] { ++frames; }, Qt::DirectConnection);
    }

    // Round `round`'s colours: each round a new look for every shadow.
    void paint(int round) {
        for (int i = 0; i < kShadows; ++i)
            shadows[size_t(i)]->setColor(QColor::fromHsv((i * 7 + wall * 180 + round * 11) % 360, 200, 90 + round % 4 * 30));
    }

    void showAndWaitForAFrame() {
        const int before = frames;
        window.show();
        ASSERT_TRUE(tx::test::waitUntil([&] { return window.isExposed() && frames > before; }, 10000));
    }

    int wall;
    QQuickWindow window;
    std::vector<ShadowNinePatch*> shadows;
    std::atomic<int> frames = 0;
    std::atomic<QThread*> renderThread = nullptr;
};

// With the threaded render loop each window looks up and inserts patches on
// its own thread while the other evicts them; what each window draws must not
// change from what it draws alone.
TEST(ShadowThreads, TwoWindowsDrawingShadowsAtOnceDrawWhatOneWindowAloneDraws) {
    // Read when the process makes its first window, on either backend.
    qputenv("QSG_RENDER_LOOP", "threaded");
    constexpr int kRounds = 6;
    QImage alone[2];
    for (int wall = 0; wall < 2; ++wall) {
        ShadowWallWindow window(wall);
        window.paint(kRounds);
        window.showAndWaitForAFrame();
        alone[wall] = window.window.grabWindow();
        ASSERT_FALSE(alone[wall].isNull());
        tx::test::saveScreenshot(alone[wall], QStringLiteral("Design"), QStringLiteral("shadow-wall-%1-alone").arg(wall));
    }

    ShadowWallWindow first(0);
    ShadowWallWindow second(1);
    first.showAndWaitForAFrame();
    second.showAndWaitForAFrame();
    ASSERT_NE(first.renderThread.load(), QCoreApplication::instance()->thread()) << "the render loop is not threaded";
    ASSERT_NE(first.renderThread.load(), second.renderThread.load());
    for (int round = 1; round <= kRounds; ++round) {
        const int firstFrames = first.frames;
        const int secondFrames = second.frames;
        first.paint(round);
        second.paint(round);
        ASSERT_TRUE(tx::test::waitUntil([&] { return first.frames > firstFrames && second.frames > secondFrames; }, 10000))
            << "round " << round;
    }

    ShadowWallWindow* windows[2] = {&first, &second};
    for (int wall = 0; wall < 2; ++wall) {
        SCOPED_TRACE(wall);
        const QImage together = windows[wall]->window.grabWindow();
        tx::test::saveScreenshot(together, QStringLiteral("Design"), QStringLiteral("shadow-wall-%1-together").arg(wall));
        ASSERT_EQ(together.size(), alone[wall].size());
        EXPECT_TRUE(together.convertToFormat(QImage::Format_ARGB32) == alone[wall].convertToFormat(QImage::Format_ARGB32));
    }
}

}  // namespace
