#pragma once

#include <QString>

#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct pollfd;

namespace tx {

// What the sound server tells us about its objects, copied out of libpulse's
// callbacks so that callers can keep them after the lock is released.
struct PaServerInfo {
    QString defaultSinkName;
    QString defaultSourceName;
    std::uint32_t sampleRate = 0;
    bool operator==(const PaServerInfo&) const = default;
};

struct PaClientInfo {
    std::uint32_t index = PA_INVALID_INDEX;
    std::optional<std::int32_t> pid;  // application.process.id
    QString applicationName;          // application.name
    bool operator==(const PaClientInfo&) const = default;
};

struct PaSinkInputInfo {
    std::uint32_t index = PA_INVALID_INDEX;
    std::uint32_t client = PA_INVALID_INDEX;
    std::uint32_t sink = PA_INVALID_INDEX;
    std::optional<std::int32_t> pid;  // application.process.id, copied from the client
    bool operator==(const PaSinkInputInfo&) const = default;
};

struct PaSourceInfo {
    std::uint32_t index = PA_INVALID_INDEX;
    QString name;
    QString description;
    bool isMonitor = false;
    pa_sample_spec sampleSpec{};
};

// The one connection of this process to the sound server: a libpulse context
// on a mainloop thread of its own, shared by capture, discovery, devices,
// playback and the route listener. It connects on first use and again after
// the server went away.
//
// The mainloop thread wakes at most once per kPollInterval while it has
// nothing else to do: what the server sends in the meantime (a buffer of each
// record stream, say) is handled in one go, not one wake-up per packet.
// Work queued from another thread wakes it at once, and while a thread waits
// for an answer it polls without that pause, so a query costs a round trip,
// not two intervals.
//
// Every libpulse call happens with the mainloop lock held (see Lock). The
// synchronous queries below block the calling thread for at most their
// time-out; they must not be called from the mainloop thread, where they
// return nothing. Callbacks that run on the mainloop thread never block.
class PaConnection {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{2000};
    static constexpr std::chrono::milliseconds kReconnectDelay{1000};
    static constexpr std::chrono::milliseconds kPollInterval{20};
    static constexpr std::chrono::seconds kFailureLogInterval{60};
    // The rate captures open at when the server does not say its own.
    static constexpr std::uint32_t kFallbackSampleRate = 48000;

    static PaConnection& shared();

    PaConnection(const PaConnection&) = delete;
    PaConnection& operator=(const PaConnection&) = delete;

    // Holds the mainloop lock; does nothing on the mainloop thread, which
    // already holds it while it dispatches.
    class Lock {
    public:
        explicit Lock(PaConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        PaConnection& m_connection;
        bool m_locked;
    };

    bool inMainloopThread() const;
    pa_mainloop_api* api() const;

    // With the lock held: the ready context, connecting first when there is
    // none (bounded by `timeout`). nullptr when the server cannot be reached.
    pa_context* contextLocked(std::chrono::milliseconds timeout = kDefaultTimeout);

    // With the lock held: waits until `done` holds, the context fails or the
    // time-out passes. Returns whether `done` holds. Not on the mainloop thread.
    bool waitLocked(const std::function<bool()>& done, std::chrono::milliseconds timeout = kDefaultTimeout);
    // With the lock held: waits for the operation (and unrefs it). Cancels it on time-out.
    bool waitLocked(pa_operation* operation, std::chrono::milliseconds timeout = kDefaultTimeout);
    // Wakes every thread in waitLocked; called from mainloop callbacks.
    void signal();

    // Server events, fanned out to every handler whose mask matches; handlers
    // run on the mainloop thread with the lock held and must not block.
    // Handlers survive reconnects; add and remove take the lock themselves.
    using EventHandler = std::function<void(pa_subscription_event_type_t type, std::uint32_t index)>;
    int addEventHandler(pa_subscription_mask_t mask, EventHandler handler);
    void removeEventHandler(int id);

    // Synchronous queries; nothing when the server cannot be asked.
    std::optional<PaServerInfo> serverInfo();
    std::optional<std::vector<PaClientInfo>> clients();
    std::optional<std::vector<PaSinkInputInfo>> sinkInputs();
    std::optional<std::vector<PaSourceInfo>> sources();

    static std::optional<std::int32_t> processID(const pa_proplist* properties);

private:
    PaConnection();
    ~PaConnection() = default;  // lives for the whole process

    void runMainloop();
    static int poll(pollfd* descriptors, unsigned long count, int timeoutMs, void* self);
    static void onContextState(pa_context* context, void* self);
    static void onContextEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* self);
    pa_operation* sendSubscriptionLocked();
    void subscribeLocked();
    bool connectLocked();  // starts connecting; does not wait
    void scheduleReconnectLocked();
    void dropContextLocked();
    void wakeMainloop();
    void logConnectionFailureLocked();

    template <typename Info, typename Start>
    std::optional<std::vector<Info>> listQuery(Start start);

    // Held by the mainloop thread except while it sleeps or polls.
    std::recursive_mutex m_mutex;
    int m_lockDepth = 0;  // holds of m_mutex by Lock on other threads
    std::condition_variable_any m_wakeWaiters;
    pa_mainloop* m_mainloop = nullptr;
    std::chrono::steady_clock::time_point m_lastWake;  // mainloop thread only
    int m_wakeFd = -1;                       // an eventfd: written when work is queued from another thread
    std::atomic<int> m_waiting = 0;          // threads in waitLocked
    std::thread m_thread;
    pa_context* m_context = nullptr;
    pa_time_event* m_reconnect = nullptr;
    int m_nextHandlerID = 1;
    struct Subscriber {
        pa_subscription_mask_t mask;
        EventHandler handler;
    };
    std::map<int, Subscriber> m_subscribers;
    QString m_lastFailure;
    std::chrono::steady_clock::time_point m_lastFailureLogged;
    int m_failuresNotLogged = 0;
};

}  // namespace tx
