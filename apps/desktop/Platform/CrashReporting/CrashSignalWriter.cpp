#include "CrashSignalWriter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace tx::platform::crash {
namespace {

constexpr std::array kFatalSignals{SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE};
constexpr std::size_t kPathCapacity = 4096;
constexpr std::size_t kUserCapacity = 256;

// Written before the handlers are installed or under the user lock; read by the handler only.
char g_path[kPathCapacity];
char g_user[2][kUserCapacity];
std::atomic<int> g_userSlot{0};
std::atomic<bool> g_handling{false};
std::array<struct sigaction, kFatalSignals.size()> g_previous;
bool g_installed = false;
char g_altStack[64 * 1024];

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0) return;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void writeText(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

void writeNumber(int fd, unsigned long long value, int base) {
    char digits[32];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value > 0 && n < 32);
    char out[34];
    int k = 0;
    if (base == 16) {
        out[k++] = '0';
        out[k++] = 'x';
    }
    while (n > 0) out[k++] = digits[--n];
    writeAll(fd, out, static_cast<std::size_t>(k));
}

void onFatalSignal(int signal, siginfo_t*, void*) {
    // A second fault while writing (or in another thread) leaves the first record alone.
    if (!g_handling.exchange(true)) {
        const int fd = ::open(g_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            writeText(fd, "signal=");
            writeNumber(fd, static_cast<unsigned>(signal), 10);
            writeText(fd, "\nthread=");
            writeNumber(fd, static_cast<unsigned long long>(::syscall(SYS_gettid)), 10);
            writeText(fd, "\nuser=");
            writeText(fd, g_user[g_userSlot.load()]);
            writeText(fd, "\n");
            void* frames[64];
            const int count = ::backtrace(frames, 64);
            for (int i = 0; i < count; ++i) {
                writeText(fd, "frame=");
                writeNumber(fd, reinterpret_cast<unsigned long long>(frames[i]), 16);
                writeText(fd, "\n");
            }
            writeText(fd, "maps\n");
            const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
            if (maps >= 0) {
                char buffer[4096];
                ssize_t got;
                while ((got = ::read(maps, buffer, sizeof buffer)) > 0) writeAll(fd, buffer, static_cast<std::size_t>(got));
                ::close(maps);
            }
            ::close(fd);
        }
    }
    // Let the signal do what it would have done: end the process with it.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

void installSignalWriter(const QString& path) {
    const QByteArray native = path.toLocal8Bit();
    std::memset(g_path, 0, sizeof g_path);
    std::memcpy(g_path, native.constData(), std::min<std::size_t>(native.size(), kPathCapacity - 1));
    // backtrace() loads its unwinder on first use; do that now, not in the handler.
    void* warm[1];
    ::backtrace(warm, 1);

    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    ::sigaltstack(&stack, nullptr);  // a stack overflow still gets its record
    struct sigaction action {};
    action.sa_sigaction = &onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) ::sigaction(kFatalSignals[i], &action, &g_previous[i]);
    g_installed = true;
}

void removeSignalWriter() {
    if (!g_installed) return;
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) ::sigaction(kFatalSignals[i], &g_previous[i], nullptr);
    g_installed = false;
}

void setCrashUser(const QByteArray& userID) {
    // Fill the slot the handler is not reading, then switch to it.
    const int next = 1 - g_userSlot.load();
    std::memset(g_user[next], 0, kUserCapacity);
    std::memcpy(g_user[next], userID.constData(), std::min<std::size_t>(userID.size(), kUserCapacity - 1));
    g_userSlot.store(next);
}

}  // namespace tx::platform::crash
