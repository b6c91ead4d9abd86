#pragma once

#include "Core/Cancellation.h"
#include "PreFlight/PreFlightState.h"

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQmlParserStatus>

#include <memory>

namespace tx {

// The capture step's work: a fresh pipeline, up to the time limit of frames,
// the microphone sample kept in the model. Starts when the view that makes
// it is complete; its destruction (the view going away) cancels it and stops
// the pipeline.
class CaptureStep : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(tx::PreFlightState* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(double limitSeconds READ limitSeconds NOTIFY stateChanged)

public:
    // Level above which a microphone frame counts as voice.
    static constexpr float kVoiceLevel = 0.01f;

    explicit CaptureStep(QObject* parent = nullptr);
    ~CaptureStep() override;

    PreFlightState* state() const { return m_state; }
    void setState(PreFlightState* state);
    double limitSeconds() const;

    void classBegin() override {}
    // Starts on the next turn of the event loop, once the view is in place.
    void componentComplete() override { QMetaObject::invokeMethod(this, &CaptureStep::startCapture, Qt::QueuedConnection); }
    void startCapture();

    // RMS of signed 16-bit little-endian samples over 32768; 0 for no sample.
    static float calculateRMS(const QByteArray& pcm);
    // The troubleshooting text for a failed start.
    static QString startFailureMessage(const AudioCaptureError& error);

signals:
    void stateChanged();

private:
    // Cancels the capture and stops its pipeline; the model left the step.
    void endCapture();
    QCoro::Task<> capture(std::shared_ptr<AudioPipeline> pipeline, CancelToken token);

    QPointer<PreFlightState> m_state;
    CancelToken m_token;
    std::shared_ptr<AudioPipeline> m_pipeline;
};

}  // namespace tx
