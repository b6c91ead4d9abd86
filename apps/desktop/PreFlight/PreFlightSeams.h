#pragma once

#include "Audio/AudioPipeline.h"
#include "Audio/Pulse/AudioAuthorization.h"
#include "Audio/Pulse/AudioPlaybackService.h"
#include "Audio/Pulse/ProcessAudioFinder.h"
#include "LiveStream/WebSocketTransport.h"
#include "Platform/Permissions/PermissionsProbe.h"

#include <chrono>
#include <functional>
#include <memory>

namespace tx {

// Everything a pre-flight run touches outside itself: the system's by
// default, the tests' own where the system cannot be asked or waited for.
struct PreFlightSeams {
    std::shared_ptr<AudioAuthorizationProviding> micAuthorization;
    std::shared_ptr<platform::ScreenCaptureAccessProviding> screenCapture;
    // A fresh pipeline for one capture: microphone and call application, gate active.
    std::function<std::shared_ptr<AudioPipeline>()> makePipeline;
    std::chrono::milliseconds captureLimit = std::chrono::seconds(30);
    // A playback service per showing of the playback step.
    std::function<std::unique_ptr<AudioPlaybackProviding>()> makePlayback;
    std::function<std::shared_ptr<WebSocketTransportProviding>()> makeTransport;
    std::chrono::milliseconds roundTripDeadline = std::chrono::seconds(20);
    std::chrono::milliseconds roundTripRetryDelay = std::chrono::seconds(2);
    int roundTripAttempts = 2;
    std::function<QList<AudioProcessGroup>(bool applyCallAppFilter)> listProcessGroups;
    std::chrono::milliseconds pickerRefreshInterval = std::chrono::seconds(2);
    std::function<QString()> deviceFingerprint;
    // Opens the desktop's settings for a privacy pane; whether a program started.
    std::function<bool(const QString& pane)> openSettings;
    WallClock now = systemWallClock();
    UptimeClock uptime = systemUptimeClock();

    static PreFlightSeams system();
};

}  // namespace tx
