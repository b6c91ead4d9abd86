/*
 * Fixes the rules that decide whether a call may start, which banner Home shows and which overall
 * status the pill gives. One table feeds the same inputs to all three functions, so a row shows
 * how their answers differ in one situation. Rows start from inputs where all is in order and
 * override just what they test. Two shorter tests cover the data carried by a block or banner, the
 * raw status values and the comparison of tile states.
 */
#include "Home/HomeReadiness.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

using Tile = TileState<QString>;
using Credits = TileState<CreditBalanceResponse>;
using Calls = TileState<QList<CallHistoryItem>>;

// The table compares kinds and not amounts, so the balance matters just in the payload test, which
// passes 3.
Credits credits(CreditThresholdState state, qint64 balance = 10) {
    CreditBalanceResponse c;
    c.balance = balance;
    c.thresholdState = state;
    return Credits::loaded(c);
}
// Holds `n` default items, as the rules tested here depend on the number of calls. `calls(0)` is a
// loaded, empty history, which differs from a loading or failed one.
Calls calls(int n) { return Calls::loaded(QList<CallHistoryItem>(n)); }

// The defaults give no block, no banner and Ready. Rows use designated initializers, which must
// follow declaration order, so moving a field here can stop rows from compiling.
struct Inputs {
    bool preFlight = true;
    Tile health = Tile::loaded(QStringLiteral("1.0"));
    bool mic = true;
    bool screen = true;
    CaptureStatus capture = CaptureStatus::micOnly();
    bool consent = true;
    bool authExpired = false;
    Credits credit = credits(CreditThresholdState::Ok);
    Calls recent = calls(2);
};

// An empty `block` means the call may start and an empty `banner` that none is shown; the pill has
// a value in any case.
struct Case {
    const char* name;
    Inputs in;
    std::optional<StartBlock::Kind> block;
    std::optional<HomeBannerState::Kind> banner;
    HomeAggregateStatus pill;
};

const auto appRunningSilently = CaptureStatus::runningNoAudio(QStringLiteral("Meet"));
const auto appNotRunning = CaptureStatus::notRunning(QStringLiteral("Meet"));

// The rows put the start rules in order: pre-flight, server, microphone and screen recording, the
// call app, then consent. Screen recording counts when an app is chosen or the microphone is off
// too; with mic-only capture and a working microphone it blocks nothing.
TEST(HomeReadiness, OneDecisionPerRuleOrder) {
    using B = StartBlock::Kind;
    using N = HomeBannerState::Kind;
    using P = HomeAggregateStatus;
    // Several rows break two rules at once to show which one wins. With a failed server and the
    // microphone off, the block names the server, while the banner names the microphone and the
    // pill is Blocked.
    const std::vector<Case> cases = {
        {"all in order", {}, std::nullopt, std::nullopt, P::Ready},
        {"nothing passed, nothing granted, server failed",
         {.preFlight = false,
          .health = Tile::failed(QStringLiteral("x")),
          .mic = false,
          .screen = false,
          .credit = credits(CreditThresholdState::Low, 3)},
         B::PreFlightRequired,
         N::LowCredits,
         P::Blocked},
        {"server failed outranks the microphone",
         {.health = Tile::failed(QStringLiteral("x")), .mic = false},
         B::ServerUnreachable,
         N::MicrophoneOff,
         P::Blocked},
        {"no sound server: its block and banner, not the microphone's",
         {.mic = false, .screen = false},
         B::ScreenRecordingPermission,
         N::ScreenRecordingOff,
         P::Attention},
        {"health loading does not block", {.health = Tile::loading()}, std::nullopt, std::nullopt, P::Attention},
        {"mic only needs no screen recording", {.screen = false}, std::nullopt, std::nullopt, P::Attention},
        {"none chosen is like mic only",
         {.screen = false, .capture = CaptureStatus::noneChosen()},
         std::nullopt,
         std::nullopt,
         P::Attention},
        {"the app outranks consent",
         {.capture = appNotRunning, .consent = false},
         B::AppNotRunning,
         N::CallAppNotRunning,
         P::Attention},
        {"silent app", {.capture = appRunningSilently}, B::AppNotAudioReady, N::CallAppSilent, P::Attention},
        {"screen recording before the silent app",
         {.screen = false, .capture = appRunningSilently},
         B::ScreenRecordingPermission,
         N::ScreenRecordingOff,
         P::Attention},
        {"consent asked last", {.consent = false}, B::ConsentAttestationRequired, std::nullopt, P::Ready},
        {"expired sign-in shows no banner",
         {.mic = false, .authExpired = true},
         B::MicrophonePermission,
         std::nullopt,
         P::Attention},
        {"depleted credits", {.credit = credits(CreditThresholdState::Depleted)}, std::nullopt, N::OutOfCredits, P::Blocked},
        {"unprovisioned credits",
         {.credit = credits(CreditThresholdState::Unprovisioned)},
         std::nullopt,
         std::nullopt,
         P::Attention},
        {"no call yet", {.recent = calls(0)}, std::nullopt, N::Welcome, P::Ready},
        {"failed history is no welcome", {.recent = Calls::failed(QStringLiteral("x"))}, std::nullopt, std::nullopt, P::Ready},
        {"no pre-flight hides app banners",
         {.preFlight = false, .capture = appNotRunning, .recent = calls(0)},
         B::PreFlightRequired,
         N::Welcome,
         P::Attention},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Inputs& in = c.in;
        // Credits are not an input here, so the depleted row expects no block although its banner
        // and pill both report the problem.
        const auto block = readiness::startBlock(in.preFlight, in.health, in.mic, in.screen, in.capture, in.consent);
        EXPECT_EQ(block ? std::optional(block->kind) : std::nullopt, c.block);
        // Neither health nor consent is passed in. That is why withheld consent blocks the start
        // without a banner.
        const auto banner =
            readiness::bannerState(in.authExpired, in.preFlight, in.mic, in.screen, in.capture, in.credit, in.recent);
        EXPECT_EQ(banner ? std::optional(banner->kind) : std::nullopt, c.banner);
        // Consent, sign-in and call history don't reach the pill, so a row blocked by consent
        // alone still reads Ready.
        EXPECT_EQ(readiness::aggregateStatus(in.health, in.mic, in.screen, in.preFlight, in.credit, in.capture), c.pill);
    }
}

TEST(HomeReadiness, PayloadsCarryNamesAndBalance) {
    const auto block = readiness::startBlock(true, Tile::loading(), true, true, appNotRunning, true);
    EXPECT_EQ(block, (StartBlock{StartBlock::Kind::AppNotRunning, QStringLiteral("Meet")}));
    // Without a passed pre-flight the missing permissions give no banner, so the low balance of 3
    // comes through. A loading history is not taken for an empty one.
    const auto banner = readiness::bannerState(false, false, false, false, CaptureStatus::noneChosen(),
                                               credits(CreditThresholdState::Low, 3), Calls::loading());
    EXPECT_EQ(banner, (HomeBannerState{HomeBannerState::Kind::LowCredits, {}, 3}));
    // A server whose health is still loading does not close the gate.
    EXPECT_EQ(readiness::startHardGate(true, Tile::loading()), std::nullopt);
    EXPECT_EQ(homeAggregateStatusFromRaw(2), HomeAggregateStatus::Blocked);
    // 3 lies past the highest raw value, 2, and gives no status instead of a wrong one.
    EXPECT_EQ(homeAggregateStatusFromRaw(3), std::nullopt);
    // The order runs from better to worse.
    EXPECT_LT(HomeAggregateStatus::Ready, HomeAggregateStatus::Attention);
}

TEST(HomeReadiness, TileStatesCompareByCaseAndPayload) {
    EXPECT_EQ(Tile::failed(QStringLiteral("a")), Tile::failed(QStringLiteral("a")));
    // The same text in two different states is not equal, so the state counts as well as the
    // payload.
    EXPECT_NE(Tile::loaded(QStringLiteral("x")), Tile::failed(QStringLiteral("x")));
    EXPECT_EQ(Tile::loading(), Tile::loading());
}

}  // namespace
}  // namespace tx
