#pragma once

#include "Audio/OutputRouteListening.h"
#include "Core/SerialExecutor.h"
#include "Core/Logging.h"

#include <QString>

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

struct pa_operation;
class QTimer;

namespace tx {

// Tells when the sound server's default sink changes: once per burst of
// changes, `debounceInterval` after the last one, on the listener's own
// thread (never concurrently with itself, never on the caller's thread).
class AudioDeviceListener final : public OutputRouteListening {
public:
    explicit AudioDeviceListener(double debounceIntervalSeconds);
    ~AudioDeviceListener() override;

    bool start(std::function<void()> onRouteChanged) override;
    void stop() override;

private:
    void onServerEvent();                    // mainloop thread
    void onDefaultSink(const QString& name);  // mainloop thread
    void handleRouteChange();                // listener thread
    void onDebounceElapsed();                // listener thread

    const Logger m_logger{"audio-route-listener"};
    const std::chrono::milliseconds m_debounceInterval;

    std::mutex m_lock;  // guards the three fields below
    bool m_isInstalled = false;
    int m_handlerID = 0;
    std::function<void()> m_onRouteChanged;

    // Mainloop thread only (or with the mainloop lock held).
    QString m_defaultSink;
    std::vector<pa_operation*> m_queries;

    ExecutorThread m_thread{"audio-route-listener"};
    QObject* m_context;  // lives on m_thread
    QTimer* m_debounce;  // lives on m_thread
};

}  // namespace tx
