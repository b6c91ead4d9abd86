#pragma once

#include "Audio/MicCaptureProviding.h"

#include <QList>

#include <cstdint>

namespace tx {

// Counters of the capture's real-time callback, read and zeroed together.
struct IOProcCounts {
    std::uint64_t invocations = 0;
    std::uint64_t buffersDelivered = 0;
    bool operator==(const IOProcCounts&) const = default;
};

// The call-application capture ("customer" channel) as the pipeline and the
// capture supervisor use it (threading contract: see MicCaptureProviding).
class SystemAudioCaptureProviding {
public:
    virtual ~SystemAudioCaptureProviding() = default;

    virtual QCoro::Task<tl::expected<AudioFrameStream, AudioCaptureError>> start(QList<qint32> processIDs) = 0;
    // Never fails; harmless when never started.
    virtual QCoro::Task<> stop() = 0;
    // Rebuilds the capture for `processIDs` while keeping the stream that
    // start() returned. Default: does nothing and succeeds.
    virtual QCoro::Task<tl::expected<void, AudioCaptureError>> restart(QList<qint32> processIDs);
    // Default: (0, 0).
    virtual QCoro::Task<IOProcCounts> drainIOProcDiagnostics();
};

}  // namespace tx
