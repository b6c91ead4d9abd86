#include "PreFlightSeams.h"

#include "Audio/Pulse/MicCaptureService.h"
#include "Audio/Pulse/SystemAudioCaptureService.h"
#include "LiveStream/QtWebSocketTransport.h"
#include "Shell/AppRelauncher.h"
#include "Shell/DeviceFingerprint.h"

namespace tx {

PreFlightSeams PreFlightSeams::system() {
    PreFlightSeams seams;
    seams.micAuthorization = std::make_shared<AVCaptureDeviceAuthorizationProvider>();
    seams.screenCapture = std::make_shared<platform::SystemScreenCaptureAccess>();
    seams.makePipeline = [] {
        // Built like a live call's pipeline, minus the capture target and callbacks.
        return std::make_shared<AudioPipeline>(
            std::make_shared<MicCaptureService>(std::make_shared<AVCaptureDeviceAuthorizationProvider>()),
            std::make_shared<SystemAudioCaptureService>(), false);
    };
    seams.makePlayback = [] { return std::make_unique<AudioPlaybackService>(); };
    seams.makeTransport = [] { return std::make_shared<QtWebSocketTransport>(); };
    seams.listProcessGroups = [](bool filter) { return ProcessAudioFinder::runningAudioProcessGroups(filter); };
    seams.deviceFingerprint = [] { return DeviceFingerprint::current(); };
    seams.openSettings = [](const QString& pane) { platform::PermissionsProbe::openSettings(pane); };
    seams.relaunch = [] { AppRelauncher::relaunch(); };
    return seams;
}

}  // namespace tx
