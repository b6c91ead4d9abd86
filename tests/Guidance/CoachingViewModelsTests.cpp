#include "Guidance/CoachingViewModels.h"

#include "GuidanceTestSupport.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include <memory>

using namespace tx;
using tx::test::ManualClock;

namespace {

class HubTest : public ::testing::Test {
protected:
    ManualClock clock;
    std::unique_ptr<CoachingViewModels> hub = std::make_unique<CoachingViewModels>(
        CoachingModels{
            .chips = nullptr,
            .transcript = new TranscriptViewModel(clock.wallClock(), 4, 1, clock.sleepFunction()),
            .moveCard = new MoveCardViewModel(std::nullopt, clock.wallClock(), clock.sleepFunction()),
            .breadcrumb = new PhaseBreadcrumbViewModel({}, clock.wallClock()),
            .objectionsSignals = new ObjectionsSignalsViewModel(clock.wallClock(), 8, 10, clock.sleepFunction()),
            .discovery = new DiscoveryViewModel(clock.wallClock()),
            .summary = new EndOfCallSummaryViewModel(clock.wallClock()),
            .guidance = nullptr,
            .intervention = new InterventionViewModel(clock.uptimeClock(), clock.sleepFunction()),
        },
        clock.wallClock());
    LogCapture logs;

    void feed(WSInboundEvent event) { QCoro::waitFor(hub->consume(std::move(event))); }
};

ChipUpdate chip(QString kind, double value, QString label = QStringLiteral("Positive")) {
    return ChipUpdate{.type = "chip.update", .version = 1, .timestamp = {}, .chip = kind, .value = value, .label = label};
}

GuidanceUpdate guidance(QString kind) {
    GuidanceUpdate update;
    update.type = QStringLiteral("guidance.update");
    update.direction.kind = kind;
    update.status = QStringLiteral("on_track");
    update.stage = QStringLiteral("discovery");
    return update;
}

CardUpdate card(QString phrase) {
    CardUpdate update;
    update.type = QStringLiteral("card.update");
    update.phrase = phrase;
    return update;
}

WSError error(QString severity, std::optional<QString> hint = std::nullopt) {
    return WSError{.type = "error", .version = 1, .timestamp = {}, .code = "E1", .message = "went wrong",
                   .severity = severity, .degradationHint = hint};
}

}  // namespace

TEST_F(HubTest, TheFirstCardEngineEventLocksTheCallAndGuidanceIsThenDropped) {
    feed(chip(QStringLiteral("mood"), 0.8));
    EXPECT_EQ(hub->engineMode(), EngineSessionMode::V1);
    EXPECT_TRUE(logs.contains("coaching-vms", LogLevel::Info, "Live engine locked to v1 by chip.update"));

    feed(guidance(QStringLiteral("explore_pain")));
    EXPECT_TRUE(logs.contains("coaching-vms", LogLevel::Error, "Dropped guidance.update - session is locked to v1"));
    EXPECT_FALSE(hub->guidance()->direction().has_value());
    EXPECT_EQ(hub->engineMode(), EngineSessionMode::V1);
}

TEST_F(HubTest, ResetAllowsTheOtherEngineOnTheNextCall) {
    feed(card(QStringLiteral("Ask about budget")));
    hub->resetAllForNewCall();
    feed(guidance(QStringLiteral("explore_pain")));
    EXPECT_EQ(hub->engineMode(), EngineSessionMode::V2);
    feed(card(QStringLiteral("Ask about budget")));
    EXPECT_FALSE(hub->moveCard()->content().has_value());
}

TEST_F(HubTest, AnUnknownChipKindStillLocksTheCall) {
    feed(chip(QStringLiteral("temperature"), 0.3));
    EXPECT_EQ(hub->engineMode(), EngineSessionMode::V1);
}

TEST_F(HubTest, ErrorEventsRaiseTheirCallbacks) {
    struct Case {
        WSError event;
        int helpUnavailable;
        int coachingErrors;
        bool loggedOnly;
    };
    const Case cases[] = {
        {error(QStringLiteral("fatal"), QStringLiteral("help_unavailable")), 1, 0, false},
        {error(QStringLiteral("error")), 0, 1, false},
        {error(QStringLiteral("fatal")), 0, 1, false},
        {error(QStringLiteral("Error")), 0, 0, true},
        {error(QStringLiteral("warning")), 0, 0, true},
    };
    for (const Case& c : cases) {
        int helpUnavailable = 0, coachingErrors = 0;
        logs.clear();
        hub->onHelpUnavailable = [&] { ++helpUnavailable; };
        hub->onCoachingError = [&](const QString& code, const QString& message) {
            ++coachingErrors;
            EXPECT_EQ(code, "E1");
            EXPECT_EQ(message, "went wrong");
        };
        feed(c.event);
        EXPECT_EQ(helpUnavailable, c.helpUnavailable) << c.event.severity.toStdString();
        EXPECT_EQ(coachingErrors, c.coachingErrors) << c.event.severity.toStdString();
        EXPECT_EQ(logs.contains("coaching-vms", LogLevel::Error,
                                QStringLiteral("CoachingViewModels error event logged only (severity=%1 code=E1)")
                                    .arg(c.event.severity)),
                  c.loggedOnly);
    }
    EXPECT_EQ(hub->engineMode(), EngineSessionMode::Undetermined);
}

TEST_F(HubTest, ResetOnAFreshHubLeavesEverythingInitial) {
    hub->onHelpUnavailable = [] {};
    hub->resetAllForNewCall();
    EXPECT_EQ(hub->engineMode(), EngineSessionMode::Undetermined);
    EXPECT_FALSE(hub->onHelpUnavailable);
    EXPECT_EQ(hub->chips()->chips(), ChipsViewModel::defaultSeedChips());
    EXPECT_TRUE(hub->transcript()->turns().isEmpty());
    EXPECT_TRUE(hub->moveCard()->isEmpty());
}
