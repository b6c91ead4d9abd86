/*
 * Drives the transcript model with hand-made deltas on a manual clock and checks the turns it
 * keeps and the list model over them. A delta opens a turn for its speaker, grows or closes that
 * speaker's open turn, or is dropped. An accepted delta also starts a sweep loop that sleeps on
 * the same clock, closes idle turns and later releases the words of settled ones. Sweeps run only
 * when the clock is advanced, so tests that depend on them step it and let the loop settle after
 * each step.
 */
#include "Guidance/TranscriptViewModel.h"

#include "GuidanceTestSupport.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

using namespace tx;
using tx::test::advanceAndSettle;
using tx::test::ManualClock;

namespace {

TranscriptDelta delta(QString speaker, QString text, bool isFinal = false) {
    return TranscriptDelta{
        .type = "transcript.delta", .version = 1, .timestamp = {}, .speaker = speaker, .text = text, .isFinal = isFinal};
}

class TranscriptTest : public ::testing::Test {
protected:
    ManualClock clock;
    // 4 is the idle threshold and 1 the time between sweeps, both in seconds. The clock comes
    // first in the class because the model reads it and sleeps on it.
    TranscriptViewModel model{clock.wallClock(), 4, 1, clock.sleepFunction()};
    LogCapture logs;

    const QList<TranscriptTurn>& turns() { return model.turns(); }
    void apply(const TranscriptDelta& d) { model.applyTranscriptDelta(d); }
};

}  // namespace

TEST_F(TranscriptTest, UnknownSpeakersAreLoggedAndDropped) {
    // Speaker names must match exactly: a different case, an empty name and a leading space are
    // refused, and none of them starts the sweep.
    for (const QString& speaker : {QStringLiteral("REP"), QString(), QStringLiteral(" rep")}) {
        apply(delta(speaker, "hello"));
        EXPECT_TRUE(logs.contains("transcript", LogLevel::Error,
                                  QStringLiteral("Dropping transcript.delta with unknown speaker=%1").arg(speaker)));
    }
    EXPECT_TRUE(turns().isEmpty());
    EXPECT_FALSE(model.isAutoFinalizing());
}

TEST_F(TranscriptTest, BlankDeltasAreDroppedButALineBreakCountsAsText) {
    apply(delta("rep", "  "));
    EXPECT_TRUE(turns().isEmpty());
    EXPECT_FALSE(model.isAutoFinalizing());
    apply(delta("rep", " \t", true));  // final, but nothing to close
    EXPECT_TRUE(turns().isEmpty());

    // A line break opens a turn although it holds no words, so a turn may have text and an empty
    // word list.
    apply(delta("rep", "\n"));
    ASSERT_EQ(turns().size(), 1);
    EXPECT_TRUE(turns()[0].words.isEmpty());
    EXPECT_EQ(turns()[0].rawText, "\n");
    EXPECT_TRUE(model.isAutoFinalizing());
}

TEST_F(TranscriptTest, AGrowingUtteranceUpdatesOneTurnInPlace) {
    QSignalSpy inserted(model.turnList(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(model.turnList(), &QAbstractItemModel::dataChanged);
    apply(delta("rep", "alpha"));
    // A copy, because the turn changes in place and a reference would show the new state.
    const TranscriptTurn opened = turns()[0];
    clock.advanceSeconds(0.3);
    apply(delta("rep", "alpha, beta"));

    ASSERT_EQ(turns().size(), 1);
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(changed.size(), 1);
    const TranscriptTurn& turn = turns()[0];
    EXPECT_EQ(turn.id, opened.id);
    EXPECT_EQ(turn.words[0].id, opened.words[0].id);
    // Words are matched without their punctuation: "alpha" and "alpha," count as the same word, so
    // the id stays and the text changes.
    EXPECT_EQ(turn.words[0].text, "alpha,");
    EXPECT_EQ(turn.words[1].appearedAt, clock.now());
    EXPECT_EQ(turn.createdAt, opened.createdAt);
    EXPECT_EQ(turn.lastUpdatedAt, clock.now());

    // The turn's own word list changes word by word.
    auto* words = model.turnList()->words(0);
    EXPECT_EQ(words->rows(), turn.words);
}

// Words keep their ids up to the first difference. With "alpho" in place of "alpha" that is the
// first word, so "beta" is renewed too, though its text is the same.
TEST_F(TranscriptTest, AChangedFirstWordRenewsEveryWord) {
    apply(delta("rep", "alpha beta"));
    const auto before = turns()[0].words;
    clock.advanceSeconds(0.3);
    apply(delta("rep", "alpho beta"));
    EXPECT_NE(turns()[0].words[0].id, before[0].id);
    EXPECT_NE(turns()[0].words[1].id, before[1].id);
}

TEST_F(TranscriptTest, FinalDeltasCloseTheTurnAndTheNextDeltaOpensANewOne) {
    apply(delta("rep", "we should meet"));
    clock.advanceSeconds(0.5);
    // An empty final delta closes the open turn and keeps its text and words; it does not
    // overwrite them with nothing.
    apply(delta("rep", "", true));
    ASSERT_EQ(turns().size(), 1);
    EXPECT_TRUE(turns()[0].isFinal);
    EXPECT_EQ(turns()[0].rawText, "we should meet");
    EXPECT_EQ(turns()[0].words.size(), 3);
    EXPECT_EQ(turns()[0].lastUpdatedAt, clock.now());

    clock.advanceSeconds(0.5);
    apply(delta("rep", "next"));
    EXPECT_EQ(turns().size(), 2);
}

TEST_F(TranscriptTest, RepeatGuardMeasuresOneSecondOnTheWallClock) {
    struct Case {
        bool firstFinal;
        bool secondFinal;
        double after;
        int turns;
        bool moved;  // the latest turn's update time moved
    };
    const Case cases[] = {
        {false, false, 0.5, 1, false},  // same open text within 1 s: dropped
        {false, false, 1.0, 1, true},   // 1 s later: applied, keeps the turn open
        {true, true, 0.9, 1, false},    // final repeat within 1 s: dropped
        {true, true, 1.0, 2, true},     // 1 s or later: a second turn
        {true, false, 0.5, 2, true},    // flags differ: a new open turn
    };
    for (const Case& c : cases) {
        // Cases start from an empty transcript while the clock runs on between them. A dropped
        // repeat leaves lastUpdatedAt at the first delta's time, so comparing it with now tells
        // dropped from applied.
        model.resetForNewCall();
        apply(delta("customer", "same words", c.firstFinal));
        clock.advanceSeconds(c.after);
        apply(delta("customer", "same words", c.secondFinal));
        EXPECT_EQ(turns().size(), c.turns) << c.after;
        EXPECT_EQ(turns().last().lastUpdatedAt == clock.now(), c.moved) << c.after;
    }
}

// Open turns are kept by speaker, so the customer's turn in between does not close the rep's, and
// the order stays that of the first deltas.
TEST_F(TranscriptTest, OverlappingSpeakersGrowTheirOwnTurnsWhereTheyStand) {
    apply(delta("rep", "so"));
    apply(delta("customer", "yes"));
    clock.advanceSeconds(0.2);
    apply(delta("rep", "so tell me"));
    ASSERT_EQ(turns().size(), 2);
    EXPECT_EQ(turns()[0].speaker, TranscriptSpeaker::Rep);
    EXPECT_EQ(turns()[0].rawText, "so tell me");
    EXPECT_EQ(turns()[1].speaker, TranscriptSpeaker::Customer);
}

TEST_F(TranscriptTest, AFinalDeltaWithTextAndNoOpenTurnIsFinalAtOnce) {
    apply(delta("rep", "Thanks for making time today.", true));
    ASSERT_EQ(turns().size(), 1);
    EXPECT_TRUE(turns()[0].isFinal);
    EXPECT_EQ(turns()[0].words.size(), 5);
}

TEST_F(TranscriptTest, TheSweepClosesTurnsIdleForTheThresholdAndLogsTheirAge) {
    // The sweep runs at 1, 2, 3 and 4 s. At 4 s the rep has been idle for 4 s and is closed; the
    // customer, who spoke at 1 s, has been idle for 3 s and stays open.
    apply(delta("rep", "first"));
    advanceAndSettle(clock, 1);
    apply(delta("customer", "second"));
    advanceAndSettle(clock, 1);
    advanceAndSettle(clock, 1);
    advanceAndSettle(clock, 0.9);  // rep idle 3.9 s, no sweep at that instant
    EXPECT_FALSE(turns()[0].isFinal);
    advanceAndSettle(clock, 0.1);  // sweep at 4 s: rep idle 4.0 s
    EXPECT_TRUE(turns()[0].isFinal);
    EXPECT_FALSE(turns()[1].isFinal);
    EXPECT_TRUE(
        logs.contains("transcript", LogLevel::Info, "TranscriptViewModel auto-finalized turn 0 for speaker rep (age=4s)"));
}

TEST_F(TranscriptTest, TheLoggedAgeIsTruncatedToWholeSeconds) {
    apply(delta("customer", "hello"));
    for (int i = 0; i < 3; ++i) advanceAndSettle(clock, 1);
    // The sleep due at 4 s wakes only after the clock has jumped from 3 to 4.7 s, and the age of
    // 4.7 s is logged as 4.
    advanceAndSettle(clock, 1.7);  // the fourth sweep reads the clock at 4.7 s
    EXPECT_TRUE(turns()[0].isFinal);
    EXPECT_TRUE(
        logs.contains("transcript", LogLevel::Info, "TranscriptViewModel auto-finalized turn 0 for speaker customer (age=4s)"));
}

TEST_F(TranscriptTest, ResetStopsTheLoopAndTheNextDeltaStartsANewOne) {
    apply(delta("rep", "hello"));
    EXPECT_EQ(clock.pendingSleepers(), 1u);
    model.resetForNewCall();
    // Lets the stopped loop finish, so that its sleeper is gone before the count is read.
    tx::test::settle();
    EXPECT_TRUE(turns().isEmpty());
    EXPECT_FALSE(model.isAutoFinalizing());
    EXPECT_EQ(clock.pendingSleepers(), 0u);

    apply(delta("rep", "again"));
    EXPECT_TRUE(model.isAutoFinalizing());
    // Five steps take the new loop past the 4 s threshold, which shows that it really sweeps.
    for (int i = 0; i < 5; ++i) advanceAndSettle(clock, 1);
    EXPECT_TRUE(turns()[0].isFinal);
}

TEST_F(TranscriptTest, ConsumeAppliesOnlyTranscriptDeltas) {
    QCoro::waitFor(model.consume(delta("rep", "hi")));
    QCoro::waitFor(
        model.consume(CardField{.type = "card.field", .version = 1, .timestamp = {}, .field = "intent", .value = "x"}));
    EXPECT_EQ(turns().size(), 1);
}

TEST_F(TranscriptTest, TheViewsReadEachTurnsTextNewestMomentAndLastWordCount) {
    QSignalSpy counts(&model, &TranscriptViewModel::lastTurnWordCountChanged);
    // -1 stands for no turn at all, which no word count can be mistaken for.
    EXPECT_EQ(model.lastTurnWordCount(), -1);
    // The double space adds no empty word: the count is 3.
    apply(delta("customer", "we are  looking"));
    const QDateTime opened = clock.now();
    clock.advanceSeconds(0.5);
    apply(delta("customer", "we are looking at options", true));
    // A punctuation-only change is no new word.
    clock.advanceSeconds(0.5);
    apply(delta("rep", "Sure"));
    apply(delta("rep", "Sure."));
    EXPECT_EQ(model.lastTurnWordCount(), 1);
    EXPECT_EQ(counts.size(), 3);  // 3, 5, then the rep's turn: 1, once

    auto* list = model.turnList();
    const auto role = [&](const char* name) { return list->roleNames().key(name); };
    const QModelIndex first = list->index(0);
    EXPECT_EQ(first.data(role("displayText")).toString(), "we are looking at options");
    // The newest words arrived with the second delta, 0.5 s after the turn was opened.
    EXPECT_EQ(first.data(role("latestAt")).toDateTime(), opened.addMSecs(500));
    EXPECT_NE(first.data(role("words")).value<QObject*>(), nullptr);
}

TEST_F(TranscriptTest, FinalTurnsLetGoOfTheirWordsAfterTheThreshold) {
    // One turn is final from the start and the other open, so both ways into the settled state are
    // covered.
    apply(delta("customer", "we are looking", true));
    apply(delta("rep", "still talking"));
    auto* list = model.turnList();
    const int wordsRole = list->roleNames().key("words");
    for (int i = 0; i < 3; ++i) advanceAndSettle(clock, 1);
    EXPECT_NE(list->words(0), nullptr);
    EXPECT_NE(list->words(1), nullptr);

    // The sweep at 4 s closes the open turn; at 5 s both have been still
    // past the threshold and are drawn from their text alone.
    QSignalSpy changed(list, &QAbstractItemModel::dataChanged);
    advanceAndSettle(clock, 1);
    EXPECT_TRUE(turns()[1].isFinal);
    EXPECT_NE(list->words(1), nullptr);
    advanceAndSettle(clock, 1);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(list->words(row), nullptr);
        EXPECT_EQ(list->index(row).data(wordsRole).value<QObject*>(), nullptr);
    }
    EXPECT_EQ(list->index(0).data(list->roleNames().key("displayText")).toString(), "we are looking");
    // The records keep only what a settled turn is drawn and followed by.
    EXPECT_TRUE(turns()[1].words.isEmpty());
    EXPECT_EQ(turns()[1].wordCount, 2);
    EXPECT_EQ(model.lastTurnWordCount(), 2);
    // Both words came with the opening delta, so the newest moment is the time the turn was
    // created. It must stay readable after the words are gone.
    EXPECT_EQ(list->index(1).data(list->roleNames().key("latestAt")).toDateTime(), turns()[1].createdAt);
    EXPECT_EQ(changed.size(), 3);  // the close, then one release each
}
