/*
 * Starts a second instance through a Starter and quits this one only if the start succeeded.
 */
#include "Shell/AppRelauncher.h"

#include "Core/Logging.h"

#include <QCoreApplication>
#include <QProcess>

namespace tx {
namespace {

const Logger& log() {
    static const Logger logger("relaunch");
    return logger;
}

}  // namespace

void AppRelauncher::relaunch() {
    // The first argument is the program itself, which Launch carries separately.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // Quitting is queued, so the caller of relaunch() returns to the event loop before the
    // application leaves it.
    relaunch({QCoreApplication::applicationFilePath(), arguments}, &AppRelauncher::startDetached,
             [] { QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection); });
}

void AppRelauncher::relaunch(const Launch& launch, const Starter& start, const std::function<void()>& quit) {
    log().info(QStringLiteral("Relaunching to pick up a new TCC grant"));
    const QString failure = start(launch);
    if (!failure.isEmpty()) {
        log().error(QStringLiteral("Relaunch failed, staying open: %1").arg(failure));
        // Quitting here would leave the user with no running instance.
        return;
    }
    quit();
}

QString AppRelauncher::startDetached(const Launch& launch) {
    QProcess process;
    process.setProgram(launch.program);
    process.setArguments(launch.arguments);
    if (process.startDetached()) return {};
    // The empty text means success to relaunch(), so a failure without a description needs words
    // of its own.
    return process.errorString().isEmpty() ? QStringLiteral("the new instance did not start") : process.errorString();
}

}  // namespace tx
