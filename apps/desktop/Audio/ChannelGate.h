#pragma once

#include "Audio/AudioFrame.h"

#include <array>

namespace tx {

// Silences the representative's microphone while the customer speaks:
// hysteresis on the mean level of the last six customer frames (300 ms).
class ChannelGate {
public:
    explicit ChannelGate(bool passthrough = false) : m_passthrough(passthrough) {}

    void feedCustomerFrame(const AudioFrame& frame);
    // The frame itself, or a copy carrying silenceData() while suppressing.
    AudioFrame processRepFrame(const AudioFrame& frame) const;
    bool isSuppressing() const { return m_gateActive && !m_passthrough; }
    bool isActive() const { return m_gateActive; }
    bool passthrough() const { return m_passthrough; }
    // Back to the initial state; passthrough stays.
    void reset() { *this = ChannelGate(m_passthrough); }

    // One 50 ms frame of zeros (1600 bytes).
    static const QByteArray& silenceData();
    // RMS of s16le samples scaled by 32767; 0 without a whole sample.
    static float rms(const QByteArray& pcm);

    static constexpr float kActivateAt = 0.02f;
    static constexpr float kReleaseBelow = 0.01f;

private:
    void updateGateState();

    static constexpr int kWindowSize = 6;
    bool m_passthrough;
    std::array<float, kWindowSize> m_rmsWindow{};
    int m_windowIndex = 0;
    int m_windowCount = 0;
    bool m_gateActive = false;
};

}  // namespace tx
