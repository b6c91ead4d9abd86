#pragma once

#include "Audio/FramePacker.h"
#include "Audio/Pulse/ProcessTap.h"
#include "Audio/SystemAudioCaptureProviding.h"
#include "Core/Logging.h"
#include "Core/SerialExecutor.h"

#include <QHash>

#include <memory>
#include <optional>

namespace tx {

// Captures what the chosen call application plays ("customer" channel)
// through a ProcessTap over its processes, fed to a FramePacker. The frame
// stream that start() returns lasts until stop(), across restarts.
class SystemAudioCaptureService final : public SystemAudioCaptureProviding {
public:
    SystemAudioCaptureService();
    ~SystemAudioCaptureService() override;

    QCoro::Task<tl::expected<AudioFrameStream, AudioCaptureError>> start(QList<qint32> processIDs) override;
    QCoro::Task<> stop() override;
    QCoro::Task<tl::expected<void, AudioCaptureError>> restart(QList<qint32> processIDs) override;
    QCoro::Task<IOProcCounts> drainIOProcDiagnostics() override;

private:
    using Result = tl::expected<void, AudioCaptureError>;
    // On the executor's thread.
    tl::expected<AudioFrameStream, AudioCaptureError> startCapture(const QList<qint32>& processIDs);
    Result restartCapture(const QList<qint32>& processIDs);
    void stopCapture();
    Result buildTap(const QList<qint32>& processIDs);
    void teardownTap();
    bool stillThePickedProcess(qint32 pid) const;

    const Logger m_logger{"system-audio"};
    const std::shared_ptr<IOProcDiagnostics> m_diagnostics = std::make_shared<IOProcDiagnostics>();
    // The serial executor: every operation runs on its thread, one at a time.
    std::unique_ptr<ExecutorThread> m_executorThread = std::make_unique<ExecutorThread>("system-audio-capture");
    QObject m_executor;

    // Touched only on the executor's thread.
    std::unique_ptr<ProcessTap> m_tap;
    std::shared_ptr<FramePacker> m_framePacker;
    std::optional<AudioFrameStream> m_outputContinuation;
    // The executable each process ran when the capture started: a PID that
    // the system has since given to another program is never recorded.
    QHash<qint32, std::optional<QString>> m_pickedExecutables;
    bool m_isRunning = false;
};

}  // namespace tx
