/*
 * Keeps one PulseAudio server and its application root for the whole test process, started on
 * demand and replaced on request. Both ways go through startShared(), so a fresh server gets a new
 * directory, executable and desktop entry. A server that failed to start is kept too, and
 * PulseTest turns its error text into the test's failure.
 */
#include "PulseTest.h"

#include "Audio/Pulse/ProcessAudioFinder.h"

#include <QDir>
#include <QFile>

namespace tx::test {

namespace {

struct Shared {
    std::unique_ptr<PulseServer> server;
    QString appRoot;
};

Shared& shared() {
    static Shared state;
    return state;
}

// Started on first use, so that tests without a server start none.
void startShared(Shared& state) {
    state.server = std::make_unique<PulseServer>();
    const QString dir = state.server->directory();
    state.appRoot = dir + QStringLiteral("/apps");
    ProcessAudioFinder::addApplicationRoot(state.appRoot);
    // The object goes at the end of this function, but the executable it copied stays for later
    // tests.
    CallApp app(*state.server, state.appRoot);  // installs the executable
    const QString entries = dir + QStringLiteral("/data/applications");
    QDir().mkpath(entries);
    QFile entry(entries + QStringLiteral("/com.example.CallApp.desktop"));
    entry.open(QIODevice::WriteOnly);
    entry.write(
        QStringLiteral("[Desktop Entry]\nType=Application\nName=Example Call\nExec=\"%1\" %U\n").arg(app.executable()).toUtf8());
    entry.close();
    qputenv("XDG_DATA_HOME", (dir + QStringLiteral("/data")).toUtf8());
}

// Stops the server while the application object still exists.
class PulseEnvironment : public ::testing::Environment {
public:
    void TearDown() override { shared().server.reset(); }
};

// Registered before main() runs; GoogleTest takes ownership and deletes it.
[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new PulseEnvironment);

}  // namespace

PulseServer& pulseServer() {
    Shared& state = shared();
    if (!state.server) startShared(state);
    return *state.server;
}

PulseServer& restartPulseServer() {
    Shared& state = shared();
    // The old server ends before the new one starts. References from pulseServer() and paths below
    // the old directory are invalid from here on.
    state.server.reset();
    startShared(state);
    return *state.server;
}

QString appRoot() {
    pulseServer();
    return shared().appRoot;
}

void PulseTest::SetUp() { ASSERT_TRUE(pulseServer().isRunning()) << pulseServer().errorText().toStdString(); }

}  // namespace tx::test
