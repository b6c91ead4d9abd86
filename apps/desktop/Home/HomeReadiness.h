#pragma once

#include "Audio/Pulse/ProcessAudioFinder.h"
#include "Backend/SeatWireTypes.h"
#include "Core/TileState.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tx {

// The current state of the remembered call application.
struct CaptureStatus {
    enum class Kind { Ready, NotRunning, RunningNoAudio, MicOnly, NoneChosen };
    Kind kind = Kind::NoneChosen;
    std::optional<AudioProcessGroup> group;  // Ready
    QString displayName;                     // NotRunning, RunningNoAudio

    static CaptureStatus ready(AudioProcessGroup g) { return {Kind::Ready, std::move(g), {}}; }
    static CaptureStatus notRunning(QString name) { return {Kind::NotRunning, std::nullopt, std::move(name)}; }
    static CaptureStatus runningNoAudio(QString name) { return {Kind::RunningNoAudio, std::nullopt, std::move(name)}; }
    static CaptureStatus micOnly() { return {Kind::MicOnly, std::nullopt, {}}; }
    static CaptureStatus noneChosen() { return {}; }

    // A call application is to be captured (whether or not it runs).
    bool appChosen() const { return kind == Kind::Ready || kind == Kind::NotRunning || kind == Kind::RunningNoAudio; }
    bool operator==(const CaptureStatus&) const = default;
};

// Why the start button is blocked, most important reason first.
struct StartBlock {
    enum class Kind {
        AppNotRunning,
        AppNotAudioReady,
        PreFlightRequired,
        ServerUnreachable,
        MicrophonePermission,
        ScreenRecordingPermission,
        ConsentAttestationRequired,
    };
    Kind kind = Kind::PreFlightRequired;
    QString displayName;  // AppNotRunning, AppNotAudioReady
    bool operator==(const StartBlock&) const = default;
};

// The one notice above the home cards.
struct HomeBannerState {
    enum class Kind { CallAppNotRunning, CallAppSilent, LowCredits, MicrophoneOff, ScreenRecordingOff, OutOfCredits, Welcome };
    Kind kind = Kind::Welcome;
    QString displayName;   // CallAppNotRunning, CallAppSilent
    qint64 remaining = 0;  // LowCredits
    bool operator==(const HomeBannerState&) const = default;
};

// The header pill's overall status, ordered by severity.
enum class HomeAggregateStatus { Ready = 0, Attention = 1, Blocked = 2 };
std::optional<HomeAggregateStatus> homeAggregateStatusFromRaw(int raw);

// The start gates, banner and pill: pure rules over the home state.
namespace readiness {

std::optional<StartBlock> startHardGate(bool preFlightPassed, const TileState<QString>& health);
std::optional<StartBlock> startBlock(bool preFlightPassed, const TileState<QString>& health, bool micGranted, bool screenGranted,
                                     const CaptureStatus& captureStatus, bool consentAttested);
std::optional<HomeBannerState> bannerState(bool authExpired, bool preFlightPassed, bool micGranted, bool screenGranted,
                                           const CaptureStatus& captureStatus, const TileState<CreditBalanceResponse>& credits,
                                           const TileState<QList<CallHistoryItem>>& recentCalls);
HomeAggregateStatus aggregateStatus(const TileState<QString>& health, bool micGranted, bool screenGranted, bool preFlightPassed,
                                    const TileState<CreditBalanceResponse>& credits, const CaptureStatus& captureStatus);

}  // namespace readiness

// QML forms: {"kind": "<name>", "displayName": …, "remaining": …}; empty for none.
QString toWire(StartBlock::Kind kind);
QString toWire(HomeBannerState::Kind kind);
QString toWire(HomeAggregateStatus status);
QString toWire(CaptureStatus::Kind kind);
QVariantMap toVariant(const std::optional<StartBlock>& block);
QVariantMap toVariant(const std::optional<HomeBannerState>& banner);
QVariantMap toVariant(const CaptureStatus& status);

}  // namespace tx
