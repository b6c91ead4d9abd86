/*
 * Runs the development backend as a console program. It builds a backend from the parsed options,
 * attaches the live-call, sign-in and pre-flight parts to it, loads the kept state if asked, and
 * only then starts listening and enters the event loop. Each step that fails prints its reason to
 * stderr and ends the program: code 2 for a bad port or scenario, 1 for a seed, state file or
 * listening failure. A termination request goes through a short polling phase, so that open
 * live-call sockets can close first.
 */
#include "DevBackend.h"
#include "LiveStreamEndpoint.h"
#include "PreFlightStreamEndpoint.h"
#include "SignInStandIn.h"

#include "Core/TerminationSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dev-backend"));

    using tx::dev::LiveStreamEndpoint;
    using tx::dev::PreFlightStreamEndpoint;
    using tx::dev::SignInStandIn;
    // Taken from default-constructed options, so the help text and the option's default cannot
    // drift from the backend's own value.
    const QString defaultToken = tx::dev::DevBackendOptions{}.bearerToken;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local development backend on 127.0.0.1.\n\n"
                       "Environment:\n  TX_DEV_LIVE_SCENARIO  The scenario played to each live-call socket: %1 "
                       "(default %2), or the path of a .jsonl file.")
            .arg(LiveStreamEndpoint::shippedScenarios().join(QStringLiteral(", ")),
                 QString::fromLatin1(LiveStreamEndpoint::kDefaultScenario)));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (default 8000; 0: any)."),
                                        QStringLiteral("N"), QStringLiteral("8000"));
    const QCommandLineOption tokenOption(QStringLiteral("token"),
                                         QStringLiteral("Bearer token the REST endpoints accept (default %1).").arg(defaultToken),
                                         QStringLiteral("TOKEN"), defaultToken);
    const QCommandLineOption seedOption(QStringLiteral("seed"),
                                        QStringLiteral("Seed JSON file (default: the built-in tools/dev-backend/seed.json)."),
                                        QStringLiteral("PATH"));
    const QCommandLineOption stateOption(
        QStringLiteral("state"),
        QStringLiteral("Keep sign-in sessions, calls, bookings and the calendar connection in FILE across restarts "
                       "(default: in memory only)."),
        QStringLiteral("FILE"));
    const QCommandLineOption freshOption(QStringLiteral("fresh"),
                                         QStringLiteral("Start from the seed, replacing what the --state file kept."));
    parser.addOptions({portOption, tokenOption, seedOption, stateOption, freshOption});
    // For --help and for unknown options this call ends the process itself, so the code below sees
    // only arguments that parsed.
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // Text and negative numbers clear portOk, while 70000 parses and needs the range test: the
    // cast to quint16 below would turn it into 4464.
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "dev-backend: --port must be 0..65535\n");
        return 2;
    }

    tx::dev::DevBackend backend({parser.value(tokenOption), parser.value(seedOption)});
    if (!backend.loadError().isEmpty()) {
        std::fprintf(stderr, "dev-backend: %s\n", qPrintable(backend.loadError()));
        return 1;
    }
    const LiveStreamEndpoint* endpoint = LiveStreamEndpoint::attach(backend);
    if (!endpoint->scenarioError().isEmpty()) {
        std::fprintf(stderr, "dev-backend: TX_DEV_LIVE_SCENARIO: %s\n", qPrintable(endpoint->scenarioError()));
        return 2;
    }
    const auto* signIn = SignInStandIn::attach(backend);
    PreFlightStreamEndpoint::attach(backend);
    // Done before start(), so no request is served ahead of the kept state. An empty string means
    // success.
    if (parser.isSet(stateOption)) {
        if (const QString error = backend.useStateFile(parser.value(stateOption), parser.isSet(freshOption)); !error.isEmpty()) {
            std::fprintf(stderr, "dev-backend: %s\n", qPrintable(error));
            return 1;
        }
    }
    // Returns the port in use, or 0 on failure. With --port 0 only this value tells where the
    // backend listens.
    const quint16 actual = backend.start(static_cast<quint16>(port));
    if (actual == 0) {
        std::fprintf(stderr, "dev-backend: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("dev-backend listening on http://127.0.0.1:%u\n", actual);
    std::printf("sign-in publishable key: %s\n", qPrintable(signIn->publishableKey()));
    // Output to a pipe is normally buffered in blocks, and exec() blocks next, so a program
    // waiting for these lines could otherwise wait until exit.
    std::fflush(stdout);

    // Asked to stop while an application is in a call (the run command stops
    // both at once): give it a few seconds to end the call before going.
    tx::TerminationSignals termination;
    // Null until the first termination request, then also the mark that one has arrived. The
    // lambda captures it by reference, which holds because main's frame outlives the event loop.
    QTimer* poll = nullptr;
    QObject::connect(&termination, &tx::TerminationSignals::received, &app, [endpoint, &poll] {
        // A second request stops at once.
        if (poll) {
            QCoreApplication::quit();
            return;
        }
        // Fixed at the first request and copied into the timer's lambda, so ticks don't extend it.
        // With no open sockets the program quits on the first tick, after about 50 ms; otherwise
        // it waits at most about five seconds.
        const QDeadlineTimer deadline(5000);
        poll = new QTimer(QCoreApplication::instance());
        QObject::connect(poll, &QTimer::timeout, [endpoint, deadline] {
            if (endpoint->openSockets() == 0 || deadline.hasExpired()) QCoreApplication::quit();
        });
        poll->start(50);
    });
    return app.exec();
}
