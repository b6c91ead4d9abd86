/*
 * Converts the two audio channels to their text and JSON forms and back, the JSON functions being
 * built on the text ones.
 */
#include "AudioFrame.h"

namespace tx {

QString rawValue(AudioChannel channel) {
    switch (channel) {
        case AudioChannel::Rep: return QStringLiteral("rep");
        case AudioChannel::Customer: return QStringLiteral("customer");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<AudioChannel> audioChannelFromRawValue(const QString& raw) {
    if (raw == QLatin1String("rep")) return AudioChannel::Rep;
    if (raw == QLatin1String("customer")) return AudioChannel::Customer;
    return std::nullopt;
}

QJsonValue toJson(AudioChannel channel) { return rawValue(channel); }

std::optional<AudioChannel> audioChannelFromJson(const QJsonValue& value) {
    // Numbers, null and other non-string values give no channel.
    if (!value.isString()) return std::nullopt;
    return audioChannelFromRawValue(value.toString());
}

}  // namespace tx
