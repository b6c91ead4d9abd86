#include "CaptureErrors.h"

namespace tx {
namespace {

QString kindName(SystemAudioCaptureError::Kind kind) {
    using Kind = SystemAudioCaptureError::Kind;
    switch (kind) {
    case Kind::processNotFound: return QStringLiteral("processNotFound");
    case Kind::tapCreationFailed: return QStringLiteral("tapCreationFailed");
    case Kind::aggregateDeviceCreationFailed: return QStringLiteral("aggregateDeviceCreationFailed");
    case Kind::ioProcCreationFailed: return QStringLiteral("ioProcCreationFailed");
    case Kind::deviceStartFailed: return QStringLiteral("deviceStartFailed");
    case Kind::formatUnavailable: return QStringLiteral("formatUnavailable");
    case Kind::framePackerUnsupportedFormat: return QStringLiteral("framePackerUnsupportedFormat");
    case Kind::notStarted: return QStringLiteral("notStarted");
    }
    return {};
}

struct Describer {
    QString operator()(const MicPermissionDeniedError&) const { return QStringLiteral("MicPermissionDeniedError"); }
    QString operator()(MicCaptureError) const { return QStringLiteral("MicCaptureError.unsupportedInputFormat"); }
    QString operator()(const SystemAudioCaptureError& e) const {
        using Kind = SystemAudioCaptureError::Kind;
        const QString name = QStringLiteral("SystemAudioCaptureError.") + kindName(e.kind);
        switch (e.kind) {
        case Kind::processNotFound:
            return name + QStringLiteral("(pid: %1)").arg(e.pid);
        case Kind::tapCreationFailed:
        case Kind::aggregateDeviceCreationFailed:
        case Kind::ioProcCreationFailed:
        case Kind::deviceStartFailed:
            return name + QStringLiteral("(status: %1)").arg(e.status);
        default:
            return name;
        }
    }
    QString operator()(const PipelineAlreadyRunningError&) const {
        return QStringLiteral("audio pipeline already running");
    }
    QString operator()(const SoundServerError& e) const {
        return QStringLiteral("sound server error %1: %2").arg(e.code).arg(e.message);
    }
};

}  // namespace

QString describe(const AudioCaptureError& error) { return std::visit(Describer{}, error); }

}  // namespace tx
