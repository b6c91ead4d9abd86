#pragma once

#include <functional>
#include <memory>

namespace tx {

// Tells when the system's default output device changes.
class OutputRouteListening {
public:
    virtual ~OutputRouteListening() = default;

    // Registers `onRouteChanged`, called on the listener's own thread once per
    // burst of changes, after the debounce interval. True when installed (or
    // already installed), false when registration failed.
    virtual bool start(std::function<void()> onRouteChanged) = 0;
    // Unregisters; no callback runs after it returns. Harmless when not installed.
    virtual void stop() = 0;
};

// The sound server's default-output listener (`AudioDeviceListener`);
// defined by the sound-server layer in Audio/Pulse.
std::unique_ptr<OutputRouteListening> makeAudioDeviceListener(double debounceIntervalSeconds);

}  // namespace tx
