#pragma once

#include "Audio/OutputRouteListening.h"
#include "Core/Clocks.h"
#include "Core/Logging.h"
#include "Core/SerialExecutor.h"

#include <QString>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

struct pa_operation;

namespace tx {

// Tells when the sound server's default sink changes: once per burst of
// changes, `debounceInterval` after the last one, on the listener's own
// thread (never concurrently with itself, never on the caller's thread).
// The quiet period is slept through `sleep` on that thread.
class AudioDeviceListener final : public OutputRouteListening {
public:
    explicit AudioDeviceListener(double debounceIntervalSeconds, SleepFunction sleep = systemSleep());
    ~AudioDeviceListener() override;

    bool start(std::function<void()> onRouteChanged) override;
    void stop() override;

private:
    void onServerEvent();                               // mainloop thread
    void onDefaultSink(const QString& name);            // mainloop thread
    void handleRouteChange();                           // listener thread
    QCoro::Task<> awaitQuietPeriod(CancelToken token);  // listener thread
    void endQuietPeriods();                             // listener thread
    void onDebounceElapsed();                           // listener thread

    const Logger m_logger{"audio-route-listener"};
    const std::chrono::milliseconds m_debounceInterval;
    const SleepFunction m_sleep;

    std::mutex m_lock;  // guards the three fields below
    bool m_isInstalled = false;
    int m_handlerID = 0;
    std::function<void()> m_onRouteChanged;

    // Mainloop thread only (or with the mainloop lock held).
    QString m_defaultSink;
    std::vector<pa_operation*> m_queries;

    // Listener thread only.
    std::optional<CancelToken> m_quietPeriod;  // the one that counts; a change cancels it
    int m_sleepingQuietPeriods = 0;            // cancelled ones may not have woken yet

    ExecutorThread m_thread{"audio-route-listener"};
    QObject* m_context;  // lives on m_thread
};

}  // namespace tx
