/*
 * Checks the hub that passes each inbound event to the view models concerned and keeps a call on
 * one engine. The first event that belongs to an engine locks the call, events of the other engine
 * are then dropped, and resetAllForNewCall lifts the lock and clears the callbacks. Errors,
 * accepted interventions and session events leave the hub through optional callbacks. Most tests
 * feed the hub directly on the test's thread; the last two put an EventRouter and a queue in
 * between, to check that models are still updated on the thread they live on.
 */
#include "Guidance/CoachingViewModels.h"

#include "GuidanceTestSupport.h"

#include <gtest/gtest.h>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>

#include <memory>

using namespace tx;
using tx::test::ManualClock;

namespace {

class HubTest : public ::testing::Test {
protected:
    // Declared first because the hub is built from the clock's functions and must be destroyed
    // before it.
    ManualClock clock;
    std::unique_ptr<CoachingViewModels> hub = std::make_unique<CoachingViewModels>(tx::test::modelsOn(clock), clock.wallClock());
    LogCapture logs;

    // Blocks until the consume coroutine has finished, so a test can check the result on its next
    // line.
    void feed(WSInboundEvent event) { QCoro::waitFor(hub->consume(std::move(event))); }
};

ChipUpdate chipEvent(QString kind, double value, QString label = QStringLiteral("Positive")) {
    return ChipUpdate{.type = "chip.update", .version = 1, .timestamp = {}, .chip = kind, .value = value, .label = label};
}

// Belongs to the other engine than the card events: as the first event of a call it locks the mode
// to V2.
GuidanceUpdate guidance(QString kind) {
    GuidanceUpdate update;
    update.type = QStringLiteral("guidance.update");
    update.direction.kind = kind;
    update.status = QStringLiteral("on_track");
    update.stage = QStringLiteral("discovery");
    return update;
}

CardUpdate cardEvent(QString phrase) {
    CardUpdate update;
    update.type = QStringLiteral("card.update");
    update.phrase = phrase;
    return update;
}

// Code and message are the same for every error, so the cases differ only in severity and hint,
// which decide where the error goes.
WSError error(QString severity, std::optional<QString> hint = std::nullopt) {
    return WSError{.type = "error",
                   .version = 1,
                   .timestamp = {},
                   .code = "E1",
                   .message = "went wrong",
                   .severity = severity,
                   .degradationHint = hint};
}

}  // namespace

TEST_F(HubTest, TheFirstCardEngineEventLocksTheCallAndGuidanceIsThenDropped) {
    feed(chipEvent(QStringLiteral("mood"), 0.8));
    EXPECT_EQ(hub->engineMode(), EngineSessionMode::V1);
    EXPECT_TRUE(logs.contains("coaching-vms", LogLevel::Info, "Live engine locked to v1 by chip.update"));

    feed(guidance(QStringLiteral("explore_pain")));
    EXPECT_TRUE(logs.contains("coaching-vms", LogLevel::Error, "Dropped guidance.update - session is locked to v1"));
    // Dropping happens before the guidance model is reached, so its direction was never set.
    EXPECT_FALSE(hub->guidance()->direction().has_value());
    EXPECT_EQ(hub->engineMode(), EngineSessionMode::V1);
}

TEST_F(HubTest, ResetAllowsTheOtherEngineOnTheNextCall) {
    feed(cardEvent(QStringLiteral("Ask about budget")));
    hub->resetAllForNewCall();
    feed(guidance(QStringLiteral("explore_pain")));
    EXPECT_EQ(hub->engineMode(), EngineSessionMode::V2);
    // The roles are now swapped: guidance locked this call to V2 and the card is dropped. Empty
    // content also shows that the reset cleared the card of the first call.
    feed(cardEvent(QStringLiteral("Ask about budget")));
    EXPECT_FALSE(hub->moveCard()->content().has_value());
}

TEST_F(HubTest, AnUnknownChipKindStillLocksTheCall) {
    // The chips model ignores this kind, but the lock depends on the type of the event and not on
    // whether a model could use it.
    feed(chipEvent(QStringLiteral("temperature"), 0.3));
    EXPECT_EQ(hub->engineMode(), EngineSessionMode::V1);
}

TEST_F(HubTest, ErrorEventsRaiseTheirCallbacks) {
    struct Case {
        WSError event;
        int helpUnavailable;
        int coachingErrors;
        bool loggedOnly;
    };
    // A help_unavailable hint raises the help callback alone, even with severity fatal. Without a
    // hint, "error" and "fatal" raise the coaching error. Severity is compared with case, so
    // "Error" is merely logged, as a warning is.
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
        // Set again for every row, because the callbacks count into that row's local variables.
        hub->onHelpUnavailable = [&] { ++helpUnavailable; };
        hub->onCoachingError = [&](const QString& code, const QString& message) {
            ++coachingErrors;
            EXPECT_EQ(code, "E1");
            EXPECT_EQ(message, "went wrong");
        };
        feed(c.event);
        EXPECT_EQ(helpUnavailable, c.helpUnavailable) << c.event.severity.toStdString();
        EXPECT_EQ(coachingErrors, c.coachingErrors) << c.event.severity.toStdString();
        // Compared in both directions: an error that raised a callback must not also be logged as
        // logged only.
        EXPECT_EQ(logs.contains(
                      "coaching-vms", LogLevel::Error,
                      QStringLiteral("CoachingViewModels error event logged only (severity=%1 code=E1)").arg(c.event.severity)),
                  c.loggedOnly);
    }
    // Five errors have passed through and none of them chose an engine.
    EXPECT_EQ(hub->engineMode(), EngineSessionMode::Undetermined);
}

TEST_F(HubTest, ResetOnAFreshHubLeavesEverythingInitial) {
    hub->onHelpUnavailable = [] {};
    hub->resetAllForNewCall();
    EXPECT_EQ(hub->engineMode(), EngineSessionMode::Undetermined);
    // A reset removes callbacks too, so whoever sets them has to do so again for each call.
    EXPECT_FALSE(hub->onHelpUnavailable);
    EXPECT_EQ(hub->chips()->chips(), ChipsViewModel::defaultSeedChips());
    EXPECT_TRUE(hub->transcript()->turns().isEmpty());
    EXPECT_TRUE(hub->moveCard()->isEmpty());
}

namespace {

// Has no order index, so the breadcrumb goes by the phase index.
PhaseTransition transition(QString to, qint64 index) {
    return PhaseTransition{.type = "phase.transition",
                           .version = 1,
                           .timestamp = {},
                           .fromPhase = std::nullopt,
                           .toPhase = to,
                           .phaseIndex = index,
                           .orderIndex = std::nullopt};
}

TranscriptDelta finalRepDelta(QString text) {
    return TranscriptDelta{
        .type = "transcript.delta", .version = 1, .timestamp = {}, .speaker = "rep", .text = text, .isFinal = true};
}

// The timestamp and shownAt are fixed times one second apart, so a receivedAt equal to the clock's
// time shows that the hub stamps the arrival itself.
InterventionUpdate intervention(qint64 sequence) {
    InterventionUpdate update;
    update.type = QStringLiteral("intervention.update");
    update.phrase = QStringLiteral("Ask who signs off.");
    update.sequence = sequence;
    update.timestamp = QDateTime(QDate(2026, 12, 16), QTime(10, 0, 2), Qt::UTC);
    update.shownAt = update.timestamp.addSecs(-1);
    return update;
}

// Both candidate events have the same fields, so one template builds either; the type argument
// alone decides whether it is an objection or a signal.
template <typename R>
R candidateOf(QString tag) {
    return R{.type = "candidate", .version = 1, .timestamp = {}, .tag = tag, .matchedPhrase = "this quarter", .quote = "q"};
}

}  // namespace

TEST_F(HubTest, SharedEventsAreAppliedWithoutLockingTheCall) {
    // Index 1 is valid only once two phases exist, so the list has to be set before the transition
    // is fed.
    hub->breadcrumb()->setPhases(PhaseBreadcrumbViewModel::itemsFromNames({"Opening", "Discovery"}));
    feed(finalRepDelta("Hello there."));
    feed(transition("Discovery", 1));
    feed(error("error"));
    EXPECT_EQ(hub->engineMode(), EngineSessionMode::Undetermined);
    EXPECT_EQ(hub->transcript()->turns().size(), 1);
    EXPECT_EQ(hub->breadcrumb()->phases()[1].state, Coaching::PhaseState::Active);
}

TEST_F(HubTest, CandidatesCarryTheRawTagOrTheSignalLabel) {
    // An objection candidate shows its tag unchanged as the label, while the signal's tag is
    // translated: "timeline_urgency" becomes "Timeline".
    feed(candidateOf<ObjectionCandidate>("pricing_question"));
    feed(candidateOf<SignalCandidate>("timeline_urgency"));
    const auto& chips = hub->objectionsSignals()->candidateChips();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0], (CandidateChip{"pricing_question", CardKind::Objection, "pricing_question", "this quarter"}));
    EXPECT_EQ(chips[1], (CandidateChip{"timeline_urgency", CardKind::Signal, "Timeline", "this quarter"}));
}

TEST_F(HubTest, AChipReadingReachesBothTheChipsAndTheTallies) {
    // One event, two rules: the chips model keeps 1.7 as sent, and the summary limits it to 1.0.
    feed(chipEvent(QStringLiteral("mood"), 1.7));
    EXPECT_EQ(hub->chips()->chips()[ChipKind::Mood].value, 1.7);
    EXPECT_EQ(hub->summary()->chipSnapshot().mood, 1.0);
}

TEST_F(HubTest, OnlyAnAcceptedInterventionRaisesItsCallback) {
    int accepted = 0;
    hub->onInterventionAccepted = [&] { ++accepted; };
    feed(intervention(3));
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(hub->intervention()->active()->receivedAt, clock.now());
    // The sequence is lower than the 3 already accepted, so the update is refused and the callback
    // stays silent.
    feed(intervention(2));
    EXPECT_EQ(accepted, 1);
}

TEST_F(HubTest, UnrenderedEventsChangeNoModelInAnyMode) {
    const WSInboundEvent unrendered[] = {
        CallMetrics{.type = "call.metrics"},
        ClientHeartbeat{.type = "client.heartbeat"},
        AudioQueuePressure{.type = "audio.queue_pressure", .version = 1, .timestamp = {}, .channel = "rep", .level = "high"},
    };
    // One pass for each mode: a transcript line leaves the call undetermined, a card locks it to
    // V1 and guidance to V2.
    for (const WSInboundEvent& locking :
         {WSInboundEvent(finalRepDelta("x")), WSInboundEvent(cardEvent("p")), WSInboundEvent(guidance("wrap_up"))}) {
        // Lifts the lock of the previous pass; without this, guidance would be dropped and V2
        // never tested.
        hub->resetAllForNewCall();
        feed(locking);
        const EngineSessionMode mode = hub->engineMode();
        QSignalSpy chips(hub->chips(), &ChipsViewModel::chipsChanged);
        // Removes the line about the lock, because the list of messages below must match exactly.
        logs.clear();
        for (const WSInboundEvent& event : unrendered) feed(event);
        EXPECT_EQ(chips.size(), 0);
        EXPECT_EQ(hub->engineMode(), mode);
        EXPECT_EQ(logs.messages("coaching-vms"),
                  (QStringList{"CoachingViewModels dropped known-but-unrendered event type=call.metrics",
                               "CoachingViewModels dropped known-but-unrendered event type=client.heartbeat",
                               "CoachingViewModels dropped known-but-unrendered event type=audio.queue_pressure"}));
    }
    logs.clear();
    // An event of an unknown type is not even logged by the hub, unlike the known ones above.
    feed(UnknownEvent{"speaker.mood", "{}"});
    EXPECT_TRUE(logs.messages("coaching-vms").isEmpty());
}

TEST_F(HubTest, SessionEventsRaiseTheirCallbacksOnlyWhileSet) {
    const WSInboundEvent session[] = {
        CustomerAudioStarved{.type = "customer.audio_starved", .version = 1, .timestamp = {}, .starved = true},
        CallAutoEndWarning{
            .type = "call.auto_end_warning", .version = 1, .timestamp = {}, .reason = "idle", .secondsRemaining = 45},
        CallAutoEndCleared{.type = "call.auto_end_cleared", .version = 1, .timestamp = {}, .reason = "activity"},
        CallEnded{.type = "call.ended", .version = 1, .timestamp = {}, .reason = "max_duration"},
    };
    // Unset callbacks are skipped. The list below holds four entries and not eight, so these
    // events are not kept for callbacks set later.
    for (const WSInboundEvent& event : session) feed(event);  // nobody listens yet
    QStringList calls;
    hub->onCustomerAudioStarved = [&](bool starved) { calls.append(QStringLiteral("starved %1").arg(starved)); };
    hub->onAutoEndWarning = [&](const QString& r, qint64 s) { calls.append(QStringLiteral("warning %1 %2").arg(r).arg(s)); };
    hub->onAutoEndCleared = [&](const QString& r) { calls.append("cleared " + r); };
    hub->onCallEndedByServer = [&](const QString& r) { calls.append("ended " + r); };
    for (const WSInboundEvent& event : session) feed(event);
    // The bool is formatted as a number, hence "starved 1".
    EXPECT_EQ(calls, (QStringList{"starved 1", "warning idle 45", "cleared activity", "ended max_duration"}));
    hub->resetAllForNewCall();
    // Joined with "or", so a single callback that survived the reset fails the check.
    EXPECT_FALSE(hub->onCustomerAudioStarved || hub->onAutoEndWarning || hub->onAutoEndCleared || hub->onCallEndedByServer ||
                 hub->onCoachingError || hub->onInterventionAccepted);
}

TEST(HubThreads, ARouterOnItsOwnThreadAppliesEventsOnTheHubsThreadAndReleasesItThere) {
    auto hub = CoachingViewModels::create();
    // Becomes null when the hub is destroyed, which lets the test see the deletion without holding
    // a reference.
    QPointer<CoachingViewModels> watch(hub.get());
    QThread* appliedOn = nullptr;
    // Connected without a receiver object, so the lambda runs on whichever thread emits the
    // signal. That makes currentThread() the thread on which the card was applied.
    QObject::connect(hub->moveCard(), &MoveCardViewModel::contentChanged, [&] { appliedOn = QThread::currentThread(); });
    {
        EventRouter router({hub});
        AsyncQueue<WSInboundEvent> events;
        router.start(events);
        events.push(cardEvent(QStringLiteral("p")));
        // The wait has to keep this thread's events running, since the card is applied here and
        // not on the router's thread.
        ASSERT_TRUE(tx::test::waitUntil([&] { return appliedOn != nullptr; }));
        EXPECT_EQ(appliedOn, QThread::currentThread());
        hub.reset();  // the router holds the last reference
        router.stop();
        events.finish();
    }
    // The last reference goes away with the router, and the hub is deleted on its own thread,
    // possibly a little later, so the test waits instead of checking at once.
    ASSERT_TRUE(tx::test::waitUntil([&] { return watch.isNull(); }));
}

TEST(ModelConsumers, EachModelTakesItsOwnEventsFromARouterOnItsOwnThread) {
    auto shared = [](auto* model) {
        using M = std::remove_pointer_t<decltype(model)>;
        // The router may drop the last reference on its own thread. deleteLater hands the deletion
        // to the thread the model lives on, as a QObject requires.
        return std::shared_ptr<M>(model, [](M* m) { m->deleteLater(); });
    };
    auto chips = shared(new ChipsViewModel);
    auto transcript = shared(new TranscriptViewModel);
    auto moveCard = shared(new MoveCardViewModel);
    auto breadcrumb = shared(new PhaseBreadcrumbViewModel({"Opening", "Discovery"}));
    auto objections = shared(new ObjectionsSignalsViewModel);
    auto discovery = shared(new DiscoveryViewModel);
    auto summary = shared(new EndOfCallSummaryViewModel);
    // The models are consumers in their own right here. With no hub in front there is no engine
    // lock, and each model picks the events it handles.
    EventRouter router({chips, transcript, moveCard, breadcrumb, objections, discovery, summary});
    AsyncQueue<WSInboundEvent> events;
    router.start(events);
    for (WSInboundEvent event : {WSInboundEvent(chipEvent(QStringLiteral("mood"), 0.9)), WSInboundEvent(finalRepDelta("Hi.")),
                                 WSInboundEvent(cardEvent(QStringLiteral("p"))), WSInboundEvent(transition("Discovery", 1)),
                                 WSInboundEvent(candidateOf<SignalCandidate>("budget_confirmed")),
                                 WSInboundEvent(DiscoveryTick{.type = "discovery.tick", .itemId = "r1"})})
        events.push(event);
    ObjectionFire fire;
    fire.type = QStringLiteral("objection.fire");
    fire.objectionId = QStringLiteral("obj-1");
    // This event is pushed last and the summary is last in the router's list, so once the summary
    // has counted it the results of the earlier events can be checked.
    events.push(fire);
    ASSERT_TRUE(tx::test::waitUntil([&] { return summary->objectionsHandled().size() == 1; }));

    EXPECT_EQ(chips->chips()[ChipKind::Mood].value, 0.9);
    EXPECT_EQ(summary->chipSnapshot().mood, 0.9);
    EXPECT_EQ(transcript->turns().size(), 1);
    EXPECT_EQ(moveCard->displayPhrase(), "p");
    EXPECT_EQ(breadcrumb->phases()[1].state, Coaching::PhaseState::Active);
    // The objection has no tag set, so it does not remove the candidate "budget_confirmed", even
    // though it takes over the card.
    EXPECT_EQ(objections->candidateChips().size(), 1);
    EXPECT_EQ(objections->displayCard().kind, CardKind::Objection);
    EXPECT_EQ(discovery->checkedCount(), 1);
    router.stop();
    events.finish();
}
