#pragma once

#include <QtQml/qqmlregistration.h>
#include <QHashFunctions>
#include <QObject>
#include <QString>

#include <optional>

// The small value types the guidance models and the live window share.
namespace tx::Coaching {
Q_NAMESPACE
QML_NAMED_ELEMENT(Coaching)
// Several enumerations share value names (V1, Active): QML reads them scoped,
// as Coaching.EngineSessionMode.V1.
Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")

// The guidance engine generation a call is shown in.
enum class EngineSessionMode { Undetermined, V1, V2 };
Q_ENUM_NS(EngineSessionMode)

// The engine generation an inbound event belongs to.
enum class EngineEventFamily { V1, V2, Shared };
Q_ENUM_NS(EngineEventFamily)

// Language of the guidance copy, in table order.
enum class GuidanceLanguage { En, De };
Q_ENUM_NS(GuidanceLanguage)

enum class TranscriptSpeaker { Rep, Customer };
Q_ENUM_NS(TranscriptSpeaker)

// The four metric scales, in display order.
enum class ChipKind { Mood, Engagement, Interest, Direction };
Q_ENUM_NS(ChipKind)

// The look of a chip, derived from its label.
enum class ChipVisualState { Positive, High, Medium, OnTrack, Neutral, Low, Negative, Drifting, Hostile, Unknown };
Q_ENUM_NS(ChipVisualState)

// Where the call stands relative to a script phase.
enum class PhaseState { Muted, Active, Done };
Q_ENUM_NS(PhaseState)

// The kind of the objection-or-signal card and of a candidate chip.
enum class CardKind { Objection, Signal };
Q_ENUM_NS(CardKind)

enum class SignalChipState { Active, Demoted };
Q_ENUM_NS(SignalChipState)

}  // namespace tx::Coaching

namespace tx {

using Coaching::CardKind;
using Coaching::ChipKind;
using Coaching::ChipVisualState;
using Coaching::EngineEventFamily;
using Coaching::EngineSessionMode;
using Coaching::GuidanceLanguage;
using Coaching::TranscriptSpeaker;

// Whether an event of `family` may be shown under `mode`.
constexpr bool renders(EngineSessionMode mode, EngineEventFamily family) {
    switch (mode) {
        case EngineSessionMode::Undetermined: return true;
        case EngineSessionMode::V1: return family != EngineEventFamily::V2;
        case EngineSessionMode::V2: return family != EngineEventFamily::V1;
    }
    return false;
}

// Wire names; the `fromWire` matches are exact and case-sensitive.
QString toWire(EngineSessionMode mode);
std::optional<EngineSessionMode> engineSessionModeFromWire(QStringView raw);
QString toWire(GuidanceLanguage language);
std::optional<GuidanceLanguage> guidanceLanguageFromWire(QStringView raw);
QString toWire(TranscriptSpeaker speaker);
std::optional<TranscriptSpeaker> transcriptSpeakerFromWire(QStringView raw);
QString toWire(ChipKind kind);
std::optional<ChipKind> chipKindFromWire(QStringView raw);
QString toWire(ChipVisualState state);
std::optional<ChipVisualState> chipVisualStateFromWire(QStringView raw);

inline constexpr ChipKind kAllChipKinds[] = {ChipKind::Mood, ChipKind::Engagement, ChipKind::Interest, ChipKind::Direction};

inline size_t qHash(ChipKind kind, size_t seed = 0) noexcept { return ::qHash(static_cast<int>(kind), seed); }
inline size_t qHash(GuidanceLanguage language, size_t seed = 0) noexcept { return ::qHash(static_cast<int>(language), seed); }

}  // namespace tx
