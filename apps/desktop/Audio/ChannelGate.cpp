/*
 * Decides from the loudness of the customer's frames whether microphone frames pass or are
 * replaced by silence. Each customer frame updates the window and then the gate; microphone frames
 * only read the result.
 */
#include "ChannelGate.h"

#include <QtEndian>

#include <cmath>

namespace tx {

const QByteArray& ChannelGate::silenceData() {
    static const QByteArray silence(kFrameBytes, '\0');
    return silence;
}

float ChannelGate::rms(const QByteArray& pcm) {
    const qsizetype count = pcm.size() / 2;
    if (count == 0) return 0;
    const auto* bytes = reinterpret_cast<const uchar*>(pcm.constData());
    float sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const float sample = static_cast<float>(qFromLittleEndian<qint16>(bytes + 2 * i)) / 32767.0f;
        sum += sample * sample;
    }
    return std::sqrt(sum / static_cast<float>(count));
}

void ChannelGate::feedCustomerFrame(const AudioFrame& frame) {
    // The window is a ring: the seventh frame overwrites the first.
    m_rmsWindow[m_windowIndex] = rms(frame.pcm);
    m_windowIndex = (m_windowIndex + 1) % kWindowSize;
    if (m_windowCount < kWindowSize) ++m_windowCount;
    updateGateState();
}

void ChannelGate::updateGateState() {
    if (m_windowCount == 0) {
        m_gateActive = false;
        return;
    }
    float sum = 0;
    for (int i = 0; i < m_windowCount; ++i) sum += m_rmsWindow[i];
    const float mean = sum / static_cast<float>(m_windowCount);
    // A mean of 0.025 closes the microphone; at 0.015 the gate keeps its state either way, which
    // avoids flicker, and at 0.009 it opens again.
    if (!m_gateActive && mean >= kActivateAt)
        m_gateActive = true;
    else if (m_gateActive && mean < kReleaseBelow)
        m_gateActive = false;
}

AudioFrame ChannelGate::processRepFrame(const AudioFrame& frame) const {
    if (!isSuppressing()) return frame;
    // Channel and capture time are kept, so the stream has no gap.
    return AudioFrame{frame.channel, silenceData(), frame.capturedAt};
}

}  // namespace tx
