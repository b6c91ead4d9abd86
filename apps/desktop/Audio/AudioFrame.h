#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHashFunctions>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>

namespace tx {

// The two sides of a call.
enum class AudioChannel { Rep, Customer };

QString rawValue(AudioChannel channel);
// Only the exact lower-case raw values give a channel.
std::optional<AudioChannel> audioChannelFromRawValue(const QString& raw);

// JSON form: the bare raw-value string.
QJsonValue toJson(AudioChannel channel);
std::optional<AudioChannel> audioChannelFromJson(const QJsonValue& value);

inline size_t qHash(AudioChannel channel, size_t seed = 0) noexcept { return ::qHash(static_cast<int>(channel), seed); }

// Bytes of one 50 ms frame of 16 kHz mono signed 16-bit little-endian PCM.
inline constexpr int kFrameBytes = 1600;
inline constexpr int kFrameSamples = kFrameBytes / 2;
inline constexpr int kFrameSampleRate = 16000;
inline constexpr int kFrameMilliseconds = 50;

// One frame as a capture produces it.
struct AudioFrame {
    AudioChannel channel = AudioChannel::Rep;
    QByteArray pcm;
    QDateTime capturedAt;

    bool operator==(const AudioFrame&) const = default;
};

// One frame as the pipeline hands it on: sequence counts per channel from 1.
struct TaggedAudioFrame {
    AudioChannel channel = AudioChannel::Rep;
    std::uint64_t sequence = 0;
    QDateTime timestamp;
    QByteArray payload;

    bool operator==(const TaggedAudioFrame&) const = default;
};

}  // namespace tx
