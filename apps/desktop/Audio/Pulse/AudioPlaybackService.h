#pragma once

#include "Audio/CaptureErrors.h"

#include <QByteArray>
#include <QCoroTask>
#include <tl/expected.hpp>

#include <memory>

namespace tx {

// In-memory playback of a captured sample. Every operation resumes on the
// caller's thread.
class AudioPlaybackProviding {
public:
    virtual ~AudioPlaybackProviding() = default;
    // Signed 16-bit little-endian mono PCM at `sampleRate` Hz. Resolves once
    // playback has started; does not wait for the end. Fails when stop() or
    // another play() comes first.
    virtual QCoro::Task<tl::expected<void, SoundServerError>> play(QByteArray pcm16Data, double sampleRate) = 0;
    virtual QCoro::Task<> stop() = 0;
};

// Plays on the sound server's default sink. Used from the GUI thread; a new
// play() stops the sample that is playing.
class AudioPlaybackService final : public AudioPlaybackProviding {
public:
    AudioPlaybackService();
    ~AudioPlaybackService() override;

    QCoro::Task<tl::expected<void, SoundServerError>> play(QByteArray pcm16Data, double sampleRate) override;
    QCoro::Task<> stop() override;

    // A 44-byte RIFF/WAVE header (linear PCM, 16 bits) followed by the bytes.
    static QByteArray wrapPCM16InWAV(const QByteArray& pcm, double sampleRate, quint16 channels);

private:
    class Player;
    std::unique_ptr<Player> m_player;
    std::uint64_t m_plays = 0;  // tells a play() whether the player is still its own
};

}  // namespace tx
