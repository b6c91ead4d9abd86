// Starts crash reporting and then crashes on purpose, so a test can see the
// report arrive at the next start: crash-child <storage dir> <dsn> <user id>
#include "Platform/CrashReporting/CrashReporter.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) return 2;
    auto reporter = tx::platform::CrashReporter::start(
        {QString::fromLocal8Bit(argv[2]), QStringLiteral("test"), tx::platform::releaseName(QStringLiteral("0.1.0"))},
        QDir(QString::fromLocal8Bit(argv[1])), nullptr);
    if (!reporter) return 3;
    reporter->setUser(QString::fromLocal8Bit(argv[3]));
    std::raise(SIGSEGV);
    return 0;
}
