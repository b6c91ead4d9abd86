// The development backend's shipped scenarios played into the guidance hub
// through a real event router: on an injected clock that follows each
// line's time, and once over real sockets.
#include "LiveStreamServer.h"

#include "Guidance/CoachingViewModels.h"
#include "GuidanceTestSupport.h"

#include <gtest/gtest.h>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <atomic>

using namespace tx;
using namespace tx::test;
using PhaseState = Coaching::PhaseState;
using SignalChipState = Coaching::SignalChipState;

namespace {

// Counts what the router has handed on after the hub, so the test knows
// when the hub is done with an event.
class CountingConsumer final : public EventConsuming {
public:
    std::atomic<int> count = 0;
    QCoro::Task<> consume(WSInboundEvent) override {
        ++count;
        co_return;
    }
};

// Every callback the hub raises, in order.
void recordCallbacks(CoachingViewModels& hub, QStringList& calls) {
    // arg() writes the bool as 0 or 1, so the end of starvation reads "starved:0". Assigning
    // replaces an earlier handler, so a second replay on the same hub does not record twice.
    hub.onCustomerAudioStarved = [&](bool starved) { calls.append(QStringLiteral("starved:%1").arg(starved)); };
    hub.onAutoEndWarning = [&](const QString& reason, qint64 seconds) {
        calls.append(QStringLiteral("autoEndWarning:%1:%2").arg(reason).arg(seconds));
    };
    hub.onAutoEndCleared = [&](const QString& reason) { calls.append(QStringLiteral("autoEndCleared:") + reason); };
    hub.onCallEndedByServer = [&](const QString& reason) { calls.append(QStringLiteral("callEnded:") + reason); };
    hub.onCoachingError = [&](const QString& code, const QString&) { calls.append(QStringLiteral("error:") + code); };
    hub.onInterventionAccepted = [&] { calls.append(QStringLiteral("interventionAccepted")); };
    hub.onHelpUnavailable = [&] { calls.append(QStringLiteral("helpUnavailable")); };
}

// What the live-call root view loads at call start from the selected script.
void loadScript(CoachingViewModels& hub, const QJsonObject& script) {
    // Both rubrics come from the same entries but use different keys: discovery items go by "id"
    // and guidance goals by "key", under one shared label.
    QList<std::pair<QString, QString>> discovery, guidance;
    for (const QJsonValue& entry : script.value(QLatin1StringView("discovery_rubric")).toArray()) {
        const QJsonObject o = entry.toObject();
        const QString label = o.value(QLatin1StringView("label")).toString();
        discovery.append({o.value(QLatin1StringView("id")).toString(), label});
        guidance.append({o.value(QLatin1StringView("key")).toString(), label});
    }
    if (!discovery.isEmpty()) {
        hub.discovery()->loadRubric(discovery);
        hub.guidance()->loadRubric(guidance);
    }
    // Only the first two letters count, in either case, so "de-AT" selects German while "en-US"
    // gets English, as does any other language.
    const bool german = script.value(QLatin1StringView("language")).toString().first(2).toLower() == u"de";
    const GuidanceLanguage language = german ? GuidanceLanguage::De : GuidanceLanguage::En;
    hub.guidance()->setLanguage(language);
    hub.intervention()->setLanguage(language);

    QJsonArray phases = script.value(QLatin1StringView("phases")).toArray();
    QList<QJsonObject> ordered;
    for (const QJsonValue& phase : phases) ordered.append(phase.toObject());
    // Phases are ordered by order_index and not by their place in the array. A missing index reads
    // as 0, and the stable sort keeps equal indexes in array order.
    std::ranges::stable_sort(ordered, {}, [](const QJsonObject& o) { return o.value(QLatin1StringView("order_index")).toInt(); });
    QStringList names;
    for (const QJsonObject& phase : ordered) names.append(phase.value(QLatin1StringView("name")).toString());
    if (!names.isEmpty()) {
        hub.breadcrumb()->setPhases(PhaseBreadcrumbViewModel::itemsFromNames(names));
        // Loading phases is not a transition. With the time cleared here, a value found after a
        // replay shows that an event moved the breadcrumb.
        hub.breadcrumb()->setLastTransitionAt(std::nullopt);
    }
}

QJsonObject seededScript(const QString& name) {
    dev::DevBackend backend;
    for (const QJsonValue& script : backend.state().scripts)
        if (script.toObject().value(QLatin1StringView("name")).toString() == name) return script.toObject();
    // A function that returns a value cannot use the ASSERT macros, so a missing name is recorded
    // as a failure and an empty script is returned.
    ADD_FAILURE() << "no seeded script " << name.toStdString();
    return {};
}

// Writes a turn as speaker, "!" when final, then the text, so "rep!:Hello" is a closed turn and
// "rep:Hello" an open one.
QStringList transcriptTexts(const CoachingViewModels& hub) {
    QStringList texts;
    for (const auto& turn : hub.transcript()->turns())
        texts.append(QStringLiteral("%1%2:%3").arg(toWire(turn.speaker), turn.isFinal ? "!" : "", turn.rawText));
    return texts;
}

QStringList candidateIds(const CoachingViewModels& hub) {
    QStringList ids;
    for (const auto& c : hub.objectionsSignals()->candidateChips()) ids.append(c.id);
    return ids;
}

// Owns a hub driven by a manual clock, so holds and sweeps run out only when a test advances it.
// The clock is declared first because the hub is built from it and must be destroyed before it.
class ScenarioReplay : public ::testing::Test {
protected:
    ManualClock clock;
    std::shared_ptr<CoachingViewModels> hub = CoachingViewModels::create(modelsOn(clock), clock.wallClock());
    QStringList callbacks;
    LogCapture logs;

    // Runs what is still queued while the hub and the clock exist; the members are destroyed after
    // TearDown.
    void TearDown() override { runPendingEvents(); }

    // Plays every message line, one at a time, while the clock follows its time.
    void replay(const char* scenario) {
        recordCallbacks(*hub, callbacks);
        auto counter = std::make_shared<CountingConsumer>();
        EventRouter router({hub, counter});
        AsyncQueue<WSInboundEvent> events;
        router.start(events);
        qint64 nowMs = 0;
        int pushed = 0;
        for (const dev::ScenarioStep& step : shippedScenario(scenario)) {
            // A step without a message leaves nowMs alone, so its share of the time goes into the
            // next advance: messages at 1000 and 2500 ms give 1.5 s whatever lies between them.
            if (!step.message) continue;
            // The clock moves before the event is pushed, so timers due earlier fire first, as
            // they would in a live call.
            advanceAndSettle(clock, double(step.atMs - nowMs) / 1000);
            nowMs = step.atMs;
            auto event = decodeInboundEvent(QJsonDocument(*step.message).toJson(QJsonDocument::Compact));
            ASSERT_TRUE(event);
            events.push(std::move(*event));
            ++pushed;
            // Waiting after each push keeps the clock still until the hub has handled the event;
            // otherwise its times could be taken from a later line.
            ASSERT_TRUE(waitUntil([&] { return counter->count == pushed; }, 5000)) << scenario << " line " << pushed;
        }
        // The queue is declared after the router and destroyed before it, so the router must stop
        // reading first.
        router.stop();
        events.finish();
    }
};

}  // namespace

// Without a script the models start with no phases and no rubric, so what they show at the end
// comes from the events alone.
TEST_F(ScenarioReplay, CardEngineCallWithoutAScript) {
    replay("v1-cards");
    EXPECT_EQ(hub->engineMode(), EngineSessionMode::V1);
    EXPECT_EQ(transcriptTexts(*hub),
              (QStringList{"rep!:Thanks for making time today.", "customer!:Sure, we are looking at options for the team."}));
    const auto& turn = hub->transcript()->turns()[1];
    // Settled by the end of the call: the record keeps the count and newest moment of its words.
    EXPECT_TRUE(turn.words.isEmpty());
    EXPECT_EQ(turn.wordCount, 9);
    EXPECT_EQ(turn.latestAt, turn.lastUpdatedAt);

    const ChipMap& chips = hub->chips()->chips();
    EXPECT_EQ(chips[ChipKind::Mood].visualState, ChipVisualState::Positive);
    EXPECT_EQ(chips[ChipKind::Interest].visualState, ChipVisualState::High);
    EXPECT_EQ(chips[ChipKind::Direction].value, 0.55);
    EXPECT_EQ(hub->summary()->chipSnapshot(), (ChipSummary{0.62, 0.5, 0.7, 0.55}));

    // The scenario does carry a phase change, as the scripted test shows, but with no phases
    // loaded there is nothing to move and no time is recorded.
    EXPECT_TRUE(hub->breadcrumb()->phases().isEmpty());
    EXPECT_FALSE(hub->breadcrumb()->lastTransitionAt());

    // The one ticked item was learned from its event, so coverage is 1 of 1 and complete. With the
    // script's four items loaded, the same tick is not enough.
    ASSERT_EQ(hub->discovery()->items().size(), 1);
    EXPECT_EQ(hub->discovery()->items()[0].name, "Team size");
    EXPECT_TRUE(hub->discovery()->isComplete());

    const auto& card = hub->moveCard()->content();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->phrase, "How many people would use it day to day?");
    EXPECT_EQ(hub->moveCard()->displayNextObjective(), "Budget");
    EXPECT_FALSE(hub->moveCard()->previewedPhrase());
    EXPECT_FALSE(hub->moveCard()->bufferedIntent());
    EXPECT_FALSE(hub->moveCard()->isGlowing());

    const ObjectionsSignalsCard shown = hub->objectionsSignals()->displayCard();
    EXPECT_EQ(shown.kind, CardKind::Signal);
    EXPECT_EQ(shown.advice, "Confirm the decision date.");
    ASSERT_EQ(hub->objectionsSignals()->signalChips().size(), 1);
    EXPECT_EQ(hub->objectionsSignals()->signalChips()[0].label, "Timeline");
    EXPECT_TRUE(candidateIds(*hub).isEmpty());
    EXPECT_EQ(hub->summary()->objectionsHandled().size(), 1);
    EXPECT_EQ(hub->summary()->signalsFired().size(), 1);

    // The card engine leaves the guidance side untouched: no direction, no intervention, and a
    // sequence still at 0.
    EXPECT_FALSE(hub->guidance()->direction());
    EXPECT_FALSE(hub->intervention()->active());
    EXPECT_EQ(hub->intervention()->latestAcceptedSequence(), 0);
    EXPECT_EQ(callbacks, QStringList{"starved:0"});
    // The engine lock is logged once, while ignored events are logged one by one: two
    // audio.queue_pressure events give two messages.
    EXPECT_EQ(logs.messages("coaching-vms"),
              (QStringList{"Live engine locked to v1 by chip.update",
                           "CoachingViewModels dropped known-but-unrendered event type=audio.queue_pressure",
                           "CoachingViewModels dropped known-but-unrendered event type=audio.queue_pressure",
                           "CoachingViewModels dropped known-but-unrendered event type=call.metrics",
                           "CoachingViewModels dropped known-but-unrendered event type=client.heartbeat"}));

    // The signal card is held 8 s after its fire (at 16 s).
    advanceAndSettle(clock, 3);
    // The hold ends at 16 + 8 = 24 s. The signal was still on show before this advance, so the 3 s
    // carry the clock to that point or past it.
    EXPECT_TRUE(hub->objectionsSignals()->displayCard().isIdle);
}

TEST_F(ScenarioReplay, CardEngineCallWithTheDiscoveryScript) {
    loadScript(*hub, seededScript(QStringLiteral("Discovery call")));
    ASSERT_EQ(hub->breadcrumb()->phases().size(), 4);
    replay("v1-cards");

    QList<PhaseState> states;
    for (const auto& phase : hub->breadcrumb()->phases()) states.append(phase.state);
    // One transition has happened: the first phase is done, the second active, and the other two
    // are not reached.
    EXPECT_EQ(states, (QList<PhaseState>{PhaseState::Done, PhaseState::Active, PhaseState::Muted, PhaseState::Muted}));
    EXPECT_TRUE(hub->breadcrumb()->lastTransitionAt());

    // "team_size" is not a rubric item: it is learned from the tick.
    ASSERT_EQ(hub->discovery()->items().size(), 5);
    // The rubric supplies four items and the learned one makes five; a rubric item stays at the
    // front.
    EXPECT_EQ(hub->discovery()->items()[0].name, "Current process");
    EXPECT_EQ(hub->discovery()->checkedCount(), 1);
    EXPECT_FALSE(hub->discovery()->isComplete());

    // One of four phases done, one of five items covered.
    EXPECT_EQ(hub->summary()->qualityScore(0.25, 0.2), 43);  // R = 43.3875
    EXPECT_EQ(callbacks, QStringList{"starved:0"});
}

TEST_F(ScenarioReplay, GuidanceEngineCallBareAndWithTheDiscoveryScript) {
    // The bare pass goes first, so its expected 0 phases and 0 items are checked before any script
    // has been loaded into the hub.
    for (const bool withScript : {false, true}) {
        SCOPED_TRACE(withScript ? "with script" : "bare");
        // Both passes play the same lines into the same hub and expect one turn and one callback
        // list, so what the first left behind must go. The callback list belongs to the fixture
        // and is cleared separately.
        hub->resetAllForNewCall();
        callbacks.clear();
        if (withScript) loadScript(*hub, seededScript(QStringLiteral("Discovery call")));
        replay("v2-guidance");

        EXPECT_EQ(hub->engineMode(), EngineSessionMode::V2);
        EXPECT_EQ(transcriptTexts(*hub), QStringList{"rep!:What would success look like for you?"});
        GuidanceViewModel& guidance = *hub->guidance();
        EXPECT_EQ(guidance.directionLabel(), "Ask question");
        EXPECT_EQ(guidance.directionTarget(), "Success criteria");
        EXPECT_EQ(guidance.directionDetail(), "Ask what success looks like.");
        EXPECT_EQ(guidance.answeredCount(), 1);
        QStringList goals;
        for (const auto& goal : guidance.goals()) goals.append(goal.label);
        // The same two goals appear either way; loading the script changes their order.
        EXPECT_EQ(goals, withScript ? (QStringList{"Budget", "Success criteria"}) : (QStringList{"Success criteria", "Budget"}));
        EXPECT_TRUE(guidance.receiptID());

        EXPECT_FALSE(hub->intervention()->active());
        // Releasing an intervention empties active but keeps the last reason and the accepted
        // sequence.
        EXPECT_EQ(hub->intervention()->lastReleaseReason(), "said");
        EXPECT_EQ(hub->intervention()->latestAcceptedSequence(), 1);

        EXPECT_EQ(callbacks, (QStringList{"interventionAccepted", "starved:1", "starved:0", "helpUnavailable",
                                          "autoEndWarning:idle:60", "autoEndCleared:activity", "callEnded:max_duration"}));
        // The guidance engine drives none of the card side here: the chips still hold their seeds,
        // and phases and discovery items are just what the script loaded.
        EXPECT_EQ(hub->chips()->chips(), ChipsViewModel::defaultSeedChips());
        EXPECT_TRUE(hub->summary()->objectionsHandled().isEmpty());
        EXPECT_TRUE(hub->moveCard()->isEmpty());
        EXPECT_TRUE(hub->objectionsSignals()->displayCard().isIdle);
        EXPECT_EQ(hub->breadcrumb()->phases().size(), withScript ? 4 : 0);
        EXPECT_FALSE(hub->breadcrumb()->lastTransitionAt());
        EXPECT_EQ(hub->discovery()->items().size(), withScript ? 4 : 0);
        EXPECT_EQ(hub->discovery()->checkedCount(), 0);
    }
}

TEST_F(ScenarioReplay, OverRealSocketsTheCardEngineCallEndsTheSame) {
    // This replay on the manual clock is the reference; the hub fed over the socket must reach the
    // same state.
    replay("v1-cards");

    LiveStreamServer server;
    ASSERT_TRUE(server.isListening());
    server.endpoint->setScenario(shippedScenario("v1-cards", 20));
    const StartedCall call = server.startCall();
    ASSERT_FALSE(call.token.isEmpty());

    auto live = CoachingViewModels::create();  // system clocks
    auto counter = std::make_shared<CountingConsumer>();
    EventRouter router({live, counter});
    auto events = QCoro::waitFor(server.client->connect(call.callID, call.token));
    ASSERT_TRUE(events);
    router.start(*events);
    // 21 events must pass the hub before the states are compared. A scenario with a different
    // number of messages needs a different number here; on a timeout the count reached is printed.
    ASSERT_TRUE(waitUntil([&] { return counter->count == 21; }, 20000)) << counter->count.load();

    // Texts are compared and not whole turns, because turn times come from each hub's own clock.
    EXPECT_EQ(transcriptTexts(*live), transcriptTexts(*hub));
    for (ChipKind kind : kAllChipKinds) {
        const ChipDisplay a = live->chips()->chips()[kind], b = hub->chips()->chips()[kind];
        // updatedAt is part of the comparison although the two hubs run on different clocks, so it
        // must not be taken from the hub's own clock.
        EXPECT_EQ(std::tie(a.label, a.visualState, a.value, a.updatedAt), std::tie(b.label, b.visualState, b.value, b.updatedAt));
    }
    EXPECT_EQ(live->moveCard()->content(), hub->moveCard()->content());
    EXPECT_EQ(live->summary()->chipSnapshot(), hub->summary()->chipSnapshot());
    EXPECT_EQ(live->summary()->objectionsHandled().size(), hub->summary()->objectionsHandled().size());
    EXPECT_EQ(live->summary()->signalsFired().size(), hub->summary()->signalsFired().size());
    EXPECT_EQ(live->discovery()->items().size(), hub->discovery()->items().size());
    EXPECT_EQ(live->discovery()->items()[0].quote, hub->discovery()->items()[0].quote);
    EXPECT_EQ(live->objectionsSignals()->signalChips(), hub->objectionsSignals()->signalChips());
    EXPECT_EQ(live->engineMode(), EngineSessionMode::V1);

    // Stops the router while the queue and both consumers still exist.
    router.stop();
}
