#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tx {

// Starts a new instance of the application and quits this one, so that a
// permission granted while running is picked up by a fresh process.
class AppRelauncher {
public:
    struct Launch {
        QString program;
        QStringList arguments;
    };
    // Starts the program detached; returns the failure's description, or the empty text.
    using Starter = std::function<QString(const Launch&)>;

    static void relaunch();
    // Seams for tests: what to start, how to start it, and how to quit.
    static void relaunch(const Launch& launch, const Starter& start, const std::function<void()>& quit);
    static QString startDetached(const Launch& launch);
};

}  // namespace tx
