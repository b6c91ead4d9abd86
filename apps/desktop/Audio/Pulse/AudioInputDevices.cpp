/*
 * Reads the source list through the shared connection, either as a list of microphones or to look
 * up one index by name. Callers can't tell a failed query from an empty or unmatched result.
 */
#include "Audio/Pulse/AudioInputDevices.h"

#include "Audio/Pulse/PaConnection.h"

namespace tx {

QList<AudioInputDevice> AudioInputDevices::available() {
    QList<AudioInputDevice> devices;
    const auto sources = PaConnection::shared().sources();
    if (!sources) return devices;
    for (const PaSourceInfo& source : *sources) {
        if (source.isMonitor || source.name.isEmpty()) continue;
        // A source without a description is shown under its name.
        devices.append({source.name, source.description.isEmpty() ? source.name : source.description});
    }
    return devices;
}

std::optional<quint32> AudioInputDevices::deviceID(const QString& uid) {
    const auto sources = PaConnection::shared().sources();
    if (!sources) return std::nullopt;
    for (const PaSourceInfo& source : *sources)
        if (source.name == uid) return source.index;
    return std::nullopt;
}

}  // namespace tx
