#include <QGuiApplication>

#include <gtest/gtest.h>

// Every test binary runs with a GUI application object (offscreen in CI) so
// that models, timers, sockets and views all have an event loop.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
