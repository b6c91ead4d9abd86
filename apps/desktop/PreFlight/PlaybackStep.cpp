/*
 * Plays the captured sample back and passes the user's answer to the shared PreFlightState.
 * componentComplete fetches the service and builds the waveform; toggle starts or stops the sound,
 * and endAfter clears the playing flag when the sample's length has passed, because the flag
 * follows a timer and not a signal from the service. The coroutines guard the step or model with a
 * QPointer and hold their own reference to the service, since the step can be destroyed while they
 * are suspended.
 */
#include "PlaybackStep.h"

#include "Core/SerialExecutor.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace tx {

namespace {

// Takes the shared_ptr by value so the coroutine frame keeps the service alive until stop has
// finished, even after the step's destructor started it.
QCoro::Task<> stopService(std::shared_ptr<AudioPlaybackProviding> service) {
    auto stopping = service->stop();
    co_await stopping;
}

}  // namespace

PlaybackStep::PlaybackStep(QObject* parent) : QObject(parent) {}

PlaybackStep::~PlaybackStep() {
    m_endTask.cancel();
    stopInBackground();
}

void PlaybackStep::setState(PreFlightState* state) {
    m_state = state;
    emit stateChanged();
}

// The state has to be assigned by now: without it there is no service, toggle does nothing, and a
// later setState does not repeat this work.
void PlaybackStep::componentComplete() {
    if (!m_state) return;
    m_service = m_state->seams().makePlayback();
    m_waveformHeights = waveformBuckets(m_state->capturedRepPCM(), kBarCount);
    emit waveformHeightsChanged();
}

QString PlaybackStep::durationText() const { return durationText(m_state ? m_state->capturedRepBytes() : 0); }

// Two bytes make one sample, so 32000 bytes are 16000 samples, or 1 second. An odd last byte is
// dropped by the integer division.
double PlaybackStep::sampleDuration(qsizetype pcmByteCount) { return double(pcmByteCount / 2) / kSampleRate; }

QString PlaybackStep::durationText(qsizetype pcmByteCount) {
    const auto seconds = qint64(std::lround(sampleDuration(pcmByteCount)));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QList<double> PlaybackStep::waveformBuckets(const QByteArray& pcm, int barCount) {
    if (barCount <= 0) return {};
    const qsizetype samples = pcm.size() / 2;
    const QList<double> flat(barCount, 0.15);
    // With fewer samples than bars, perBar would be 0 and each bar would cover nothing.
    if (samples == 0 || samples < barCount) return flat;
    // The remainder is left out: 100 samples over 14 bars give 7 per bar, and the last 2 are not
    // drawn.
    const qsizetype perBar = samples / barCount;
    const auto* bytes = reinterpret_cast<const uchar*>(pcm.constData());
    QList<double> bars(barCount);
    double peak = 0;
    for (int bar = 0; bar < barCount; ++bar) {
        const qsizetype begin = bar * perBar;
        const qsizetype end = std::min((bar + 1) * perBar, samples);
        double sum = 0;
        for (qsizetype i = begin; i < end; ++i) {
            const double sample = qFromLittleEndian<qint16>(bytes + 2 * i);
            sum += sample * sample;
        }
        bars[bar] = std::sqrt(sum / double(std::max<qsizetype>(end - begin, 1))) / 32768.0;
        peak = std::max(peak, bars[bar]);
    }
    if (!(peak > 0)) return flat;
    // Bars are scaled to the loudest one, so a quiet recording still fills the height. With a peak
    // of 0.2, a bar of 0.02 becomes 0.1 and is raised to the floor of 0.15.
    for (double& bar : bars) bar = std::max(bar / peak, 0.15);
    return bars;
}

int PlaybackStep::playedBarCount(double secondsPlayed, double duration, int totalBars) {
    if (!(duration > 0)) return 0;
    // 3 of 10 seconds with 14 bars is 4.2, so 4 bars count as played. The clamp holds the result
    // at totalBars when the end timer fires late.
    const double played = std::clamp(totalBars * (secondsPlayed / duration), 0.0, double(totalBars));
    return int(played);
}

int PlaybackStep::playedBarCount(int totalBars) const {
    if (!m_isPlaying || !m_playbackStartedAt || !m_state) return 0;
    const double seconds = durationToSeconds(m_state->seams().uptime() - *m_playbackStartedAt);
    return playedBarCount(seconds, sampleDuration(m_state->capturedRepBytes()), totalBars);
}

void PlaybackStep::setPlaying(bool playing) {
    m_isPlaying = playing;
    if (!playing) m_playbackStartedAt.reset();
    emit isPlayingChanged();
}

void PlaybackStep::togglePlayback() { startDetached(toggle()); }

QCoro::Task<> PlaybackStep::toggle() {
    if (!m_state || !m_service) co_return;
    QPointer<PlaybackStep> self(this);
    auto service = m_service;
    if (m_isPlaying) {
        m_endTask.cancel();
        auto stopping = service->stop();
        co_await stopping;
        if (self) self->setPlaying(false);
        co_return;
    }
    auto playing = service->play(m_state->capturedRepPCM(), kSampleRate);
    auto played = co_await playing;
    if (!self || !self->m_state) co_return;
    if (!played) {
        self->m_playbackError = QStringLiteral("Playback failed: ") + describe(AudioCaptureError(played.error()));
        emit self->playbackErrorChanged();
        co_return;
    }
    // Set before setPlaying(true), whose signal can make a listener ask for playedBarCount at
    // once.
    self->m_playbackStartedAt = self->m_state->seams().uptime();
    self->setPlaying(true);
    self->m_endTask.cancel();
    // A cancelled token cannot serve the next timer, so each playback gets a new one; an older
    // endAfter keeps its own copy and still sees it cancelled.
    self->m_endTask = CancelToken();
    startDetached(self->endAfter(secondsToDuration(sampleDuration(self->m_state->capturedRepBytes())), self->m_endTask));
}

QCoro::Task<> PlaybackStep::endAfter(std::chrono::nanoseconds duration, CancelToken token) {
    QPointer<PlaybackStep> self(this);
    auto sleeping = cancellableSleep(duration, token);
    co_await sleeping;
    if (!self || token.isCancelled()) co_return;
    self->setPlaying(false);
}

void PlaybackStep::stopInBackground() {
    if (m_service) startDetached(stopService(m_service));
}

void PlaybackStep::answer(bool heardClearly) {
    QPointer<PreFlightState> state = m_state;
    auto service = m_service;
    m_endTask.cancel();
    // The lambda captures nothing and takes parameters instead: parameters are copied into the
    // coroutine frame, while captures would die with the temporary lambda at the first suspension.
    startDetached([](std::shared_ptr<AudioPlaybackProviding> owned, QPointer<PreFlightState> model, bool heard) -> QCoro::Task<> {
        if (owned) {
            auto stopping = owned->stop();
            co_await stopping;
        }
        if (model) model->confirmPlayback(heard);
    }(service, state, heardClearly));
}

void PlaybackStep::recordAgain() {
    if (!m_state) return;
    m_state->setCaptureComplete(false);
    m_state->setCaptureElapsed(0);
    m_state->setCapturedRepPCM({});
    m_state->goToStep(PreFlightState::StepKind::Capturing);
}

}  // namespace tx
