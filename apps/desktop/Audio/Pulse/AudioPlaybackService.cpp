/*
 * Plays a PCM buffer from memory, one stream at a time, and can also wrap such a buffer as WAV.
 * play() replaces the current Player, starts it and suspends on its queue, into which the stream's
 * state callback puts 0 or an error code. The write callback hands over bytes as the server asks
 * for them and begins a drain after the last. Destroying the Player ends both the playback and a
 * wait for its start.
 */
#include "Audio/Pulse/AudioPlaybackService.h"

#include "Audio/Pulse/PaConnection.h"
#include "Core/AsyncQueue.h"

#include <QtEndian>

#include <cmath>
#include <limits>

namespace tx {

// One playback stream with the bytes it still has to write; its callbacks
// run on the mainloop thread.
class AudioPlaybackService::Player {
public:
    Player(QByteArray pcm, pa_sample_spec spec) : m_pcm(std::move(pcm)), m_spec(spec) {}

    ~Player() {
        m_started.finish();  // a play() still waiting for the start learns it was stopped
        if (!m_stream) return;
        PaConnection::Lock lock(m_connection);
        if (m_drain) {
            if (pa_operation_get_state(m_drain) == PA_OPERATION_RUNNING) pa_operation_cancel(m_drain);
            pa_operation_unref(m_drain);
        }
        // No callback runs while the mainloop lock is held, and clearing them here keeps later
        // ones from reaching a destroyed Player.
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        // The drain callback may already have disconnected the stream.
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream))) pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
    }

    // Resolves to 0 once playing, else the server's error code.
    AsyncQueue<int> start() {
        PaConnection::Lock lock(m_connection);
        pa_context* context = m_connection.contextLocked();
        if (!context) return failed(PA_ERR_CONNECTIONREFUSED);
        m_stream = pa_stream_new(context, "Sample playback", &m_spec, nullptr);
        if (!m_stream) return failed(pa_context_errno(context));
        pa_stream_set_state_callback(m_stream, &Player::onState, this);
        pa_stream_set_write_callback(m_stream, &Player::onWritable, this);
        // This only sends the request; success or refusal arrives later in onState().
        if (pa_stream_connect_playback(m_stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
            return failed(pa_context_errno(context));
        return m_started;
    }

private:
    AsyncQueue<int> failed(int error) {
        // A code of 0 would read as a successful start, so it is replaced.
        m_started.push(error != 0 ? error : PA_ERR_UNKNOWN);
        return m_started;
    }

    // A failure during playback is pushed too, but play() takes only the first value and has
    // returned by then.
    static void onState(pa_stream* stream, void* self) {
        auto* player = static_cast<Player*>(self);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY) player->m_started.push(0);
        if (state == PA_STREAM_FAILED) player->m_started.push(pa_context_errno(pa_stream_get_context(stream)));
    }

    static void onWritable(pa_stream* stream, std::size_t writable, void* self) {
        auto* player = static_cast<Player*>(self);
        const auto remaining = static_cast<std::size_t>(player->m_pcm.size()) - player->m_written;
        // Only whole 2-byte samples are written: with 7 bytes left and 100 writable, 6 go out.
        const std::size_t bytes = std::min(writable, remaining) / 2 * 2;
        if (bytes > 0) {
            pa_stream_write(stream, player->m_pcm.constData() + player->m_written, bytes, nullptr, 0, PA_SEEK_RELATIVE);
            player->m_written += bytes;
        }
        // The + 1 accepts an odd last byte that can't be written: a 7-byte buffer is done at 6. An
        // empty buffer is drained at the first call. The m_drain test keeps a second drain from
        // starting.
        if (player->m_written + 1 >= static_cast<std::size_t>(player->m_pcm.size()) && !player->m_drain) {
            // All written: let the server play it out, then release the sink.
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            player->m_drain = pa_stream_drain(
                stream, [](pa_stream* s, int, void*) { pa_stream_disconnect(s); }, nullptr);
        }
    }

    PaConnection& m_connection = PaConnection::shared();
    QByteArray m_pcm;
    pa_sample_spec m_spec;
    pa_stream* m_stream = nullptr;
    pa_operation* m_drain = nullptr;
    std::size_t m_written = 0;
    AsyncQueue<int> m_started;
};

AudioPlaybackService::AudioPlaybackService() = default;
AudioPlaybackService::~AudioPlaybackService() = default;

QCoro::Task<tl::expected<void, SoundServerError>> AudioPlaybackService::play(QByteArray pcm16Data, double sampleRate) {
    // This comes before the rate check, so a rejected call also stops the current sample.
    m_player.reset();
    // The range is tested before the cast, which is undefined for values that don't fit. A
    // rejected rate becomes 0, which the validity check refuses; fractions are cut, so 22050.9
    // becomes 22050.
    const pa_sample_spec spec{
        PA_SAMPLE_S16LE,
        std::isfinite(sampleRate) && sampleRate >= 1 && sampleRate <= PA_RATE_MAX ? static_cast<std::uint32_t>(sampleRate) : 0,
        1};
    if (!pa_sample_spec_valid(&spec))
        co_return tl::make_unexpected(SoundServerError{PA_ERR_INVALID, QStringLiteral("Unsupported sample rate")});
    m_player = std::make_unique<Player>(std::move(pcm16Data), spec);
    // m_player alone can't show a replacement, since it would then hold the newer Player. If this
    // play is number 1 and another starts during the wait, m_plays is 2 and this one reports
    // failure without touching the new Player. stop() leaves the number alone but empties
    // m_player.
    const std::uint64_t play = ++m_plays;
    AsyncQueue<int> started = m_player->start();
    const std::optional<int> error = co_await started.next();
    // Stopped or replaced before this play learnt it started: it plays no more.
    const bool stillPlaying = m_plays == play && m_player;
    if (stillPlaying && error && *error == 0) co_return tl::expected<void, SoundServerError>{};
    if (stillPlaying) m_player.reset();
    // A play that was stopped or replaced reports PA_ERR_KILLED, even if its stream had started.
    const int code = stillPlaying ? error.value_or(PA_ERR_KILLED) : PA_ERR_KILLED;
    co_return tl::make_unexpected(SoundServerError{code, QString::fromUtf8(pa_strerror(code))});
}

QCoro::Task<> AudioPlaybackService::stop() {
    m_player.reset();
    co_return;
}

QByteArray AudioPlaybackService::wrapPCM16InWAV(const QByteArray& pcm, double sampleRate, quint16 channels) {
    const auto rate = static_cast<quint32>(
        std::isfinite(sampleRate) ? std::clamp(sampleRate, 0.0, double(std::numeric_limits<quint32>::max())) : 0.0);
    const quint16 blockAlign = static_cast<quint16>(channels * 2);
    const auto dataSize = static_cast<quint32>(pcm.size());
    QByteArray wav;
    wav.reserve(44 + pcm.size());
    // WAV fields are little-endian whatever the host's byte order.
    const auto put32 = [&wav](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        wav.append(bytes, 4);
    };
    const auto put16 = [&wav](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        wav.append(bytes, 2);
    };
    wav.append("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 1000 data bytes give 1036.
    put32(dataSize + 36);
    wav.append("WAVE", 4);
    wav.append("fmt ", 4);
    put32(16);
    put16(1);
    put16(channels);
    put32(rate);
    // Bytes per second: 16000 Hz mono has a block of 2 bytes and gives 32000.
    put32(rate * blockAlign);
    put16(blockAlign);
    put16(16);
    wav.append("data", 4);
    put32(dataSize);
    wav.append(pcm);
    return wav;
}

}  // namespace tx
