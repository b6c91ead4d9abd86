/*
 * Default answers for a capture without its own versions: restart does nothing and reports
 * success, and draining returns default counts.
 */
#include "SystemAudioCaptureProviding.h"

namespace tx {

QCoro::Task<tl::expected<void, AudioCaptureError>> SystemAudioCaptureProviding::restart(QList<qint32>) {
    co_return tl::expected<void, AudioCaptureError>{};
}

QCoro::Task<IOProcCounts> SystemAudioCaptureProviding::drainIOProcDiagnostics() { co_return IOProcCounts{}; }

}  // namespace tx
