#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace tx {

// One microphone: `id` is the sound server's source name (the UID that the
// microphone preference stores), `name` its description.
struct AudioInputDevice {
    QString id;
    QString name;
    bool operator==(const AudioInputDevice&) const = default;
};

inline size_t qHash(const AudioInputDevice& device, size_t seed = 0) noexcept { return qHashMulti(seed, device.id, device.name); }

// The sound server's input devices. Synchronous, callable from any thread
// except the sound-server connection's own; every call asks the server afresh.
class AudioInputDevices {
public:
    AudioInputDevices() = delete;

    // The sources that are not monitors of an output, in the server's order;
    // empty when the server cannot be asked.
    static QList<AudioInputDevice> available();
    // The index of the source with exactly this name (monitors included), or none.
    static std::optional<quint32> deviceID(const QString& uid);
};

}  // namespace tx
