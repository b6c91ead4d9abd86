#include "WaitUntil.h"

#include <QGuiApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

void setDefault(const char* name, const QByteArray& value) {
    if (qEnvironmentVariableIsEmpty(name)) qputenv(name, value);
}

QtMessageHandler g_previousHandler = nullptr;

// A warning about QML code: it names a QML file and line, or comes from the
// engine's own categories.
bool isQmlWarning(const QMessageLogContext& context, const QString& message) {
    static const QRegularExpression location(QStringLiteral(R"(^(qrc|file):\S*\.qml:\d+|^<Unknown File>:)"));
    const QLatin1StringView category(context.category ? context.category : "");
    return category == QLatin1StringView("qml") || category == QLatin1StringView("js") ||
           category.startsWith(QLatin1StringView("qt.qml")) || location.match(message).hasMatch();
}

// Any QML warning (a binding loop, a failed binding, a type error) fails the
// test that caused it; every message still goes to the usual output.
void failOnQmlWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    g_previousHandler(type, context, message);
    if ((type == QtWarningMsg || type == QtCriticalMsg) && isQmlWarning(context, message))
        ADD_FAILURE() << "QML warning: " << message.toStdString();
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
    g_previousHandler = qInstallMessageHandler(failOnQmlWarnings);
    const int result = RUN_ALL_TESTS();
    // Tasks ended as the last test's objects went resume on the next turn of
    // the event loop: give them that turn, so they end before the leak check.
    tx::test::runPendingEvents();
    return result;
}
