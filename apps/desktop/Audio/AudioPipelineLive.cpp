#include "AudioPipeline.h"

namespace tx {

// Kept apart so that only users of the live defaults need the sound-server layer.
AudioPipelineSeams AudioPipelineSeams::live() {
    AudioPipelineSeams seams;
    seams.makeRouteListener = [](double debounceIntervalSeconds) { return makeAudioDeviceListener(debounceIntervalSeconds); };
    seams.makeResolver = [] { return makeLiveAudioProcessResolver(); };
    return seams;
}

}  // namespace tx
