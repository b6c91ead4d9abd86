#pragma once

#include "Audio/OutputRouteListening.h"
#include "Core/Clocks.h"
#include "Core/Logging.h"
#include "Core/SerialExecutor.h"
#include "Core/TaskScope.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct pa_operation;

namespace tx {

// Tells when the sound server's default sink changes: once per burst of
// changes, `debounceInterval` after the last one, on the listener's own
// thread (never concurrently with itself, never on the caller's thread).
// The quiet period is slept through `sleep` on that thread, where the
// listener lives.
class AudioDeviceListener final : public QObject, public OutputRouteListening {
    Q_OBJECT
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
    TaskScope m_quietPeriods;                  // cancelled ones may not have woken yet

    std::unique_ptr<ExecutorThread> m_thread = std::make_unique<ExecutorThread>("audio-route-listener");
};

}  // namespace tx
