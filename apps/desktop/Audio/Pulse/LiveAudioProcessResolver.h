#pragma once

#include "Audio/AudioProcessResolving.h"
#include "Audio/Pulse/ProcessAudioFinder.h"

#include <functional>

namespace tx {

// Finds a call application's processes among the running audio processes:
// by application directory, then bundle identifier, then group name, then
// process name; failing all, the target's original PIDs that still run.
class LiveAudioProcessResolver final : public AudioProcessResolving {
public:
    using ProcessLister = std::function<QList<AudioProcess>()>;
    // Default lister: every running audio process, unfiltered.
    explicit LiveAudioProcessResolver(ProcessLister lister = {});

    QList<qint32> resolve(const CaptureTarget& target) override;

private:
    ProcessLister m_lister;
};

}  // namespace tx
