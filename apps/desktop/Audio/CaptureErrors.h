#pragma once

#include <QString>

#include <variant>

namespace tx {

// The microphone may not be recorded (denied, restricted or refused).
struct MicPermissionDeniedError {
    bool operator==(const MicPermissionDeniedError&) const = default;
};

enum class MicCaptureError { UnsupportedInputFormat };

// Failures of the call-application capture. `pid` is set for processNotFound,
// `status` (the sound server's error code) for the four *Failed kinds.
struct SystemAudioCaptureError {
    enum class Kind {
        ProcessNotFound,
        TapCreationFailed,
        AggregateDeviceCreationFailed,
        IoProcCreationFailed,
        DeviceStartFailed,
        FormatUnavailable,
        FramePackerUnsupportedFormat,
        NotStarted,
    };
    Kind kind = Kind::NotStarted;
    qint32 pid = 0;
    qint32 status = 0;

    static SystemAudioCaptureError processNotFound(qint32 pid) { return {Kind::ProcessNotFound, pid, 0}; }
    static SystemAudioCaptureError withStatus(Kind kind, qint32 status) { return {kind, 0, status}; }
    static SystemAudioCaptureError of(Kind kind) { return {kind, 0, 0}; }

    bool operator==(const SystemAudioCaptureError&) const = default;
};

// An error of the sound server itself, passed on unchanged by the captures.
struct SoundServerError {
    int code = 0;
    QString message;
    bool operator==(const SoundServerError&) const = default;
};

// start() on a pipeline that is already running (a caller error).
struct PipelineAlreadyRunningError {
    bool operator==(const PipelineAlreadyRunningError&) const = default;
};

// Every way a capture start or restart can fail.
using AudioCaptureError = std::variant<MicPermissionDeniedError, MicCaptureError, SystemAudioCaptureError, SoundServerError,
                                       PipelineAlreadyRunningError>;

// Short public description for logs ("processNotFound(pid: 812)").
QString describe(const AudioCaptureError& error);

}  // namespace tx
