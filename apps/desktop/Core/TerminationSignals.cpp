/*
 * Turns termination signals into a Qt signal by way of a socket pair. The handler writes the
 * signal number as one byte into the first end; a notifier on the second end wakes the event loop,
 * which reads the bytes and emits. The pair is shared by the whole process, and its first
 * descriptor also marks that a watcher exists.
 */
#include "Core/TerminationSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace tx {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read by the event loop: a signal handler may do no
// more than write to a descriptor.
int g_pipe[2] = {-1, -1};

void onSignal(int signal) {
    const char number = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &number, 1);
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    // Non-blocking ends let the read loop below stop when no bytes are left, and keep the handler
    // from hanging on a full buffer.
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) return;
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char number = 0;
        while (::read(g_pipe[1], &number, 1) == 1) emit received(int(number));
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    // A watcher that never started must leave the working one's descriptors open.
    if (!m_notifier) return;
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (const int signal : kSignals) {
        struct sigaction current {};
        // A handler installed by other code since then stays in place.
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == onSignal)
            ::sigaction(signal, &defaults, nullptr);
    }
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

}  // namespace tx
