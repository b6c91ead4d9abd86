#include "CaptureStep.h"

#include "Core/SerialExecutor.h"

#include <QtEndian>

#include <cmath>

namespace tx {

namespace {

// Stops a pipeline in its own task; the last owner lets it go after stop().
void stopDetached(std::shared_ptr<AudioPipeline> pipeline) {
    if (!pipeline) return;
    startDetached([](std::shared_ptr<AudioPipeline> owned) -> QCoro::Task<> {
        auto stopping = owned->stop();
        co_await stopping;
    }(std::move(pipeline)));
}

}  // namespace

CaptureStep::CaptureStep(QObject* parent) : QObject(parent) {}

CaptureStep::~CaptureStep() { endCapture(); }

void CaptureStep::endCapture() {
    m_token.cancel();
    stopDetached(std::move(m_pipeline));
}

void CaptureStep::setState(PreFlightState* state) {
    m_state = state;
    emit stateChanged();
}

double CaptureStep::limitSeconds() const { return m_state ? durationToSeconds(m_state->seams().captureLimit) : 30.0; }

float CaptureStep::calculateRMS(const QByteArray& pcm) {
    const qsizetype samples = pcm.size() / 2;
    if (samples < 1) return 0;
    double sum = 0;
    const auto* bytes = reinterpret_cast<const uchar*>(pcm.constData());
    for (qsizetype i = 0; i < samples; ++i) {
        const double sample = qFromLittleEndian<qint16>(bytes + 2 * i);
        sum += sample * sample;
    }
    return float(std::sqrt(sum / double(samples)) / 32768.0);
}

QString CaptureStep::startFailureMessage(const AudioCaptureError& error) {
    if (std::holds_alternative<MicPermissionDeniedError>(error))
        return QStringLiteral("Microphone access denied. Grant access in your sound settings.");
    if (const auto* system = std::get_if<SystemAudioCaptureError>(&error)) {
        switch (system->kind) {
            case SystemAudioCaptureError::Kind::ProcessNotFound:
                return QStringLiteral("The selected app is no longer running. Go back and pick another.");
            case SystemAudioCaptureError::Kind::TapCreationFailed:
                return QStringLiteral("Call audio needs your sound server. Start it or check your sound settings, then retry.");
            default: return QStringLiteral("System audio capture failed. Restart the app and try again.");
        }
    }
    return QStringLiteral("Audio capture failed: ") + describe(error);
}

void CaptureStep::startCapture() {
    // A view being replaced may outlive its step for a moment: it starts nothing.
    if (!m_state || m_state->stepKind() != PreFlightState::StepKind::Capturing) return;
    connect(m_state, &PreFlightState::currentStepChanged, this, [this] {
        if (!m_state || m_state->stepKind() != PreFlightState::StepKind::Capturing) endCapture();
    });
    m_state->setCapturedRepPCM({});
    m_state->setCaptureElapsed(0);
    m_state->setRepLevelRMS(0);
    m_state->setCustomerLevelRMS(0);
    m_pipeline = m_state->seams().makePipeline();
    startDetached(capture(m_pipeline, m_token));
}

QCoro::Task<> CaptureStep::capture(std::shared_ptr<AudioPipeline> pipeline, CancelToken token) {
    QPointer<PreFlightState> state = m_state;
    const PreFlightSeams& seams = state->seams();
    const UptimeClock uptime = seams.uptime;
    const double limit = durationToSeconds(seams.captureLimit);

    auto starting = pipeline->start(state->selectedProcessPIDs());
    auto started = co_await starting;
    if (!started) {
        stopDetached(pipeline);
        if (token.isCancelled() || !state) co_return;
        state->setCurrentStep(
            PreFlightState::Step::troubleshooting(PreFlightState::kAudioCapture, startFailureMessage(started.error())));
        co_return;
    }
    TaggedAudioFrameStream frames = std::move(*started);
    const auto startedAt = uptime();
    bool voice = false;
    bool customer = false;
    for (;;) {
        const std::optional<TaggedAudioFrame> frame = co_await frames.next();
        if (!frame) break;
        if (token.isCancelled() || !state) break;
        const double elapsed = durationToSeconds(uptime() - startedAt);
        const float level = calculateRMS(frame->payload);
        if (frame->channel == AudioChannel::Rep) {
            state->appendCapturedRepPCM(frame->payload);
            state->updateCaptureProgress(elapsed, level, state->customerLevelRMS());
            voice = voice || level > kVoiceLevel;
        } else {
            state->updateCaptureProgress(elapsed, state->repLevelRMS(), level);
            customer = customer || level > kVoiceLevel;
        }
        if (elapsed >= limit) {
            auto stopping = pipeline->stop();
            co_await stopping;
            stopDetached(pipeline);
            if (state) state->completeCaptureStep(voice, customer);
            co_return;
        }
    }
    stopDetached(pipeline);
    if (token.isCancelled() || !state) co_return;
    state->completeCaptureStep(voice, customer);
}

}  // namespace tx
