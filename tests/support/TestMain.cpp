#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

void setDefault(const char* name, const QByteArray& value) {
    if (qEnvironmentVariableIsEmpty(name)) qputenv(name, value);
}

}  // namespace

// Every test binary runs with a GUI application object (offscreen in CI) so
// that models, timers, sockets and views all have an event loop. Views render
// in software at 96 dots per inch, where sizes in pixels and points meet.
int main(int argc, char** argv) {
    setDefault("QT_QPA_PLATFORM", "offscreen");
    setDefault("QT_QUICK_BACKEND", "software");
    setDefault("QT_FONT_DPI", "96");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
