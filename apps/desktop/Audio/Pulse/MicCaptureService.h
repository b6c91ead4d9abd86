#pragma once

#include "Audio/FramePacker.h"
#include "Audio/MicCaptureProviding.h"
#include "Audio/Pulse/AudioAuthorization.h"
#include "Audio/Pulse/PaRecordStream.h"
#include "Core/Logging.h"
#include "Core/SerialExecutor.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace tx {

// Captures the representative's microphone ("rep" channel): a record stream
// on the picked source (the preference "com.talvoranex.repMicDeviceUID"),
// else on the server's default source, fed to a FramePacker. A stream that
// dies (the sound server restarts, the source goes away) is opened again on
// the same terms, once a second until it opens, into the same frame stream.
class MicCaptureService final : public MicCaptureProviding {
public:
    // Reads the picked microphone's UID; none or empty: nothing was picked.
    using DeviceUIDReader = std::function<std::optional<QString>()>;

    explicit MicCaptureService(std::shared_ptr<AudioAuthorizationProviding> auth,
                               DeviceUIDReader readDeviceUID = &MicCaptureService::storedDeviceUID);
    ~MicCaptureService() override;

    QCoro::Task<tl::expected<AudioFrameStream, AudioCaptureError>> start() override;
    QCoro::Task<> stop() override;

    // The preference as the user defaults hold it.
    static std::optional<QString> storedDeviceUID();

private:
    QCoro::Task<bool> ensureAuthorized();
    // On the executor's thread.
    tl::expected<AudioFrameStream, AudioCaptureError> startCapture();
    std::optional<QString> pickedSource();
    // Opens on `source`, falling back to the default source; the stream
    // that opened becomes the current one. Logs a failure to route.
    std::unique_ptr<PaRecordStream> openRouted(const std::optional<QString>& source, int* error);
    std::unique_ptr<PaRecordStream> openStream(const std::optional<QString>& source, int* error);
    void onStreamLost(std::uint64_t stream);
    void reopenStream();
    void stopCapture();
    // Logs the server's refusal; the error that start() passes on.
    tl::unexpected<AudioCaptureError> failedToStart(int error);

    std::shared_ptr<AudioAuthorizationProviding> m_auth;
    DeviceUIDReader m_readDeviceUID;
    const Logger m_logger{"audio"};
    // The serial executor: every operation runs on its thread, one at a time.
    std::unique_ptr<ExecutorThread> m_executorThread = std::make_unique<ExecutorThread>("mic-capture");
    QObject m_executor;
    QTimer* m_reopenTimer;  // a child of m_executor

    // Touched only on the executor's thread.
    std::unique_ptr<PaRecordStream> m_stream;
    std::uint64_t m_streamNumber = 0;  // of the stream opened last: a lost older one is no news
    pa_sample_spec m_sampleSpec{};
    std::shared_ptr<FramePacker> m_framePacker;
    std::optional<AudioFrameStream> m_continuation;
    bool m_isRunning = false;
};

}  // namespace tx
