/*
 * Converts the guidance enums to their wire names and back. Each enum has one constant table that
 * serves both directions, so the two cannot drift apart. Two templates scan these tables in order,
 * and the public functions merely choose the table. The toWire overloads differ by argument type,
 * while the reverse functions need separate names because C++ cannot overload on the return type.
 */
#include "GuidanceTypes.h"

#include <array>
#include <utility>

namespace tx {
namespace {

// A value without a row gives a null QString, so a new enumerator needs a row in its table.
template <typename E, std::size_t N>
QString wireOf(const std::array<std::pair<E, const char*>, N>& table, E value) {
    for (const auto& [e, raw] : table)
        if (e == value) return QString::fromUtf8(raw);
    return {};
}

// Unlisted text gives nullopt, not a default enumerator; the caller decides what to do with it.
template <typename E, std::size_t N>
std::optional<E> fromWireOf(const std::array<std::pair<E, const char*>, N>& table, QStringView raw) {
    for (const auto& [e, name] : table)
        if (raw == QLatin1StringView(name)) return e;
    return std::nullopt;
}

// The array size must match the number of rows. Too many rows fail to compile, but too few leave
// zeroed rows with a null name, which would match empty text.
constexpr std::array<std::pair<EngineSessionMode, const char*>, 3> kModes{{
    {EngineSessionMode::Undetermined, "undetermined"},
    {EngineSessionMode::V1, "v1"},
    {EngineSessionMode::V2, "v2"},
}};
constexpr std::array<std::pair<GuidanceLanguage, const char*>, 2> kLanguages{{
    {GuidanceLanguage::En, "en"},
    {GuidanceLanguage::De, "de"},
}};
constexpr std::array<std::pair<TranscriptSpeaker, const char*>, 2> kSpeakers{{
    {TranscriptSpeaker::Rep, "rep"},
    {TranscriptSpeaker::Customer, "customer"},
}};
constexpr std::array<std::pair<ChipKind, const char*>, 4> kChipKinds{{
    {ChipKind::Mood, "mood"},
    {ChipKind::Engagement, "engagement"},
    {ChipKind::Interest, "interest"},
    {ChipKind::Direction, "direction"},
}};
// "unknown" is a wire name of its own here; unrecognised text does not map to Unknown.
constexpr std::array<std::pair<ChipVisualState, const char*>, 10> kVisualStates{{
    {ChipVisualState::Positive, "positive"},
    {ChipVisualState::High, "high"},
    {ChipVisualState::Medium, "medium"},
    {ChipVisualState::OnTrack, "on_track"},
    {ChipVisualState::Neutral, "neutral"},
    {ChipVisualState::Low, "low"},
    {ChipVisualState::Negative, "negative"},
    {ChipVisualState::Drifting, "drifting"},
    {ChipVisualState::Hostile, "hostile"},
    {ChipVisualState::Unknown, "unknown"},
}};

}  // namespace

QString toWire(EngineSessionMode mode) { return wireOf(kModes, mode); }
std::optional<EngineSessionMode> engineSessionModeFromWire(QStringView raw) { return fromWireOf(kModes, raw); }
QString toWire(GuidanceLanguage language) { return wireOf(kLanguages, language); }
std::optional<GuidanceLanguage> guidanceLanguageFromWire(QStringView raw) { return fromWireOf(kLanguages, raw); }
QString toWire(TranscriptSpeaker speaker) { return wireOf(kSpeakers, speaker); }
std::optional<TranscriptSpeaker> transcriptSpeakerFromWire(QStringView raw) { return fromWireOf(kSpeakers, raw); }
QString toWire(ChipKind kind) { return wireOf(kChipKinds, kind); }
std::optional<ChipKind> chipKindFromWire(QStringView raw) { return fromWireOf(kChipKinds, raw); }
QString toWire(ChipVisualState state) { return wireOf(kVisualStates, state); }
std::optional<ChipVisualState> chipVisualStateFromWire(QStringView raw) { return fromWireOf(kVisualStates, raw); }

}  // namespace tx
