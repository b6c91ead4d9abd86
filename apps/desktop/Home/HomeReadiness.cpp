/*
 * Turns the home state (server health, permissions, capture choice, credits, recent calls) into a
 * start block, one banner and an overall status, and those into the strings and maps handed to
 * QML. The block and banner rules keep no state and decide by order: the first check that matches
 * returns, so moving a check changes which reason the user sees. aggregateStatus instead takes the
 * worst of its parts. The toWire and toVariant overloads translate the results.
 */
#include "HomeReadiness.h"

#include <algorithm>

namespace tx {

std::optional<HomeAggregateStatus> homeAggregateStatusFromRaw(int raw) {
    // Guards the cast: 0 to 2 are the enumerators of HomeAggregateStatus, so -1 or 3 gives nullopt
    // instead of a value the switches don't handle. A further enumerator needs this range widened.
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<HomeAggregateStatus>(raw);
}

namespace readiness {

// The part of the gate that knows nothing of permissions, capture or consent. Only a failed health
// check blocks; one still loading passes.
std::optional<StartBlock> startHardGate(bool preFlightPassed, const TileState<QString>& health) {
    if (!preFlightPassed) return StartBlock{StartBlock::Kind::PreFlightRequired, {}};
    if (health.isFailed()) return StartBlock{StartBlock::Kind::ServerUnreachable, {}};
    return std::nullopt;
}

std::optional<StartBlock> startBlock(bool preFlightPassed, const TileState<QString>& health, bool micGranted, bool screenGranted,
                                     const CaptureStatus& captureStatus, bool consentAttested) {
    // Pre-flight and server problems win over all the checks below: with pre-flight passed, a
    // failed health check and the microphone off, the result is ServerUnreachable.
    if (auto gate = startHardGate(preFlightPassed, health)) return gate;
    // Both read the sound server: neither answering means it is not running,
    // which no microphone setting mends.
    if (!micGranted)
        return StartBlock{screenGranted ? StartBlock::Kind::MicrophonePermission : StartBlock::Kind::ScreenRecordingPermission,
                          {}};
    // Reached only with the microphone granted. MicOnly and NoneChosen pass without screen access,
    // because appChosen() is false for them.
    if (captureStatus.appChosen() && !screenGranted) return StartBlock{StartBlock::Kind::ScreenRecordingPermission, {}};
    if (captureStatus.kind == CaptureStatus::Kind::NotRunning)
        return StartBlock{StartBlock::Kind::AppNotRunning, captureStatus.displayName};
    if (captureStatus.kind == CaptureStatus::Kind::RunningNoAudio)
        return StartBlock{StartBlock::Kind::AppNotAudioReady, captureStatus.displayName};
    // Consent comes last, so it is given as the reason only when no other block applies.
    if (!consentAttested) return StartBlock{StartBlock::Kind::ConsentAttestationRequired, {}};
    return std::nullopt;
}

std::optional<HomeBannerState> bannerState(bool authExpired, bool preFlightPassed, bool micGranted, bool screenGranted,
                                           const CaptureStatus& captureStatus, const TileState<CreditBalanceResponse>& credits,
                                           const TileState<QList<CallHistoryItem>>& recentCalls) {
    using K = HomeBannerState::Kind;
    // An expired sign-in suppresses the banner altogether, including the credit notices.
    if (authExpired) return std::nullopt;
    // Until pre-flight passes, notices about permissions and the call application are held back,
    // while the credit and welcome notices below can still show.
    if (preFlightPassed) {
        // Both read the sound server: neither answering means it is not running.
        if (!micGranted) return HomeBannerState{screenGranted ? K::MicrophoneOff : K::ScreenRecordingOff, {}, 0};
        if (captureStatus.appChosen() && !screenGranted) return HomeBannerState{K::ScreenRecordingOff, {}, 0};
        if (captureStatus.kind == CaptureStatus::Kind::RunningNoAudio)
            return HomeBannerState{K::CallAppSilent, captureStatus.displayName, 0};
        if (captureStatus.kind == CaptureStatus::Kind::NotRunning)
            return HomeBannerState{K::CallAppNotRunning, captureStatus.displayName, 0};
    }
    // Credits that are loading or failed say nothing about the balance, so they fall through to
    // the welcome check, as do Ok and Unprovisioned.
    if (credits.isLoaded()) {
        const CreditBalanceResponse& balance = *credits.value();
        if (balance.thresholdState == CreditThresholdState::Low) return HomeBannerState{K::LowCredits, {}, balance.balance};
        if (balance.thresholdState == CreditThresholdState::Depleted) return HomeBannerState{K::OutOfCredits, {}, 0};
    }
    // Needs a loaded, empty list; one still loading must not greet a user who already has calls.
    if (recentCalls.isLoaded() && recentCalls.value()->isEmpty()) return HomeBannerState{K::Welcome, {}, 0};
    return std::nullopt;
}

HomeAggregateStatus aggregateStatus(const TileState<QString>& health, bool micGranted, bool screenGranted, bool preFlightPassed,
                                    const TileState<CreditBalanceResponse>& credits, const CaptureStatus& captureStatus) {
    using S = HomeAggregateStatus;
    // A health check that is neither loaded nor failed counts as Attention, so the pill isn't
    // Ready before the server has answered.
    const S server = health.isLoaded() ? S::Ready : health.isFailed() ? S::Blocked : S::Attention;
    const S permissions = micGranted && screenGranted ? S::Ready : S::Attention;
    const S preFlight = preFlightPassed ? S::Ready : S::Attention;
    // Keeps this value while the balance is loading or has failed to load.
    S credit = S::Attention;
    if (credits.isLoaded()) {
        switch (credits.value()->thresholdState) {
            case CreditThresholdState::Ok: credit = S::Ready; break;
            case CreditThresholdState::Depleted: credit = S::Blocked; break;
            case CreditThresholdState::Low:
            case CreditThresholdState::Unprovisioned: credit = S::Attention; break;
        }
    }
    const bool appMissing =
        captureStatus.kind == CaptureStatus::Kind::NotRunning || captureStatus.kind == CaptureStatus::Kind::RunningNoAudio;
    // MicOnly and NoneChosen count as Ready, as neither waits for an application.
    const S app = appMissing ? S::Attention : S::Ready;
    // Relies on the enumerators rising with severity. A loaded server (0), a missing permission
    // (1) and depleted credits (2) give 2, Blocked. Reordering the enum would change the outcome.
    return std::max({server, permissions, preFlight, credit, app});
}

}  // namespace readiness

// toVariant passes these names to QML, so renaming one affects whatever compares it there. The
// switch has no default, which lets a compiler warn about an unhandled kind; the empty string is
// left for values outside the enum.
QString toWire(StartBlock::Kind kind) {
    switch (kind) {
        case StartBlock::Kind::AppNotRunning: return QStringLiteral("appNotRunning");
        case StartBlock::Kind::AppNotAudioReady: return QStringLiteral("appNotAudioReady");
        case StartBlock::Kind::PreFlightRequired: return QStringLiteral("preFlightRequired");
        case StartBlock::Kind::ServerUnreachable: return QStringLiteral("serverUnreachable");
        case StartBlock::Kind::MicrophonePermission: return QStringLiteral("microphonePermission");
        case StartBlock::Kind::ScreenRecordingPermission: return QStringLiteral("screenRecordingPermission");
        case StartBlock::Kind::ConsentAttestationRequired: return QStringLiteral("consentAttestationRequired");
    }
    return {};
}

QString toWire(HomeBannerState::Kind kind) {
    switch (kind) {
        case HomeBannerState::Kind::CallAppNotRunning: return QStringLiteral("callAppNotRunning");
        case HomeBannerState::Kind::CallAppSilent: return QStringLiteral("callAppSilent");
        case HomeBannerState::Kind::LowCredits: return QStringLiteral("lowCredits");
        case HomeBannerState::Kind::MicrophoneOff: return QStringLiteral("microphoneOff");
        case HomeBannerState::Kind::ScreenRecordingOff: return QStringLiteral("screenRecordingOff");
        case HomeBannerState::Kind::OutOfCredits: return QStringLiteral("outOfCredits");
        case HomeBannerState::Kind::Welcome: return QStringLiteral("welcome");
    }
    return {};
}

QString toWire(HomeAggregateStatus status) {
    switch (status) {
        case HomeAggregateStatus::Ready: return QStringLiteral("ready");
        case HomeAggregateStatus::Attention: return QStringLiteral("attention");
        case HomeAggregateStatus::Blocked: return QStringLiteral("blocked");
    }
    return {};
}

QString toWire(CaptureStatus::Kind kind) {
    switch (kind) {
        case CaptureStatus::Kind::Ready: return QStringLiteral("ready");
        case CaptureStatus::Kind::NotRunning: return QStringLiteral("notRunning");
        case CaptureStatus::Kind::RunningNoAudio: return QStringLiteral("runningNoAudio");
        case CaptureStatus::Kind::MicOnly: return QStringLiteral("micOnly");
        case CaptureStatus::Kind::NoneChosen: return QStringLiteral("noneChosen");
    }
    return {};
}

QVariantMap toVariant(const std::optional<StartBlock>& block) {
    if (!block) return {};
    return {{QStringLiteral("kind"), toWire(block->kind)}, {QStringLiteral("displayName"), block->displayName}};
}

QVariantMap toVariant(const std::optional<HomeBannerState>& banner) {
    if (!banner) return {};
    return {{QStringLiteral("kind"), toWire(banner->kind)},
            {QStringLiteral("displayName"), banner->displayName},
            {QStringLiteral("remaining"), banner->remaining}};
}

QVariantMap toVariant(const CaptureStatus& status) {
    QVariantMap map{{QStringLiteral("kind"), toWire(status.kind)}, {QStringLiteral("displayName"), status.displayName}};
    // ready() sets the group and leaves displayName empty, so the name comes from the group and
    // insert replaces the entry made above. Without a group the bundleIdentifier key is absent;
    // with a group that has no identifier it is an empty string.
    if (status.group) {
        map.insert(QStringLiteral("displayName"), status.group->name);
        map.insert(QStringLiteral("bundleIdentifier"), status.group->bundleIdentifier.value_or(QString()));
    }
    return map;
}

}  // namespace tx
