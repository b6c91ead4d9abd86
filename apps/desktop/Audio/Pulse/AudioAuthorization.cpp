/*
 * Decides whether recording is allowed by trying it: a brief record stream is opened on the shared
 * connection and its outcome becomes the status. requestAccess() repeats that probe, while
 * callAudioAccessible() asks only whether the server answers.
 */
#include "Audio/Pulse/AudioAuthorization.h"

#include "Audio/Pulse/PaRecordStream.h"

#include <chrono>

namespace tx {

namespace {
constexpr std::chrono::milliseconds kProbeTimeout{1500};
}

AudioAuthorizationStatus AVCaptureDeviceAuthorizationProvider::authorizationStatus() {
    PaConnection& connection = PaConnection::shared();
    // The probe waits for replies that the mainloop thread itself delivers, so on that thread it
    // could only block; it answers Restricted instead.
    if (connection.inMainloopThread()) return AudioAuthorizationStatus::Restricted;
    PaConnection::Lock lock(connection);
    pa_context* context = connection.contextLocked(kProbeTimeout);
    if (!context) return AudioAuthorizationStatus::Restricted;
    PaRecordStream::Options options;
    options.name = QStringLiteral("Microphone access check");
    options.sampleSpec = {PA_SAMPLE_S16LE, 16000, 1};
    int error = 0;
    // Declared after the lock, the probe is destroyed first, while the mainloop lock is still
    // held.
    auto probe = PaRecordStream::createLocked(connection, context, options, {}, {}, &error);
    if (probe) error = probe->waitReadyLocked(kProbeTimeout);
    if (error == 0) return AudioAuthorizationStatus::Authorized;
    return error == PA_ERR_ACCESS ? AudioAuthorizationStatus::Denied : AudioAuthorizationStatus::Restricted;
}

QCoro::Task<bool> AVCaptureDeviceAuthorizationProvider::requestAccess() {
    co_return authorizationStatus() == AudioAuthorizationStatus::Authorized;
}

bool callAudioAccessible() {
    if (PaConnection::shared().inMainloopThread()) return false;
    return PaConnection::shared().serverInfo().has_value();
}

}  // namespace tx
