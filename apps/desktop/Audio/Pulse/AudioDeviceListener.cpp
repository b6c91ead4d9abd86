/*
 * Turns server events into one debounced callback. An event on the mainloop thread makes the
 * listener query the default sink; a changed name is posted to the listener's thread, where it
 * cancels the running quiet period and starts another. The quiet period that elapses uncancelled
 * runs the callback. stop() shuts this path down from its source onwards: the event handler, the
 * pending queries, the quiet periods, and last the stored callback.
 */
#include "Audio/Pulse/AudioDeviceListener.h"

#include "Audio/Pulse/PaConnection.h"

#include <QMetaObject>

#include <cmath>

namespace tx {

namespace {

// NaN, infinite, zero and negative values give no delay. The cap of one hour keeps a huge value
// from overflowing the rounding; 0.25 gives 250 ms.
std::chrono::milliseconds intervalFrom(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(std::llround(std::min(seconds, 3600.0) * 1000.0));
}

}  // namespace

AudioDeviceListener::AudioDeviceListener(double debounceIntervalSeconds, SleepFunction sleep)
    : m_debounceInterval(intervalFrom(debounceIntervalSeconds)), m_sleep(std::move(sleep)) {
    moveToThread(m_thread->thread());
}

AudioDeviceListener::~AudioDeviceListener() {
    stop();
    m_thread.reset();  // runs what was posted, then joins, before any field goes
}

bool AudioDeviceListener::start(std::function<void()> onRouteChanged) {
    // The connection is called below with m_lock held, so onServerEvent() and onDefaultSink() must
    // not take it: the two threads could then wait for each other.
    std::lock_guard lock(m_lock);
    if (m_isInstalled) {
        m_logger.debug(QStringLiteral("AudioDeviceListener.start() called while already installed — no-op."));
        return true;
    }
    PaConnection& connection = PaConnection::shared();
    const auto server = connection.serverInfo();
    if (!server) {
        m_logger.error(
            QStringLiteral("Failed to install default-output listener: %1").arg(QStringLiteral("sound server unreachable")));
        return false;
    }
    // The baseline is set before the handler exists, so the first event is compared with the
    // current sink and not with a name left from an earlier run.
    m_defaultSink = server->defaultSinkName;
    m_onRouteChanged = std::move(onRouteChanged);
    m_handlerID = connection.addEventHandler(PA_SUBSCRIPTION_MASK_SERVER,
                                             [this](pa_subscription_event_type_t, std::uint32_t) { onServerEvent(); });
    m_isInstalled = true;
    m_logger.info(QStringLiteral("Default-output-device listener installed."));
    return true;
}

void AudioDeviceListener::stop() {
    int handlerID = 0;
    {
        // Released before the wait further down, because handleRouteChange() and
        // onDebounceElapsed() take m_lock on the thread being waited for.
        std::lock_guard lock(m_lock);
        if (!m_isInstalled) return;
        m_isInstalled = false;
        handlerID = std::exchange(m_handlerID, 0);
    }
    PaConnection& connection = PaConnection::shared();
    connection.removeEventHandler(handlerID);
    {
        PaConnection::Lock lock(connection);
        // A cancelled query no longer calls its reply callback, which holds a raw pointer to this
        // listener.
        for (pa_operation* query : m_queries) {
            pa_operation_cancel(query);
            pa_operation_unref(query);
        }
        m_queries.clear();
    }
    // Waits for a debounced callback that is running now: none runs after stop.
    invokeAndWait(this, [this] { endQuietPeriods(); });
    {
        std::lock_guard lock(m_lock);
        m_onRouteChanged = nullptr;
    }
    m_logger.info(QStringLiteral("Default-output-device listener removed."));
}

void AudioDeviceListener::onServerEvent() {
    PaConnection& connection = PaConnection::shared();
    pa_context* context = connection.contextLocked();
    if (!context) return;
    // Finished queries are released at the next event; those still running stay listed so that
    // stop() can cancel them.
    std::erase_if(m_queries, [](pa_operation* query) {
        if (pa_operation_get_state(query) == PA_OPERATION_RUNNING) return false;
        pa_operation_unref(query);
        return true;
    });
    pa_operation* query = pa_context_get_server_info(
        context,
        [](pa_context*, const pa_server_info* info, void* self) {
            if (info && info->default_sink_name)
                static_cast<AudioDeviceListener*>(self)->onDefaultSink(QString::fromUtf8(info->default_sink_name));
        },
        this);
    if (query) m_queries.push_back(query);
}

void AudioDeviceListener::onDefaultSink(const QString& name) {
    if (name == m_defaultSink) return;  // another server change, not the default output
    // Each switch counts, even one that is undone: going from A to B and back to A within the
    // interval still ends in one callback.
    m_defaultSink = name;
    QMetaObject::invokeMethod(
        this, [this] { handleRouteChange(); }, Qt::QueuedConnection);
}

void AudioDeviceListener::handleRouteChange() {
    {
        std::lock_guard lock(m_lock);
        // stop() may have run after this call was queued.
        if (!m_isInstalled) return;
    }
    // Every change restarts the quiet period.
    if (m_quietPeriod) m_quietPeriod->cancel();
    // With a 300 ms interval, changes at 0, 100 and 200 ms give a single callback at about 500 ms.
    m_quietPeriod = CancelToken();
    m_quietPeriods.start(awaitQuietPeriod(*m_quietPeriod));
}

QCoro::Task<> AudioDeviceListener::awaitQuietPeriod(CancelToken token) {
    QCoro::Task<bool> sleeping = m_sleep(m_debounceInterval, token);
    const bool elapsed = co_await sleeping;
    // Stop waits until every quiet period has woken: `this` is still here.
    if (elapsed && !token.isCancelled()) onDebounceElapsed();
}

void AudioDeviceListener::endQuietPeriods() {
    if (m_quietPeriod) m_quietPeriod->cancel();
    m_quietPeriod.reset();
    // Earlier quiet periods were cancelled by the change after them.
    m_quietPeriods.drain();
}

void AudioDeviceListener::onDebounceElapsed() {
    std::function<void()> callback;
    {
        std::lock_guard lock(m_lock);
        if (!m_isInstalled) return;
        // Copied so that it runs without m_lock; a callback that calls start() would otherwise
        // lock the mutex twice.
        callback = m_onRouteChanged;
    }
    m_logger.info(QStringLiteral("Default-output device changed — requesting capture rebuild."));
    if (callback) callback();
}

std::unique_ptr<OutputRouteListening> makeAudioDeviceListener(double debounceIntervalSeconds) {
    return std::make_unique<AudioDeviceListener>(debounceIntervalSeconds);
}

}  // namespace tx
