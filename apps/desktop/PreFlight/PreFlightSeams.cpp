#include "PreFlightSeams.h"

#include "Audio/Pulse/MicCaptureService.h"
#include "Audio/Pulse/SystemAudioCaptureService.h"
#include "LiveStream/QtWebSocketTransport.h"
#include "Shell/DeviceFingerprint.h"

namespace tx {

PreFlightSeams PreFlightSeams::system() {
    PreFlightSeams seams;
    seams.micAuthorization = std::make_shared<AVCaptureDeviceAuthorizationProvider>();
    // What stands for the screen-recording permission here: the sound server's call audio.
    struct CallAudioAccess final : platform::ScreenCaptureAccessProviding {
        bool preflight() override { return callAudioAccessible(); }
        bool request() override { return callAudioAccessible(); }
    };
    seams.screenCapture = std::make_shared<CallAudioAccess>();
    seams.makePipeline = [] {
        // Built like a live call's pipeline, minus the capture target and callbacks,
        // and with the gate passing the microphone through: the check is of the
        // microphone itself, which the gate would silence while the call
        // application plays (the meter stood at "Quiet", the recording was mute).
        return std::make_shared<AudioPipeline>(
            std::make_shared<MicCaptureService>(std::make_shared<AVCaptureDeviceAuthorizationProvider>()),
            std::make_shared<SystemAudioCaptureService>(), true);
    };
    seams.makePlayback = [] { return std::make_unique<AudioPlaybackService>(); };
    seams.makeTransport = [] { return std::make_shared<QtWebSocketTransport>(); };
    seams.listProcessGroups = [](bool filter) { return ProcessAudioFinder::runningAudioProcessGroups(filter); };
    seams.deviceFingerprint = [] { return DeviceFingerprint::current(); };
    seams.openSettings = [](const QString& pane) { return platform::PermissionsProbe::openSettings(pane); };
    return seams;
}

}  // namespace tx
