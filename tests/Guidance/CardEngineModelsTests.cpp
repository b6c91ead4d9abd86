/*
 * Checks six guidance view models one at a time: each test builds events by hand, passes them
 * straight to a model's apply methods and reads the public state back. Time comes from a
 * ManualClock that most models receive as their wall clock, and the two with timers also as their
 * sleep function, so glows, holds and fades move on only when a test advances it. Rejected input
 * is checked through LogCapture, set up before the calls whose lines are expected. Several tests
 * feed the same odd input to different models, because the models differ on letter case, range and
 * repeated ids.
 */
#include "Guidance/ChipsViewModel.h"
#include "Guidance/DiscoveryViewModel.h"
#include "Guidance/EndOfCallSummaryViewModel.h"
#include "Guidance/MoveCardViewModel.h"
#include "Guidance/ObjectionsSignalsViewModel.h"
#include "Guidance/PhaseBreadcrumbViewModel.h"

#include "GuidanceTestSupport.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

#include <cmath>

using namespace tx;
using tx::test::advanceAndSettle;
using tx::test::ManualClock;
using PhaseState = Coaching::PhaseState;
using SignalChipState = Coaching::SignalChipState;

namespace {

// Set apart from any clock, so a chip whose updatedAt equals this value must have taken it from
// the event's timestamp.
const QDateTime kSent(QDate(2026, 12, 16), QTime(10, 0, 3), Qt::UTC);

ChipUpdate chip(QString kind, double value, QString label = QStringLiteral("Positive")) {
    return ChipUpdate{.type = "chip.update", .version = 1, .timestamp = kSent, .chip = kind, .value = value, .label = label};
}

// Leaves nextObjective and keyFacts unassigned; the test about absent values fills them in itself.
CardUpdate card(QString phrase, QString intent = QStringLiteral("Qualify")) {
    CardUpdate update;
    update.type = QStringLiteral("card.update");
    update.intent = intent;
    update.phrase = phrase;
    update.strategy = QStringLiteral("Open question");
    update.status = QStringLiteral("ready");
    return update;
}

CardField cardField(QString name, QString value) {
    return CardField{.type = "card.field", .version = 1, .timestamp = {}, .field = name, .value = value};
}

CardPhrasePreview preview(QString phrase) {
    return CardPhrasePreview{.type = "card.phrase_preview", .version = 1, .timestamp = {}, .phrase = phrase};
}

// The default id is shared, so two calls with different tags describe the same objection id. The
// summary keeps just the first of such a pair, while the objections model still shows the second.
ObjectionFire objection(QString tag, QString id = QStringLiteral("obj-1")) {
    ObjectionFire fire;
    fire.type = QStringLiteral("objection.fire");
    fire.objectionId = id;
    fire.tag = tag;
    fire.category = QStringLiteral("cost");
    fire.quote = QStringLiteral("Too expensive.");
    fire.responseStrategy = QStringLiteral("Anchor on value.");
    return fire;
}

// Without a state this is an ordinary fire. Only the exact text "demoted" makes the objections
// model treat it as a demotion.
SignalFire signal(QString id, QString tag, std::optional<QString> state = std::nullopt, double confidence = 0.8) {
    SignalFire fire;
    fire.type = QStringLiteral("signal.fire");
    fire.signalId = id;
    fire.tag = tag;
    fire.quote = QStringLiteral("We want it this quarter.");
    fire.confidence = confidence;
    fire.state = state;
    return fire;
}

// The id is passed again as the label, and it is also what a later fire's tag is compared with.
CandidateChip candidate(QString id, CardKind kind = CardKind::Objection) {
    return {id, kind, id, QStringLiteral("sounds expensive")};
}

// The name is the id in upper case, so a test can tell a name taken from the tick ("R2") from one
// that came with the rubric ("Main pain").
DiscoveryTick tick(QString id, QString quote = QStringLiteral("we have five people")) {
    return DiscoveryTick{.type = "discovery.tick",
                         .version = 1,
                         .timestamp = {},
                         .itemId = id,
                         .itemName = id.toUpper(),
                         .quote = quote,
                         .evidence = std::nullopt};
}

// Flattens the phases in order, so that one comparison covers the whole breadcrumb, including
// phases that should not have changed.
QList<PhaseState> states(const PhaseBreadcrumbViewModel& model) {
    QList<PhaseState> result;
    for (const auto& phase : model.phases()) result.append(phase.state);
    return result;
}

}  // namespace

// Metric chips

TEST(Chips, AFreshModelShowsTheFourSeedChips) {
    ChipsViewModel chips;
    ASSERT_EQ(chips.chips().size(), 4);
    for (ChipKind kind : kAllChipKinds) {
        EXPECT_EQ(chips.chips()[kind].value, 0.5);
        // Seeds carry a date in year 1 instead of an invalid one, which any real update will be
        // later than.
        EXPECT_EQ(chips.chips()[kind].updatedAt.date(), QDate(1, 1, 1));
    }
    EXPECT_EQ(chips.chips()[ChipKind::Direction].visualState, ChipVisualState::OnTrack);
}

TEST(Chips, UpdatesReplaceOneKindAsReceived) {
    ChipsViewModel chips;
    LogCapture logs;
    // Kind matching ignores case here, since "Mood" reaches ChipKind::Mood; the loop below shows
    // that a leading space is not trimmed.
    chips.applyChipUpdate(chip("Mood", 0.8, "positive"));
    EXPECT_EQ(chips.chips()[ChipKind::Mood], (ChipDisplay{ChipKind::Mood, "positive", ChipVisualState::Positive, 0.8, kSent}));
    // The value is stored as sent, even above 1; clamping happens in the summary model. An empty
    // label maps to the Unknown visual state.
    chips.applyChipUpdate(chip("interest", 1.7, ""));
    EXPECT_EQ(chips.chips()[ChipKind::Interest].value, 1.7);
    EXPECT_EQ(chips.chips()[ChipKind::Interest].visualState, ChipVisualState::Unknown);
    EXPECT_EQ(chips.chips()[ChipKind::Engagement], ChipsViewModel::defaultSeedChips()[ChipKind::Engagement]);

    // Taken after the two good updates, so the later comparison proves that rejected kinds leave
    // updated chips as well as seeded ones alone.
    const ChipMap before = chips.chips();
    for (const QString& kind : {QStringLiteral(" mood"), QStringLiteral("temperature")}) {
        chips.applyChipUpdate(chip(kind, 0.1));
        EXPECT_TRUE(
            logs.contains("chips-vm", LogLevel::Error, QStringLiteral("ChipsViewModel ignoring unknown chip kind=%1").arg(kind)));
    }
    EXPECT_EQ(chips.chips(), before);

    chips.resetForNewCall();
    EXPECT_EQ(chips.chips(), ChipsViewModel::defaultSeedChips());
}

// Move card

class MoveCardTest : public ::testing::Test {
protected:
    // Declared before the model, which is built from the clock's functions; members are destroyed
    // in reverse, so the clock also outlives the model.
    ManualClock clock;
    MoveCardViewModel model{std::nullopt, clock.wallClock(), clock.sleepFunction()};
};

TEST_F(MoveCardTest, ACardWithANewPhraseGlowsForFourTenthsOfASecond) {
    model.applyCardUpdate(card("How many people?"));
    EXPECT_TRUE(model.isGlowing());
    EXPECT_FALSE(model.isEmpty());
    EXPECT_EQ(model.lastUpdateAt(), clock.now());
    // 0.39 s and then 0.01 s bracket the 0.4 s limit: still glowing just before it, dark exactly
    // on it.
    advanceAndSettle(clock, 0.39);
    EXPECT_TRUE(model.isGlowing());
    advanceAndSettle(clock, 0.01);
    EXPECT_FALSE(model.isGlowing());

    // The glow follows the phrase alone. The same phrase with another intent replaces the content
    // but starts no new glow.
    model.applyCardUpdate(card("How many people?", "Other intent"));
    EXPECT_FALSE(model.isGlowing());
    EXPECT_EQ(model.content()->intent, "Other intent");
}

TEST_F(MoveCardTest, ASecondNewPhraseRestartsTheGlow) {
    model.applyCardUpdate(card("first"));
    advanceAndSettle(clock, 0.2);
    // Arrives at 0.2 s, so its own glow runs to 0.6 s. At 0.5 s the first card's limit of 0.4 s
    // has passed, and a timer left over from that card would have switched the glow off.
    model.applyCardUpdate(card("second"));
    advanceAndSettle(clock, 0.3);  // 0.5 s after the first card
    EXPECT_TRUE(model.isGlowing());
    advanceAndSettle(clock, 0.1);
    EXPECT_FALSE(model.isGlowing());
}

TEST_F(MoveCardTest, FieldsOnlyBufferAndTheCardClearsThem) {
    LogCapture logs;
    model.applyCardField(cardField("intent", "Qualify team size"));
    model.applyCardField(cardField("phrase", "p"));
    // Field names must match exactly: "Intent" fails on case and " status" on the leading space.
    // The expected text passes through Log::priv just as a private value would, so it does not
    // depend on the privacy setting.
    for (const QString& name : {QStringLiteral("Intent"), QStringLiteral(" status"), QStringLiteral("mode")}) {
        model.applyCardField(cardField(name, "x"));
        EXPECT_TRUE(logs.contains("movecard-vm", LogLevel::Error, QStringLiteral("Unknown card field: %1").arg(Log::priv(name))));
    }
    EXPECT_EQ(model.bufferedIntent(), "Qualify team size");
    // A buffered phrase is not displayed, so the card still counts as empty although "phrase" has
    // arrived.
    EXPECT_TRUE(model.isEmpty());

    model.applyCardUpdate(card("committed"));
    EXPECT_FALSE(model.bufferedIntent());
    EXPECT_FALSE(model.bufferedPhrase());
    // The card's own intent is used, not the buffered "Qualify team size".
    EXPECT_EQ(model.content()->intent, "Qualify");
}

TEST_F(MoveCardTest, APreviewShowsUntilACardArrivesAndNeverHidesOne) {
    QSignalSpy displayChanges(&model, &MoveCardViewModel::displayPhraseChanged);
    model.applyCardPhrasePreview(preview("previewed"));
    EXPECT_EQ(model.displayPhrase(), "previewed");
    EXPECT_FALSE(model.isEmpty());
    model.applyCardUpdate(card("committed"));
    EXPECT_EQ(model.displayPhrase(), "committed");
    EXPECT_FALSE(model.previewedPhrase());
    // With a card in place a preview no longer affects the displayed phrase, so late previews
    // cannot replace a committed one.
    model.applyCardPhrasePreview(preview("later"));
    EXPECT_EQ(model.displayPhrase(), "committed");
    // Three events have been applied by now. The bound is a minimum, so extra notifications are
    // tolerated.
    EXPECT_GE(displayChanges.size(), 3);

    model.applyCardPhrasePreview(preview(""));
    model.resetForNewCall();
    // An empty preview is still a preview: the display phrase is present with no text, and the
    // card is not empty. The same text was applied before the reset, so this one must count even
    // though it repeats the earlier one.
    model.applyCardPhrasePreview(preview(""));
    EXPECT_EQ(model.displayPhrase(), "");
    EXPECT_FALSE(model.isEmpty());
}

TEST_F(MoveCardTest, EmptyObjectiveAndKeyFactsCountAsAbsent) {
    CardUpdate update = card("p");
    // The value is assigned but has no text. The display accessors must report it as missing, so
    // the view need not tell an empty objective from an absent one.
    update.nextObjective = QString();
    update.keyFacts = QStringList();
    model.applyCardUpdate(update);
    EXPECT_FALSE(model.displayNextObjective());
    EXPECT_FALSE(model.displayKeyFacts());
    update.nextObjective = QStringLiteral("Budget");
    update.keyFacts = QStringList{"Evaluating options"};
    model.applyCardUpdate(update);
    EXPECT_EQ(model.displayNextObjective(), "Budget");
    EXPECT_EQ(model.displayKeyFacts(), QStringList{"Evaluating options"});
}

TEST_F(MoveCardTest, ResetDuringAGlowEndsItForGood) {
    model.applyCardUpdate(card("p"));
    model.resetForNewCall();
    EXPECT_FALSE(model.isGlowing());
    EXPECT_TRUE(model.isEmpty());
    EXPECT_FALSE(model.lastUpdateAt());
    // Attached after the reset, so it counts only late signals. Advancing 1 s goes well past the
    // 0.4 s at which the cancelled glow would have ended.
    QSignalSpy glow(&model, &MoveCardViewModel::isGlowingChanged);
    advanceAndSettle(clock, 1);
    EXPECT_EQ(glow.size(), 0);
}

// Objections and signals

class ObjectionsSignalsTest : public ::testing::Test {
protected:
    ManualClock clock;
    // 8 is the number of seconds a card is held and 10 the number a candidate chip stays; the
    // times in the tests below are worked out from these two.
    ObjectionsSignalsViewModel model{clock.wallClock(), 8, 10, clock.sleepFunction()};
    LogCapture logs;

    // The display state is a variant, and IdleCard is the alternative it returns to when the hold
    // ends or the model is reset.
    bool idle() const { return std::holds_alternative<IdleCard>(model.displayState()); }
    QStringList candidateIds() const {
        QStringList ids;
        for (const auto& c : model.candidateChips()) ids.append(c.id);
        return ids;
    }
};

TEST_F(ObjectionsSignalsTest, EveryCardShowingFireRestartsTheFullHold) {
    model.applyObjectionFire(objection("price"));
    EXPECT_TRUE(logs.contains("objections-signals-vm", LogLevel::Info, "Objection fired: price"));
    advanceAndSettle(clock, 5);
    // Fired at 5 s, which moves the end of the hold from 8 s to 13 s. It has the same objection id
    // as the first fire, and still replaces the card.
    model.applyObjectionFire(objection("timing"));
    EXPECT_EQ(model.lastFireAt(), clock.now());
    advanceAndSettle(clock, 3);  // 8 s after the first
    EXPECT_EQ(std::get<ObjectionContent>(model.displayState()).tag, "timing");
    advanceAndSettle(clock, 5);  // 8 s after the second
    EXPECT_TRUE(idle());
    // The end of the hold clears the card but not the time of the last fire; resetForNewCall does
    // that.
    EXPECT_TRUE(model.lastFireAt().has_value());
}

TEST_F(ObjectionsSignalsTest, SignalsReplaceTheCardAndKeepTheirChipsByIdWhileDemotionsOnlyTouchTheChip) {
    // The objection that follows takes over the card, but the signal's chip stays, with a label
    // derived from its tag: "pain_acknowledged" becomes "Pain".
    model.applySignalFire(signal("sig-1", "pain_acknowledged"));
    model.applyObjectionFire(objection("price"));
    EXPECT_EQ(model.displayCard().kind, CardKind::Objection);
    ASSERT_EQ(model.signalChips().size(), 1);
    EXPECT_EQ(model.signalChips()[0].label, "Pain");

    model.applySignalFire(signal("sig-2", "budget_confirmed"));
    // The whole state is kept for comparison, since a demotion may change the chip's state and
    // confidence but nothing on the card.
    const auto held = model.displayState();
    advanceAndSettle(clock, 2);
    model.applySignalFire(signal("sig-2", "budget_confirmed", QStringLiteral("demoted"), 0.3));
    EXPECT_EQ(model.displayState(), held);
    EXPECT_EQ(model.signalChips()[1].state, SignalChipState::Demoted);
    EXPECT_EQ(model.signalChips()[1].confidence, 0.3);
    EXPECT_TRUE(logs.contains("objections-signals-vm", LogLevel::Info, "Signal fired: budget_confirmed state=demoted"));
    // The signal fired 2 s before its demotion, so 6 s more completes the original 8 s. A
    // restarted hold would still show the card here.
    advanceAndSettle(clock, 6);  // the demotion did not restart the hold
    EXPECT_TRUE(idle());

    // The state is compared with case, so "Demoted" counts as an ordinary fire: the existing chip
    // turns active again and the card returns.
    model.applySignalFire(signal("sig-2", "budget_confirmed", QStringLiteral("Demoted")));
    EXPECT_EQ(model.signalChips()[1].state, SignalChipState::Active);
    EXPECT_EQ(model.displayCard().kind, CardKind::Signal);
    EXPECT_EQ(model.displayCard().advice, "");  // no guidance

    // Chips are keyed by signal id, not by tag. A third id adds a chip although its label equals
    // the first one's, while firing sig-2 again added none.
    model.applySignalFire(signal("sig-3", "pain_acknowledged"));
    EXPECT_EQ(model.signalChips().size(), 3);
    EXPECT_EQ(model.signalChips()[2].label, model.signalChips()[0].label);
}

TEST_F(ObjectionsSignalsTest, ADemotionOfAnUnknownSignalIsLoggedAndIgnored) {
    // There is no chip to demote, so none is created, no card is shown, and the event leaves just
    // an error line.
    model.applySignalFire(signal("sig-9", "pricing_question", QStringLiteral("demoted")));
    EXPECT_TRUE(model.signalChips().isEmpty());
    EXPECT_TRUE(idle());
    EXPECT_TRUE(logs.contains("objections-signals-vm", LogLevel::Error, "Signal demotion for unknown signal_id=sig-9 ignored"));
}

TEST_F(ObjectionsSignalsTest, CandidatesKeepTheTwoNewestAndFadeFromTheirFirstAppearance) {
    model.insertCandidate(candidate("A"));
    advanceAndSettle(clock, 4);
    model.insertCandidate(candidate("B"));
    // The id decides whether a candidate is already listed, so a different kind does not add a
    // second row.
    model.insertCandidate(candidate("B", CardKind::Signal));  // already listed
    advanceAndSettle(clock, 1);
    // The times so far are A at 0 s, B at 4 s and C at 5 s. The third entry exceeds the limit of
    // two and pushes out A, the oldest.
    model.insertCandidate(candidate("C"));
    EXPECT_EQ(candidateIds(), (QStringList{"B", "C"}));
    // One sleeper each for B and C. The count also shows that the repeated insert of B started no
    // second timer.
    EXPECT_EQ(clock.pendingSleepers(), 2u);  // A's fade was cancelled
    EXPECT_TRUE(logs.contains("objections-signals-vm", LogLevel::Info, "Candidate chip shown: objection C"));

    // Reaches 14 s, which is B's 4 s plus 10 s; C, from 5 s, goes one second later.
    advanceAndSettle(clock, 9);  // B shown 10 s ago
    EXPECT_EQ(candidateIds(), QStringList{"C"});
    advanceAndSettle(clock, 1);
    EXPECT_TRUE(candidateIds().isEmpty());
}

TEST_F(ObjectionsSignalsTest, AFireRemovesTheCandidateOfItsTagAtOnce) {
    // Listed as a signal and removed by an objection: the match is on the tag, whatever the kind.
    model.insertCandidate(candidate("pricing_question", CardKind::Signal));
    // The view draws both as one change of the card: the card comes first.
    bool cardShownFirst = false;
    // The slot runs while the row is being removed, inside applyObjectionFire, so it sees the
    // display state at that very moment rather than after the call.
    QObject::connect(model.candidateChipList(), &QAbstractItemModel::rowsRemoved, &model,
                     [&] { cardShownFirst = !idle(); });
    model.applyObjectionFire(objection("pricing_question"));
    EXPECT_TRUE(model.candidateChips().isEmpty());
    EXPECT_TRUE(cardShownFirst);
    // Lets the cancelled fade finish unwinding before the sleepers are counted.
    tx::test::settle();
    EXPECT_EQ(clock.pendingSleepers(), 1u);  // only the hold

    // The same fire again changes nothing that is drawn.
    QSignalSpy display(&model, &ObjectionsSignalsViewModel::displayStateChanged);
    // The fire restarts the hold, but the new card equals the shown one, so no change is announced
    // and the view has nothing to redraw.
    model.applyObjectionFire(objection("pricing_question"));
    EXPECT_EQ(display.size(), 0);
}

TEST_F(ObjectionsSignalsTest, ResetClearsEverythingAndCancelledTimersStayQuiet) {
    model.applySignalFire(signal("sig-1", "x"));
    // Two timers are now pending, the 8 s hold and the 10 s fade. Advancing 20 s after the reset
    // passes both, so either one surviving could show up.
    model.insertCandidate(candidate("A"));
    model.resetForNewCall();
    EXPECT_TRUE(idle());
    EXPECT_TRUE(model.signalChips().isEmpty());
    EXPECT_TRUE(model.candidateChips().isEmpty());
    EXPECT_FALSE(model.lastFireAt());
    QSignalSpy display(&model, &ObjectionsSignalsViewModel::displayStateChanged);
    advanceAndSettle(clock, 20);
    EXPECT_EQ(display.size(), 0);
}

// Phase breadcrumb

class BreadcrumbTest : public ::testing::Test {
protected:
    ManualClock clock;
    // The first phase starts out active and the rest muted; the test with an unknown phase relies
    // on this.
    PhaseBreadcrumbViewModel model{{"A", "B", "C"}, clock.wallClock()};
    LogCapture logs;
};

TEST_F(BreadcrumbTest, TransitionsPickOrderIndexThenPhaseIndexThenTheName) {
    using S = PhaseState;
    struct Case {
        const char* toPhase;
        qint64 phaseIndex;
        std::optional<qint64> orderIndex;
        QList<S> states;
        const char* log;
    };
    // Rows in turn: order index 2 beats phase index 0 and name A; without an order index, phase
    // index 1 beats name C; order index 5 is outside three phases, so phase index 1 is used; -1
    // and 7 are both outside, so name B gives index 1; phase index 3 equals the count and is also
    // outside, so name A gives index 0. Only the fallback to the name logs an error.
    const Case cases[] = {
        {"A", 0, 2, {S::Done, S::Done, S::Active}, nullptr},
        {"C", 1, std::nullopt, {S::Done, S::Active, S::Muted}, nullptr},
        {"A", 1, 5, {S::Done, S::Active, S::Muted}, nullptr},
        {"B",
         7,
         -1,
         {S::Done, S::Active, S::Muted},
         "Phase transition: orderIndex -1 + phaseIndex 7 not in bounds; using id B → index 1"},
        {"A",
         3,
         std::nullopt,
         {S::Active, S::Muted, S::Muted},
         "Phase transition: orderIndex nil + phaseIndex 3 not in bounds; using id A → index 0"},
    };
    // The expected lines contain phase ids in clear text, which needs private logging on. The
    // checks in the loop do not end the test when they fail, so the line that switches it off
    // again is still reached.
    Log::setPrivateLoggingEnabled(true);
    for (const Case& c : cases) {
        // Restores the starting states, so that a row cannot pass on what the row before it left
        // behind.
        model.setPhases(PhaseBreadcrumbViewModel::itemsFromNames({"A", "B", "C"}));
        logs.clear();
        // Gives each row its own time; otherwise lastTransitionAt could match from the previous
        // row.
        clock.advanceSeconds(1);
        model.applyPhaseTransition(c.toPhase, c.phaseIndex, c.orderIndex);
        EXPECT_EQ(states(model), c.states) << c.toPhase;
        EXPECT_EQ(model.lastTransitionAt(), clock.now());
        if (c.log)
            EXPECT_TRUE(logs.contains("breadcrumb-vm", LogLevel::Error, QString::fromUtf8(c.log)));
        else
            EXPECT_TRUE(logs.records("breadcrumb-vm").size() == 1);  // the info line only
    }
    Log::setPrivateLoggingEnabled(false);
}

TEST_F(BreadcrumbTest, AnUnknownPhaseOutOfBoundsChangesNothing) {
    // Both indexes are outside the list and no phase is called Z, so no rule picks a target. The
    // states stay as constructed, and one error line is the only trace.
    model.applyPhaseTransition("Z", 9, 9);
    EXPECT_EQ(states(model), (QList<PhaseState>{PhaseState::Active, PhaseState::Muted, PhaseState::Muted}));
    EXPECT_FALSE(model.lastTransitionAt());
    EXPECT_EQ(logs.records("breadcrumb-vm").size(), 1);
    EXPECT_EQ(logs.records("breadcrumb-vm")[0].level, LogLevel::Error);

    model.resetForNewCall();
    // A reset removes the phases themselves, so even index 0 is out of bounds and the name A is no
    // longer found. Phases have to be set again before transitions can work.
    model.applyPhaseTransition("A", 0, 0);
    EXPECT_TRUE(model.phases().isEmpty());
    EXPECT_FALSE(model.lastTransitionAt());
}

TEST_F(BreadcrumbTest, RepeatedAndBackwardTransitionsRestateEveryPhase) {
    model.applyPhaseTransition("C", 2, std::nullopt);
    const QDateTime first = *model.lastTransitionAt();
    clock.advanceSeconds(2);
    // Moving to the phase that is already active still counts as a transition and renews its time.
    model.applyPhaseTransition("C", 2, std::nullopt);
    EXPECT_GT(*model.lastTransitionAt(), first);
    // Going back recomputes the whole list from the target: phases after it return to muted and
    // keep no Done mark from the earlier pass.
    model.applyPhaseTransition("A", 0, std::nullopt);
    EXPECT_EQ(states(model), (QList<PhaseState>{PhaseState::Active, PhaseState::Muted, PhaseState::Muted}));

    PhaseBreadcrumbViewModel twins({"X", "X"}, clock.wallClock());
    // Index 5 is out of bounds, so the name decides. With two equal names the first match wins and
    // just one phase becomes active.
    twins.applyPhaseTransition("X", 5, std::nullopt);
    EXPECT_EQ(states(twins), (QList<PhaseState>{PhaseState::Active, PhaseState::Muted}));
}

// Discovery coverage

TEST(Discovery, TicksCheckRubricItemsOnceAndCompleteTheList) {
    ManualClock clock;
    DiscoveryViewModel model(clock.wallClock());
    // Nothing checked out of no items does not count as complete.
    EXPECT_FALSE(model.isComplete());
    EXPECT_EQ(model.checkedCount(), 0);
    model.loadRubric({{"r1", "Current process"}, {"r2", "Main pain"}, {"r3", "Budget"}});

    model.applyDiscoveryTick(tick("r2", "first quote"));
    const QDateTime firstTick = clock.now();
    clock.advanceSeconds(1);
    // The first tick of an item wins: a repeat changes neither its quote nor its time.
    model.applyDiscoveryTick(tick("r2", "second quote"));
    EXPECT_EQ(model.items()[1].quote, "first quote");
    EXPECT_EQ(model.items()[1].tickedAt, firstTick);
    EXPECT_EQ(model.items()[1].name, "Main pain");

    // An id that is not in the rubric is appended as an item that is already checked, named by the
    // tick. The rubric's own r1 stays unchecked.
    model.applyDiscoveryTick(tick("R1"));  // ids are case-sensitive
    EXPECT_EQ(model.items().size(), 4);
    EXPECT_EQ(model.items()[3].name, "R1");
    EXPECT_TRUE(model.items()[3].isChecked);
    // Three of four items are checked now (r2, R1, r1). The appended item counts towards the
    // total, and r3 completes it.
    model.applyDiscoveryTick(tick("r1"));
    EXPECT_FALSE(model.completedAt());
    clock.advanceSeconds(1);
    model.applyDiscoveryTick(tick("r3"));
    EXPECT_TRUE(model.isComplete());
    EXPECT_EQ(model.completedAt(), clock.now());

    // Loading a rubric starts over: earlier checks and the completion time are dropped, even for
    // an id that had been ticked.
    model.loadRubric({{"r1", "Current process"}});
    EXPECT_FALSE(model.completedAt());
    EXPECT_FALSE(model.items()[0].isChecked);
}

TEST(Discovery, ATickWithoutRubricCompletesAtOnceAndTheClockIsReadTwice) {
    int reads = 0;
    const QDateTime start(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC);
    // Each read returns one second more than the last. The tick time and the completion time can
    // therefore differ only if they come from separate reads.
    DiscoveryViewModel model([&] { return start.addSecs(reads++); });
    model.applyDiscoveryTick(tick("team_size"));
    EXPECT_TRUE(model.isComplete());
    EXPECT_GT(*model.completedAt(), *model.items()[0].tickedAt);
}

TEST(Discovery, TwinRubricIdsNeverComplete) {
    DiscoveryViewModel model;
    model.loadRubric({{"x", "One"}, {"x", "Two"}});
    // A tick checks the first item with its id, and the next tick finds that same item already
    // checked. The second twin is never reached, so the count stays at 1 of 2.
    model.applyDiscoveryTick(tick("x"));
    model.applyDiscoveryTick(tick("x"));
    EXPECT_EQ(model.checkedCount(), 1);
    EXPECT_FALSE(model.isComplete());
}

// End-of-call tallies

TEST(Summary, RecordsEachObjectionAndSignalOnceAndClampsChips) {
    ManualClock clock;
    EndOfCallSummaryViewModel model(clock.wallClock());
    LogCapture logs;
    model.applyObjectionFire(objection("price", "obj-1"));
    const QDateTime first = clock.now();
    clock.advanceSeconds(1);
    // Same id, other tag, one second later. The entry must keep the first tag and the first time.
    ObjectionFire again = objection("timing", "obj-1");
    model.applyObjectionFire(again);
    ASSERT_EQ(model.objectionsHandled().size(), 1);
    EXPECT_EQ(model.objectionsHandled()[0], (ObjectionEntry{"obj-1", "price", "cost", first}));

    // A demotion of an id not seen before is still tallied here, whereas the objections model
    // ignores it.
    model.applySignalFire(signal("sig-1", "t", QStringLiteral("demoted")));
    EXPECT_EQ(model.signalsFired().size(), 1);

    // Values are limited to 0 through 1 and a NaN becomes 0. The NaN follows 0.3, so the 0 must
    // come from this update and not from a leftover value.
    const std::pair<double, double> values[] = {{1.7, 1.0}, {-0.2, 0.0}, {0.3, 0.3}, {std::nan(""), 0.0}};
    for (const auto& [sent, kept] : values) {
        model.applyChipUpdate(chip("mood", sent));
        EXPECT_EQ(model.chipSnapshot().mood, kept) << sent;
    }
    const ChipSummary before = model.chipSnapshot();
    // Kinds must match exactly in this model: "Mood", which the chips model accepts, is rejected
    // here.
    for (const QString& kind : {QStringLiteral("Mood"), QStringLiteral(" mood")}) {
        model.applyChipUpdate(chip(kind, 0.9));
        EXPECT_TRUE(logs.contains("summary-vm", LogLevel::Error,
                                  QStringLiteral("EndOfCallSummaryViewModel ignoring unknown chip kind=%1").arg(kind)));
    }
    EXPECT_EQ(model.chipSnapshot(), before);

    model.reset();
    EXPECT_TRUE(model.objectionsHandled().isEmpty());
    EXPECT_TRUE(model.signalsFired().isEmpty());
    EXPECT_EQ(model.chipSnapshot(), ChipSummary{});
}

TEST(Summary, QualityScore) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double chips;
        int signalCount;
        bool objection;
        double phases;
        double discovery;
        int score;
    };
    // The first three rows show the parts: the floor is 10, chips at 0.5 add 7.5 to make 17.5, and
    // an objection adds 10 more to make 27.5. Seven signals with fractions above 1 still give 100.
    // Negative, NaN and infinite fractions count as 0, so an infinite discovery value earns
    // nothing and the score stays at 18.
    const Case cases[] = {
        {0.5, 0, false, 0, 0, 18},  // R = 17.5 rounds away from zero
        {0.5, 0, true, 0, 0, 28},   // R = 27.5
        {0, 0, false, 0, 0, 10},    // the lowest reachable score
        {1, 5, true, 1, 1, 100},
        {1, 7, true, 1.5, 2, 100},
        {0.5, 2, true, 0.5, 0.5, 59},  // R = 58.5
        {0.5, 0, false, -1, -3, 18},
        {0.5, 0, false, std::nan(""), inf, 18},
        {0.5, 0, false, -inf, std::nan(""), 18},
    };
    for (const Case& c : cases) {
        // Tallies build up inside a model, so every row needs a new one.
        EndOfCallSummaryViewModel model;
        for (const char* kind : {"mood", "engagement", "interest", "direction"}) model.applyChipUpdate(chip(kind, c.chips));
        // Every signal gets its own id, because a repeated id would be tallied once.
        for (int i = 0; i < c.signalCount; ++i) model.applySignalFire(signal(QString::number(i), "t"));
        if (c.objection) model.applyObjectionFire(objection("price"));
        EXPECT_EQ(model.qualityScore(c.phases, c.discovery), c.score)
            << c.chips << " " << c.signalCount << " " << c.phases << " " << c.discovery;
    }
}
