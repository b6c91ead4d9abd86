/*
 * System-backed defaults for the session's replaceable hooks: building a live audio pipeline, and
 * asking the GUI application about focus and attention.
 */
#include "Session/SessionSeams.h"

#include "Audio/Pulse/AudioAuthorization.h"
#include "Audio/Pulse/MicCaptureService.h"
#include "Audio/Pulse/SystemAudioCaptureService.h"

#include <QGuiApplication>
#include <QWindow>

namespace tx {

std::shared_ptr<AudioPipeline> CoachingSessionSeams::makeLivePipeline() {
    auto mic = std::make_shared<MicCaptureService>(std::make_shared<AVCaptureDeviceAuthorizationProvider>());
    return std::make_shared<AudioPipeline>(std::move(mic), std::make_shared<SystemAudioCaptureService>(), false,
                                           systemWallClock(), AudioPipelineSeams::live());
}

bool CoachingSessionSeams::systemApplicationIsActive() {
    // Without a GUI application object there is no focus to ask about, and the answer is active.
    return !qGuiApp || QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void CoachingSessionSeams::systemRequestAttention() {
    if (!qGuiApp) return;
    // Hidden windows are skipped; a duration of 0 keeps the alert up until the window becomes
    // active.
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible()) window->alert(0);
}

}  // namespace tx
