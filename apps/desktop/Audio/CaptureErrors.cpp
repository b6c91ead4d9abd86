/*
 * Turns a capture error of whichever kind into one line of log text. describe() lets std::visit
 * pick the matching overload of Describer; the overload for call-application errors gets its name
 * from kindName() and appends the one number that belongs to that kind. No state is kept between
 * calls.
 */
#include "CaptureErrors.h"

namespace tx {
namespace {

QString kindName(SystemAudioCaptureError::Kind kind) {
    using Kind = SystemAudioCaptureError::Kind;
    // Without a default label, compilers that check enum switches can report a kind added without
    // a name; a value outside the enum gives the null string below.
    switch (kind) {
        case Kind::ProcessNotFound: return QStringLiteral("processNotFound");
        case Kind::TapCreationFailed: return QStringLiteral("tapCreationFailed");
        case Kind::AggregateDeviceCreationFailed: return QStringLiteral("aggregateDeviceCreationFailed");
        case Kind::IoProcCreationFailed: return QStringLiteral("ioProcCreationFailed");
        case Kind::DeviceStartFailed: return QStringLiteral("deviceStartFailed");
        case Kind::FormatUnavailable: return QStringLiteral("formatUnavailable");
        case Kind::FramePackerUnsupportedFormat: return QStringLiteral("framePackerUnsupportedFormat");
        case Kind::NotStarted: return QStringLiteral("notStarted");
    }
    return {};
}

struct Describer {
    QString operator()(const MicPermissionDeniedError&) const { return QStringLiteral("MicPermissionDeniedError"); }
    QString operator()(MicCaptureError) const { return QStringLiteral("MicCaptureError.unsupportedInputFormat"); }
    QString operator()(const SystemAudioCaptureError& e) const {
        using Kind = SystemAudioCaptureError::Kind;
        const QString name = QStringLiteral("SystemAudioCaptureError.") + kindName(e.kind);
        // DeviceStartFailed with status -5 reads
        // "SystemAudioCaptureError.deviceStartFailed(status: -5)"; FormatUnavailable carries no
        // number and prints its bare name.
        switch (e.kind) {
            case Kind::ProcessNotFound: return name + QStringLiteral("(pid: %1)").arg(e.pid);
            case Kind::TapCreationFailed:
            case Kind::AggregateDeviceCreationFailed:
            case Kind::IoProcCreationFailed:
            case Kind::DeviceStartFailed: return name + QStringLiteral("(status: %1)").arg(e.status);
            default: return name;
        }
    }
    QString operator()(const PipelineAlreadyRunningError&) const { return QStringLiteral("audio pipeline already running"); }
    QString operator()(const SoundServerError& e) const {
        // The message is inserted last, so a percent sequence inside it is not taken for a
        // placeholder.
        return QStringLiteral("sound server error %1: %2").arg(e.code).arg(e.message);
    }
};

}  // namespace

QString describe(const AudioCaptureError& error) { return std::visit(Describer{}, error); }

}  // namespace tx
