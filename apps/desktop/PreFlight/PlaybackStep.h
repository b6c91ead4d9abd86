#pragma once

#include "Core/Cancellation.h"
#include "PreFlight/PreFlightState.h"

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQmlParserStatus>

#include <memory>
#include <optional>

namespace tx {

// The playback step's work: plays the recorded sample, tracks how far it
// got, and hands the answer to the model once the sound has stopped. The
// sound stops when the view that makes it goes away.
class PlaybackStep : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(tx::PreFlightState* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(QString playbackError READ playbackError NOTIFY playbackErrorChanged)
    Q_PROPERTY(QList<double> waveformHeights READ waveformHeights NOTIFY waveformHeightsChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY waveformHeightsChanged)

public:
    static constexpr int kBarCount = 14;
    static constexpr double kSampleRate = 16000;

    explicit PlaybackStep(QObject* parent = nullptr);
    ~PlaybackStep() override;

    PreFlightState* state() const { return m_state; }
    void setState(PreFlightState* state);
    bool isPlaying() const { return m_isPlaying; }
    QString playbackError() const { return m_playbackError; }
    QList<double> waveformHeights() const { return m_waveformHeights; }
    QString durationText() const;

    void classBegin() override {}
    void componentComplete() override;

    Q_INVOKABLE void togglePlayback();
    // "Yes, sounds good" / "No, there's an issue": the sound stops first.
    Q_INVOKABLE void answer(bool heardClearly);
    // Back: a new recording.
    Q_INVOKABLE void recordAgain();
    // Bars drawn as played at this moment.
    Q_INVOKABLE int playedBarCount(int totalBars) const;

    static QList<double> waveformBuckets(const QByteArray& pcm, int barCount);
    static QString durationText(qsizetype pcmByteCount);
    static double sampleDuration(qsizetype pcmByteCount);
    static int playedBarCount(double secondsPlayed, double duration, int totalBars);

signals:
    void stateChanged();
    void isPlayingChanged();
    void playbackErrorChanged();
    void waveformHeightsChanged();

private:
    QCoro::Task<> toggle();
    QCoro::Task<> endAfter(std::chrono::nanoseconds duration, CancelToken token);
    void setPlaying(bool playing);
    void stopInBackground();

    QPointer<PreFlightState> m_state;
    std::shared_ptr<AudioPlaybackProviding> m_service;
    bool m_isPlaying = false;
    QString m_playbackError;
    std::optional<std::chrono::nanoseconds> m_playbackStartedAt;  // uptime
    CancelToken m_endTask;
    QList<double> m_waveformHeights;
};

}  // namespace tx
