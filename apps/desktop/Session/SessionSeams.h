#pragma once

#include "Audio/AudioPipeline.h"
#include "Core/Clocks.h"

#include <QCoroTask>
#include <QString>

#include <tl/expected.hpp>

#include <functional>
#include <memory>

namespace tx {

// What the session controller reaches outside itself, with the system's
// defaults; tests replace any of them.
struct CoachingSessionSeams {
    // Builds one call's idle pipeline.
    using PipelineFactory = std::function<std::shared_ptr<AudioPipeline>()>;
    // Signs every session of the signed-in user out; the error's text on failure.
    using SignOut = std::function<QCoro::Task<tl::expected<void, QString>>()>;

    WallClock now = systemWallClock();
    UptimeClock uptime = systemUptimeClock();  // also the help model's clock
    SleepFunction sleep = systemSleep();       // also the help model's sleep
    PipelineFactory makePipeline = &makeLivePipeline;
    // Whether this system can capture the call application's audio; without
    // it a call runs with its live stream only.
    bool canCaptureCallAudio = true;
    SignOut signOut;  // none: nobody to sign out
    std::function<bool()> applicationIsActive = &systemApplicationIsActive;
    // Asks for the user's attention until the application is activated.
    std::function<void()> requestAttention = &systemRequestAttention;

    // The microphone and call-application captures on the sound server.
    static std::shared_ptr<AudioPipeline> makeLivePipeline();
    static bool systemApplicationIsActive();
    static void systemRequestAttention();
};

}  // namespace tx
