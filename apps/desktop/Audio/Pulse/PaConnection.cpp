/*
 * Drives libpulse on one background thread and lets other threads query the server with blocking
 * calls. The mainloop thread holds m_mutex while it dispatches callbacks and gives it up inside
 * poll(), which is when other threads get in through Lock. A query takes a ready context from
 * contextLocked(), starts an operation and sleeps in waitLocked() until a callback has stored the
 * answer and called signal(). Event handlers are kept in m_subscribers, outside the context, so
 * after a lost connection a timer can build a new context and onContextState() subscribes for them
 * again.
 */
#include "Audio/Pulse/PaConnection.h"

#include "Core/Logging.h"

#include <pulse/rtclock.h>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

namespace tx {

namespace {

const Logger& connectionLog() {
    static const Logger log("audio");
    return log;
}

// Lives on the stack of the thread in waitLocked(), which frees the timer before it returns, so
// onTimeout() never sees a dead flag.
struct TimeoutFlag {
    PaConnection* connection;
    bool fired = false;
};

void onTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
    auto* flag = static_cast<TimeoutFlag*>(userdata);
    flag->fired = true;
    flag->connection->signal();
}

// True while still connecting as well as when ready; only a failed, terminated or null context is
// unusable.
bool contextUsable(pa_context* context) { return context && PA_CONTEXT_IS_GOOD(pa_context_get_state(context)); }

QString text(const char* value) { return value ? QString::fromUtf8(value) : QString(); }

}  // namespace

PaConnection& PaConnection::shared() {
    // Never destroyed: streams of objects released late at exit may still use it.
    static PaConnection* connection = new PaConnection;
    return *connection;
}

// The thread starts last, once the poll function is in place. The eventfd is non-blocking so that
// draining it cannot stall the mainloop.
PaConnection::PaConnection() : m_mainloop(pa_mainloop_new()), m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    pa_mainloop_set_poll_func(m_mainloop, &PaConnection::poll, this);
    m_thread = std::thread([this] { runMainloop(); });
}

void PaConnection::runMainloop() {
    pthread_setname_np(pthread_self(), "talvoranex-pa");  // at most 15 characters
    // Held for the whole run, so callbacks are dispatched with the lock held; only poll() lets go
    // of it in between.
    std::lock_guard lock(m_mutex);
    m_lastWake = std::chrono::steady_clock::now();
    pa_mainloop_run(m_mainloop, nullptr);
}

int PaConnection::poll(pollfd* descriptors, unsigned long count, int timeoutMs, void* self) {
    using namespace std::chrono;
    auto* connection = static_cast<PaConnection*>(self);
    // One unlock is enough because Lock takes no further hold on this thread. A second hold here
    // would keep all other threads out.
    connection->m_mutex.unlock();
    // With nothing due at once and nobody waiting for an answer, let
    // deliveries gather until a poll interval has passed since the last
    // wake-up (a timer due sooner still fires in time). Work queued from
    // another thread ends the pause.
    if (timeoutMs != 0 && connection->m_waiting.load() == 0) {
        // Say the last wake-up was 3 ms ago. With no timer, the pause lasts the remaining 17 ms;
        // with a timer due in 8 ms, it lasts 8.
        auto until = connection->m_lastWake + kPollInterval;
        if (timeoutMs > 0) until = std::min(until, steady_clock::now() + milliseconds(timeoutMs));
        const auto now = steady_clock::now();
        if (until > now) {
            pollfd wake{connection->m_wakeFd, POLLIN, 0};
            // Rounded up, so a remainder below a millisecond still pauses for 1 ms instead of
            // becoming a zero time-out.
            const int pause = int(ceil<milliseconds>(until - now).count());
            // Watches the eventfd alone, so data from the server does not end the pause. If the
            // eventfd could not be created, poll ignores the negative descriptor and the pause
            // simply runs its length.
            if (::poll(&wake, 1, pause) > 0) {
                eventfd_t drained = 0;
                // Resets the counter, so several writes cost one wake-up. A write made outside a
                // pause stays in the counter and ends the next pause at once.
                eventfd_read(connection->m_wakeFd, &drained);
                timeoutMs = 0;  // dispatch the queued work now
            } else if (timeoutMs > 0) {
                // Takes off the time already slept: of a 50 ms time-out, 33 ms remain after a 17
                // ms pause. A negative time-out means no limit and stays as it is.
                timeoutMs = std::max(0, timeoutMs - int(duration_cast<milliseconds>(steady_clock::now() - now).count()));
            }
        }
    }
    const int ready = ::poll(descriptors, count, timeoutMs);
    connection->m_lastWake = steady_clock::now();
    // Taken again before returning, because libpulse goes on to dispatch callbacks that touch the
    // shared state.
    connection->m_mutex.lock();
    return ready;
}

void PaConnection::wakeMainloop() {
    if (m_wakeFd >= 0 && !inMainloopThread()) eventfd_write(m_wakeFd, 1);
}

PaConnection::Lock::Lock(PaConnection& connection) : m_connection(connection), m_locked(!connection.inMainloopThread()) {
    if (!m_locked) return;
    m_connection.m_mutex.lock();
    // Changed only under m_mutex. Nested holds count up, so that just the outermost release wakes
    // the mainloop, and addEventHandler() can tell whether it is nested.
    ++m_connection.m_lockDepth;
}

PaConnection::Lock::~Lock() {
    if (!m_locked) return;
    // What was queued under the lock goes out now, not after the pause.
    if (--m_connection.m_lockDepth == 0) m_connection.wakeMainloop();
    m_connection.m_mutex.unlock();
}

bool PaConnection::inMainloopThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

pa_mainloop_api* PaConnection::api() const { return pa_mainloop_get_api(m_mainloop); }

void PaConnection::signal() { m_wakeWaiters.notify_all(); }

// Returns a ready context at once; otherwise it replaces a dead one, or joins the wait for one
// that is already connecting, and blocks up to the time-out.
pa_context* PaConnection::contextLocked(std::chrono::milliseconds timeout) {
    if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY) return m_context;
    // Neither replace a context nor wait for one inside a mainloop callback.
    if (inMainloopThread()) return nullptr;
    if (m_context && !contextUsable(m_context)) dropContextLocked();

    if (!m_context && !connectLocked()) return nullptr;
    // A context that vanished also ends the wait, which is why readiness is checked again below.
    const bool ready = waitLocked([this] { return !m_context || pa_context_get_state(m_context) == PA_CONTEXT_READY; }, timeout);
    if (!ready || !m_context || pa_context_get_state(m_context) != PA_CONTEXT_READY) {
        if (m_context) {
            logConnectionFailureLocked();
            // Dropped so that the next call starts a fresh connection. The failure is logged
            // first, as its reason is read from the context.
            dropContextLocked();
        }
        return nullptr;
    }
    return m_context;
}

bool PaConnection::connectLocked() {
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Talvoranex");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "com.talvoranex.app");
    m_context = pa_context_new_with_proplist(api(), "Talvoranex", properties);
    pa_proplist_free(properties);
    if (!m_context) return false;
    // Both callbacks are set before connecting, so no change of state goes unnoticed.
    pa_context_set_state_callback(m_context, &PaConnection::onContextState, this);
    pa_context_set_subscribe_callback(m_context, &PaConnection::onContextEvent, this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        logConnectionFailureLocked();
        dropContextLocked();
        return false;
    }
    return true;
}

void PaConnection::logConnectionFailureLocked() {
    // Every query tries to connect again; without a server that is a failure
    // every poll. The same reason is logged again only after a while.
    const QString reason = QString::fromUtf8(pa_strerror(pa_context_errno(m_context)));
    const auto now = std::chrono::steady_clock::now();
    // With the same failure each second, the first is logged, the next 59 are counted, and the one
    // at 60 seconds is logged with "59 more failures". A different reason is logged at once and
    // reports the count so far.
    if (reason == m_lastFailure && now - m_lastFailureLogged < kFailureLogInterval) {
        ++m_failuresNotLogged;
        return;
    }
    const QString repeats =
        m_failuresNotLogged > 0 ? QStringLiteral(" (%1 more failures since the last report)").arg(m_failuresNotLogged) : QString();
    connectionLog().error(QStringLiteral("Sound server connection failed: %1%2").arg(reason, repeats));
    m_lastFailure = reason;
    m_lastFailureLogged = now;
    m_failuresNotLogged = 0;
}

void PaConnection::scheduleReconnectLocked() {
    // One timer at a time: several failures in a row still lead to a single attempt.
    if (m_reconnect) return;
    struct timeval when;
    pa_timeval_add(pa_gettimeofday(&when), kReconnectDelay.count() * PA_USEC_PER_MSEC);
    m_reconnect = api()->time_new(
        api(), &when,
        [](pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* self) {
            auto* connection = static_cast<PaConnection*>(self);
            api->time_free(event);
            // Cleared before anything else, or scheduleReconnectLocked() would take the fired
            // timer for a pending one and never arm another.
            connection->m_reconnect = nullptr;
            // Without handlers nobody needs a standing connection, and the next query connects by
            // itself. A usable context means some query has already reconnected.
            if (connection->m_subscribers.empty() || contextUsable(connection->m_context)) return;
            connection->dropContextLocked();
            // Subscribes again once ready; a refusal here tries again later.
            if (!connection->connectLocked()) connection->scheduleReconnectLocked();
        },
        this);
}

void PaConnection::dropContextLocked() {
    if (!m_context) return;
    // The callbacks go first: disconnecting changes the state, and onContextState() would
    // otherwise schedule a reconnect for a context dropped on purpose.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
    // Wakes threads still waiting on this context; they see that m_context has changed and give
    // up.
    signal();
}

bool PaConnection::waitLocked(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    if (done()) return true;
    if (inMainloopThread() || !m_context) return false;
    // The flag and the timer belong to this call alone, so threads waiting at the same time each
    // keep their own time-out.
    TimeoutFlag flag{this};
    pa_time_event* timer = pa_context_rttime_new(
        m_context, pa_rtclock_now() + static_cast<pa_usec_t>(timeout.count()) * PA_USEC_PER_MSEC, &onTimeout, &flag);
    // Remembered to notice a replacement: an answer expected from the old context will not come
    // through a new one.
    pa_context* context = m_context;
    // Raised before the wake-up, so that the mainloop finds it set when it next polls and skips
    // the pause. The wait below releases m_mutex, which lets the callbacks run that make the
    // condition true.
    ++m_waiting;
    wakeMainloop();
    while (!done() && !flag.fired && m_context == context && contextUsable(context)) m_wakeWaiters.wait(m_mutex);
    --m_waiting;
    if (timer) api()->time_free(timer);
    // Tested once more, so an answer that arrived together with the time-out still counts.
    return done();
}

bool PaConnection::waitLocked(pa_operation* operation, std::chrono::milliseconds timeout) {
    if (!operation) return false;
    const bool finished = waitLocked([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, timeout);
    // Cancelling also keeps libpulse from calling back later with a pointer to the caller's
    // result, which lives on a stack about to unwind.
    if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_operation_cancel(operation);
    // An operation can stop running because it was cancelled, for instance when its context
    // failed; only one that is done counts as success.
    const bool done = finished && pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    return done;
}

void PaConnection::onContextState(pa_context* context, void* self) {
    auto* connection = static_cast<PaConnection*>(self);
    connection->signal();
    const pa_context_state_t state = pa_context_get_state(context);
    // A new context starts without subscriptions, so the handlers' masks are sent each time one
    // becomes ready.
    if (state == PA_CONTEXT_READY) connection->subscribeLocked();
    // Listeners keep listening after the server restarts (the context is
    // replaced later, never inside its own callback).
    if (!PA_CONTEXT_IS_GOOD(state) && !connection->m_subscribers.empty()) connection->scheduleReconnectLocked();
}

void PaConnection::onContextEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
    auto* connection = static_cast<PaConnection*>(self);
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    // Handlers may add or remove handlers: iterate over a snapshot of the ids.
    std::vector<int> ids;
    // A facility is a number and a mask has one bit for each: a sink input event has facility 2,
    // and 1 << 2 = 4 is its bit in the mask.
    for (const auto& [id, subscriber] : connection->m_subscribers)
        if (subscriber.mask & (1u << facility)) ids.push_back(id);
    for (int id : ids) {
        const auto found = connection->m_subscribers.find(id);
        // A handler that ran earlier in this loop may have removed this one. One added during the
        // loop first hears the next event.
        if (found == connection->m_subscribers.end()) continue;
        auto handler = found->second.handler;  // a copy: the handler may remove itself
        handler(type, index);
    }
}

pa_operation* PaConnection::sendSubscriptionLocked() {
    if (!m_context || pa_context_get_state(m_context) != PA_CONTEXT_READY) return nullptr;
    unsigned mask = PA_SUBSCRIPTION_MASK_NULL;
    // The server keeps one mask per connection and a new request replaces it, so the union of all
    // masks is sent: 1 for sinks and 4 for sink inputs give 5.
    for (const auto& [id, subscriber] : m_subscribers) mask |= subscriber.mask;
    return pa_context_subscribe(
        m_context, static_cast<pa_subscription_mask_t>(mask),
        [](pa_context*, int, void* self) { static_cast<PaConnection*>(self)->signal(); }, this);
}

// Sends without waiting, which suits callbacks. Releasing the operation gives up only this
// reference; the request still goes out.
void PaConnection::subscribeLocked() {
    if (pa_operation* operation = sendSubscriptionLocked()) pa_operation_unref(operation);
}

int PaConnection::addEventHandler(pa_subscription_mask_t mask, EventHandler handler) {
    Lock lock(*this);
    const int id = m_nextHandlerID++;
    // Stored before connecting, so that the subscription onContextState() sends for a new context
    // already includes it. It stays stored when the server cannot be reached.
    m_subscribers.emplace(id, Subscriber{mask, std::move(handler)});
    contextLocked();
    // Outside other locked work the server confirms the subscription before
    // this returns, so a change made right after it is heard. Nested, a wait
    // would keep the outer hold of the recursive lock from the mainloop.
    pa_operation* operation = sendSubscriptionLocked();
    if (operation && m_lockDepth == 1)
        waitLocked(operation);
    else if (operation)
        pa_operation_unref(operation);
    return id;
}

// Handlers run under the same lock, so once this returns on another thread, the handler is neither
// running nor called again. Sending the masks again stops events that no remaining handler wants.
void PaConnection::removeEventHandler(int id) {
    Lock lock(*this);
    m_subscribers.erase(id);
    subscribeLocked();
}

std::optional<std::int32_t> PaConnection::processID(const pa_proplist* properties) {
    if (!properties) return std::nullopt;
    const char* value = pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_ID);
    if (!value) return std::nullopt;
    bool ok = false;
    // The property is text set by the client, so it is checked: "1234" gives 1234, while "12x",
    // "0" and "-5" give nothing.
    const int pid = QByteArray(value).toInt(&ok);
    if (!ok || pid <= 0) return std::nullopt;
    return pid;
}

namespace {

template <typename Info>
struct ListCollector {
    PaConnection* connection;
    std::vector<Info> items;
    bool failed = false;
};

// libpulse calls this once per item with eol 0, then once more with a positive eol at the end or a
// negative one on failure. Items are converted right away because the info is valid only during
// the call.
template <typename Info, typename PaInfo>
void collect(pa_context*, const PaInfo* info, int eol, void* userdata, Info (*convert)(const PaInfo&)) {
    auto* collector = static_cast<ListCollector<Info>*>(userdata);
    if (eol < 0) collector->failed = true;
    if (info && eol == 0) collector->items.push_back(convert(*info));
    // The waiter needs the lock to go on and gets it only after this callback is over, so it never
    // sees a list half filled by a running callback.
    if (eol != 0) collector->connection->signal();
}

PaClientInfo convertClient(const pa_client_info& info) {
    return {info.index, PaConnection::processID(info.proplist), text(pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_NAME))};
}

PaSinkInputInfo convertSinkInput(const pa_sink_input_info& info) {
    return {info.index, info.client, info.sink, PaConnection::processID(info.proplist)};
}

PaSourceInfo convertSource(const pa_source_info& info) {
    return {info.index, text(info.name), text(info.description), info.monitor_of_sink != PA_INVALID_INDEX, info.sample_spec};
}

}  // namespace

// Shared path of the list queries: `start` launches the operation with the collector as its user
// data. The collector can live on the stack because waitLocked() does not return with the
// operation still running.
template <typename Info, typename Start>
std::optional<std::vector<Info>> PaConnection::listQuery(Start start) {
    if (inMainloopThread()) return std::nullopt;
    Lock lock(*this);
    pa_context* context = contextLocked();
    if (!context) return std::nullopt;
    ListCollector<Info> collector{this};
    // A list that broke off midway is given up as a whole, so callers can tell a failed query from
    // an empty list.
    if (!waitLocked(start(context, &collector)) || collector.failed) return std::nullopt;
    return std::move(collector.items);
}

std::optional<std::vector<PaClientInfo>> PaConnection::clients() {
    // The inner lambda captures nothing, so it converts to the plain function pointer libpulse
    // takes; the collector travels as user data.
    return listQuery<PaClientInfo>([](pa_context* context, ListCollector<PaClientInfo>* collector) {
        return pa_context_get_client_info_list(
            context,
            [](pa_context* c, const pa_client_info* info, int eol, void* userdata) {
                collect<PaClientInfo, pa_client_info>(c, info, eol, userdata, &convertClient);
            },
            collector);
    });
}

std::optional<std::vector<PaSinkInputInfo>> PaConnection::sinkInputs() {
    return listQuery<PaSinkInputInfo>([](pa_context* context, ListCollector<PaSinkInputInfo>* collector) {
        return pa_context_get_sink_input_info_list(
            context,
            [](pa_context* c, const pa_sink_input_info* info, int eol, void* userdata) {
                collect<PaSinkInputInfo, pa_sink_input_info>(c, info, eol, userdata, &convertSinkInput);
            },
            collector);
    });
}

std::optional<std::vector<PaSourceInfo>> PaConnection::sources() {
    return listQuery<PaSourceInfo>([](pa_context* context, ListCollector<PaSourceInfo>* collector) {
        return pa_context_get_source_info_list(
            context,
            [](pa_context* c, const pa_source_info* info, int eol, void* userdata) {
                collect<PaSourceInfo, pa_source_info>(c, info, eol, userdata, &convertSource);
            },
            collector);
    });
}

std::optional<PaServerInfo> PaConnection::serverInfo() {
    if (inMainloopThread()) return std::nullopt;
    Lock lock(*this);
    pa_context* context = contextLocked();
    if (!context) return std::nullopt;
    struct Result {
        PaConnection* connection;
        std::optional<PaServerInfo> info;
    } result{this};
    pa_operation* operation = pa_context_get_server_info(
        context,
        [](pa_context*, const pa_server_info* info, void* userdata) {
            auto* result = static_cast<Result*>(userdata);
            // On failure libpulse passes null; the result then stays empty, and the caller gets
            // nothing even though the operation itself finished.
            if (info)
                result->info =
                    PaServerInfo{text(info->default_sink_name), text(info->default_source_name), info->sample_spec.rate};
            result->connection->signal();
        },
        &result);
    if (!waitLocked(operation)) return std::nullopt;
    return result.info;
}

}  // namespace tx
