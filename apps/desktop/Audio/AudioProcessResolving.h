#pragma once

#include "Audio/CaptureTarget.h"

#include <QList>

#include <memory>

namespace tx {

// Finds a call application's current processes again (after a restart).
// Synchronous, never fails; called on the capture supervisor's thread.
class AudioProcessResolving {
public:
    virtual ~AudioProcessResolving() = default;
    virtual QList<qint32> resolve(const CaptureTarget& target) = 0;
};

// The resolver over the running audio processes (`LiveAudioProcessResolver`);
// defined by the sound-server layer in Audio/Pulse, next to process discovery.
std::shared_ptr<AudioProcessResolving> makeLiveAudioProcessResolver();

}  // namespace tx
