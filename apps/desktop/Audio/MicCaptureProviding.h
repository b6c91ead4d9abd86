#pragma once

#include "Audio/AudioFrame.h"
#include "Audio/CaptureErrors.h"
#include "Core/AsyncQueue.h"

#include <QCoroTask>
#include <tl/expected.hpp>

namespace tx {

// Unbounded stream of captured frames; the capture finishes it when it stops.
using AudioFrameStream = AsyncQueue<AudioFrame>;

// The microphone capture ("rep" channel) as the pipeline uses it.
//
// Threading contract for every capture seam: operations are awaited from the
// caller's own thread (which runs an event loop) and resume on the caller's thread;
// a capture serialises its operations itself, since the pipeline and the
// supervisor call it from different threads.
class MicCaptureProviding {
public:
    virtual ~MicCaptureProviding() = default;

    // Starts capturing; the stream is the capture's own and ends at stop().
    virtual QCoro::Task<tl::expected<AudioFrameStream, AudioCaptureError>> start() = 0;
    // Never fails; harmless when not running.
    virtual QCoro::Task<> stop() = 0;
};

}  // namespace tx
