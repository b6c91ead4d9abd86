/*
 * Finds the pids to capture for a target among the audio processes listed at the time of the call.
 * Groups are matched by bundle path, then bundle identifier, then name, and the first match
 * supplies its pids. Without a match, the target's original pids that are still listed are
 * returned.
 */
#include "Audio/Pulse/LiveAudioProcessResolver.h"

namespace tx {

LiveAudioProcessResolver::LiveAudioProcessResolver(ProcessLister lister)
    : m_lister(lister ? std::move(lister) : [] { return ProcessAudioFinder::runningAudioProcesses(false); }) {}

QList<qint32> LiveAudioProcessResolver::resolve(const CaptureTarget& target) {
    const QList<AudioProcessGroup> groups = AudioProcessGroup::grouped(m_lister());
    const auto findGroup = [&groups](auto matches) -> const AudioProcessGroup* {
        for (const AudioProcessGroup& group : groups)
            if (matches(group)) return &group;
        return nullptr;
    };
    const AudioProcessGroup* match = nullptr;
    // Absent fields are skipped, as a missing path could otherwise equal that of a group without
    // one.
    if (target.appBundlePath)
        match = findGroup([&](const AudioProcessGroup& g) { return g.appBundlePath == target.appBundlePath; });
    if (!match && target.bundleIdentifier)
        match = findGroup([&](const AudioProcessGroup& g) { return g.bundleIdentifier == target.bundleIdentifier; });
    if (!match && target.name) {
        match = findGroup([&](const AudioProcessGroup& g) { return g.name == *target.name; });
        // A group's own name takes precedence over a process name inside any group, whatever their
        // order.
        if (!match)
            match = findGroup([&](const AudioProcessGroup& g) {
                for (const AudioProcess& process : g.processes)
                    if (process.name == *target.name) return true;
                return false;
            });
    }
    if (match) return match->pids();

    QList<qint32> running;
    for (const AudioProcessGroup& group : groups) running.append(group.pids());
    QList<qint32> kept;
    // With 10 and 11 listed, originals 11 and 12 leave 11; the result may be empty.
    for (qint32 pid : target.originalPIDs)
        if (running.contains(pid)) kept.append(pid);
    return kept;
}

std::shared_ptr<AudioProcessResolving> makeLiveAudioProcessResolver() { return std::make_shared<LiveAudioProcessResolver>(); }

}  // namespace tx
