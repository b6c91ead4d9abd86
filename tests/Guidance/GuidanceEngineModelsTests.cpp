/*
 * Checks two models behind the coaching panel: one holds the goals, direction and status of the
 * latest guidance update, the other shows one "say this" line at a time. The guidance tests build
 * an update with a small helper, apply it and read the model back. The intervention tests run on a
 * manual clock: a line is applied, perhaps reported as drawn, and then the clock is moved so that
 * the hold and expiry rules act. That order matters, because the draw report starts the minimum
 * display time.
 */
#include "Guidance/GuidanceViewModel.h"
#include "Guidance/InterventionViewModel.h"

#include "GuidanceTestSupport.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

using namespace tx;
using tx::test::advanceAndSettle;
using tx::test::ManualClock;

namespace {

// Each pair is a goal key and its status. Order and duplicates pass through unchanged, which the
// ordering tests rely on.
GuidanceUpdate update(QList<std::pair<QString, QString>> goals, GuidanceDirection direction = {"explore_pain", {}, ""}) {
    GuidanceUpdate u;
    u.type = QStringLiteral("guidance.update");
    u.direction = direction;
    u.status = QStringLiteral("on_track");
    u.stage = QStringLiteral("discovery");
    for (const auto& [key, status] : goals) u.goals.append({key, status, QString(), std::nullopt});
    return u;
}

QStringList keys(const GuidanceViewModel& model) {
    QStringList result;
    for (const auto& goal : model.goals()) result.append(goal.key);
    return result;
}

// Fixed and in UTC, so no result depends on the machine's clock or time zone.
const QDateTime kReceived(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC);

}  // namespace

// Guidance panel

TEST(Guidance, GoalsFollowTheRubricOrderAndOthersKeepTheirArrivalOrder) {
    GuidanceViewModel model;
    model.applyGuidanceUpdate(update({{"budget_owner", "open"}}), kReceived, QUuid::createUuid());
    // No rubric is loaded yet, so the label is made from the key: budget_owner becomes "Budget
    // owner".
    EXPECT_EQ(model.goals()[0].label, "Budget owner");

    model.loadRubric({{"pain", "Main pain"}, {"budget", "Budget"}, {"timeline", "Timeline"}});
    // Of the four goals only timeline and pain are in the rubric, so they come first in rubric
    // order, pain before timeline. Champion and competition follow as they arrived. Budget is in
    // the rubric but not in the update, so it does not appear.
    model.applyGuidanceUpdate(
        update({{"timeline", "answered"}, {"champion", "open"}, {"pain", "answered"}, {"competition", "Answered"}}), kReceived,
        QUuid::createUuid());
    EXPECT_EQ(keys(model), (QStringList{"pain", "timeline", "champion", "competition"}));
    EXPECT_EQ(model.goals()[0].label, "Main pain");
    EXPECT_EQ(model.goals()[2].label, "Champion");
    // Timeline and pain count. The status "Answered" of competition does not, since the comparison
    // is case-sensitive.
    EXPECT_EQ(model.answeredCount(), 2);

    // An update replaces the whole goal list rather than merging into it, so an empty one clears
    // the panel.
    model.applyGuidanceUpdate(update({}), kReceived, QUuid::createUuid());
    EXPECT_TRUE(model.goals().isEmpty());
    EXPECT_EQ(model.answeredCount(), 0);
}

TEST(Guidance, ARubricLoadRelabelsAndReordersShownGoals) {
    GuidanceViewModel model;
    model.applyGuidanceUpdate(update({{"x", "open"}, {"pain", "open"}, {"pain", "answered"}}), kReceived, {});
    // The rubric names pain twice and the first label wins. Both shown pain goals stay, and x,
    // which the rubric lacks, moves behind them.
    model.loadRubric({{"pain", "First"}, {"budget", "Budget"}, {"pain", "Second"}});
    EXPECT_EQ(keys(model), (QStringList{"pain", "pain", "x"}));
    EXPECT_EQ(model.goals()[0].label, "First");

    // Without a rubric the labels fall back to the keys, but the goals keep the order they had;
    // they do not return to the arrival order x, pain, pain.
    model.loadRubric({});
    EXPECT_EQ(model.goals()[0].label, "Pain");
    EXPECT_EQ(keys(model), (QStringList{"pain", "pain", "x"}));
}

TEST(Guidance, DirectionTextsFollowTheLanguageAndTheRubric) {
    GuidanceViewModel model;
    EXPECT_FALSE(model.directionLabel());
    model.loadRubric({{"pain", "Main pain"}});
    model.applyGuidanceUpdate(update({}, {"explore_pain", QStringLiteral("pain"), "Ask why."}), kReceived, {});
    EXPECT_EQ(model.directionLabel(), "Explore the pain");
    EXPECT_EQ(model.directionTarget(), "Main pain");
    EXPECT_EQ(model.directionDetail(), "Ask why.");

    QSignalSpy labelChanges(&model, &GuidanceViewModel::directionLabelChanged);
    // The label is derived again from the stored direction, so a language change needs no new
    // update and signals once.
    model.setLanguage(GuidanceLanguage::De);
    EXPECT_EQ(labelChanges.size(), 1);
    EXPECT_EQ(model.directionLabel(), "Schmerzpunkt vertiefen");

    // Both expected texts are just the keys made readable, even in German: that is the fallback
    // when neither the copy table nor the rubric has the key. An empty detail reads back as no
    // value.
    model.applyGuidanceUpdate(update({}, {"schedule_demo", QStringLiteral("decision_maker"), ""}), kReceived, {});
    EXPECT_EQ(model.directionLabel(), "Schedule demo");
    EXPECT_EQ(model.directionTarget(), "Decision maker");
    EXPECT_FALSE(model.directionDetail());
    model.applyGuidanceUpdate(update({}, {"wrap_up", QString(), ""}), kReceived, {});
    EXPECT_FALSE(model.directionTarget());

    // A reset drops the call's data but keeps the chosen language.
    model.resetForNewCall();
    EXPECT_EQ(model.language(), GuidanceLanguage::De);
    EXPECT_FALSE(model.receiptID());
    EXPECT_FALSE(model.status());
}

TEST(Guidance, RenderReportsOnlyForTheCurrentReceipt) {
    GuidanceViewModel model;
    QStringList calls;
    // The "#" marks a report that carries a sequence, so the plain "guidance.update" expected
    // below also proves that none was passed.
    model.onRendered = [&](const QString& type, std::optional<qint64> sequence, const QDateTime&) {
        calls.append(type + (sequence ? "#" : ""));
    };
    model.onReceiptRendered = [&](const QUuid&, const QDateTime&) { calls.append("receipt"); };
    // With no update applied there is no receipt, and an empty id matches that state: the type is
    // reported, but there is no receipt to report.
    model.noteRendered(std::nullopt, kReceived);
    EXPECT_EQ(calls, QStringList{"guidance.update"});

    const QUuid old = QUuid::createUuid(), current = QUuid::createUuid();
    model.applyGuidanceUpdate(update({}), kReceived, old);
    model.applyGuidanceUpdate(update({}), kReceived, current);
    calls.clear();
    // The second update replaced this receipt, so a late draw report for it must reach neither
    // callback.
    model.noteRendered(old, kReceived);
    EXPECT_TRUE(calls.isEmpty());
    model.noteRendered(current, kReceived);
    EXPECT_EQ(calls, (QStringList{"guidance.update", "receipt"}));
}

// Say-this interventions

namespace {

class InterventionTest : public ::testing::Test {
protected:
    // Must stay above the model: members are initialised in declaration order, and the model's
    // initialiser calls the clock.
    ManualClock clock;
    InterventionViewModel model{clock.uptimeClock(), clock.sleepFunction()};
    LogCapture logs;

    // The age is the gap between the message's own two times, not a reading of the clock: make(5,
    // 60) is a line already shown for 60 s when the message was stamped.
    InterventionUpdate make(qint64 sequence, double ageSeconds = 1) {
        InterventionUpdate u;
        u.type = QStringLiteral("intervention.update");
        u.phrase = QStringLiteral("Say %1").arg(sequence);
        u.sequence = sequence;
        u.shownAt = kReceived;
        u.timestamp = kReceived.addMSecs(qint64(ageSeconds * 1000));
        return u;
    }
    // Each call uses a new receipt id, so sending a sequence again still gives a distinct receipt.
    // The result says whether the model accepted the update.
    bool apply(qint64 sequence, double age = 1) {
        return model.applyInterventionUpdate(make(sequence, age), clock.now(), QUuid::createUuid());
    }
    void release(qint64 sequence, QString reason = QStringLiteral("said")) {
        model.applyInterventionRelease(InterventionRelease{
            .type = "intervention.release", .version = 1, .timestamp = {}, .sequence = sequence, .reason = reason});
    }
    // Needs a shown intervention, because active() is dereferenced without a check.
    void render() { model.noteRendered(model.active()->receiptID, clock.now()); }
    std::optional<qint64> shown() const { return model.active() ? std::optional(model.active()->sequence) : std::nullopt; }
    std::optional<qint64> pending() const {
        return model.pendingReplacement() ? std::optional(model.pendingReplacement()->sequence) : std::nullopt;
    }
};

}  // namespace

TEST_F(InterventionTest, SequencesOnlyMoveForward) {
    // The latest accepted sequence starts at 0 and a new one must be above it, so 0 and negative
    // numbers are refused.
    EXPECT_FALSE(apply(0));
    EXPECT_FALSE(apply(-3));
    EXPECT_TRUE(apply(5));
    EXPECT_FALSE(apply(4));
    EXPECT_EQ(shown(), 5);
    EXPECT_TRUE(apply(5));  // a re-send of the shown one
    release(5);
    // An equal sequence is accepted only while that line is shown. Once released, 5 cannot come
    // back.
    EXPECT_FALSE(apply(5));
    EXPECT_FALSE(shown());
    EXPECT_EQ(model.lastReleaseReason(), "said");
}

TEST_F(InterventionTest, AnUpdateSixtySecondsOldIsDroppedAndEndsTheDisplay) {
    ASSERT_TRUE(apply(4));
    // The limit is inclusive: exactly 60 s is too old. The refused update still takes down the 4
    // that was showing.
    EXPECT_FALSE(apply(5, 60.0));
    EXPECT_TRUE(
        logs.contains("intervention-vm", LogLevel::Error, "Dropped expired intervention.update sequence=5 age=60.000000"));
    EXPECT_FALSE(shown());
    EXPECT_EQ(model.lastReleaseReason(), "timeout");
    // The dropped update used up its sequence, so even a fresh copy of 5 is refused.
    EXPECT_FALSE(apply(5, 2));

    // An age of 59.9 s leaves 0.1 s of the 60, hence a deadline 100 ms from now. Accepting a line
    // also clears the last release reason.
    EXPECT_TRUE(apply(6, 59.9));
    EXPECT_EQ(model.active()->displayDeadline(), clock.now().addMSecs(100));
    EXPECT_FALSE(model.lastReleaseReason());

    InterventionUpdate early = make(7);
    // Here shownAt lies after the timestamp, which would give an age of -5 s; it is held at 0.
    early.shownAt = early.timestamp.addSecs(5);
    ASSERT_TRUE(model.applyInterventionUpdate(early, clock.now(), QUuid::createUuid()));
    EXPECT_EQ(model.active()->ageAtReceipt, 0);
}

TEST_F(InterventionTest, ADrawnInterventionStaysTwoAndAHalfSeconds) {
    ASSERT_TRUE(apply(5));
    render();
    advanceAndSettle(clock, 1);
    EXPECT_TRUE(apply(6));
    EXPECT_EQ(shown(), 5);
    EXPECT_EQ(pending(), 6);
    // 1 + 1.49 = 2.49 s since the draw, so 5 still holds. The next 0.01 s reaches 2.5 and lets 6
    // in.
    advanceAndSettle(clock, 1.49);
    EXPECT_EQ(shown(), 5);
    advanceAndSettle(clock, 0.01);
    EXPECT_EQ(shown(), 6);
    EXPECT_FALSE(pending());

    // 6 is not drawn yet, so 7 replaces it at once.
    EXPECT_TRUE(apply(7));
    EXPECT_EQ(shown(), 7);
}

TEST_F(InterventionTest, ANewerPendingOneTakesThePlaceAndAReleaseOfTheShownOneIsIgnored) {
    apply(5);
    render();
    apply(6);
    // Only one line can wait, so 7 pushes out 6, which is never shown.
    apply(7);
    EXPECT_EQ(pending(), 7);
    release(5);
    EXPECT_EQ(shown(), 5);
    advanceAndSettle(clock, 2.5);
    EXPECT_EQ(shown(), 7);

    render();
    apply(8);
    // Releasing the waiting line, which is the newest, ends the shown 7 as well, unlike the
    // release of 5 above.
    release(8, QStringLiteral("superseded"));
    EXPECT_FALSE(shown());
    EXPECT_FALSE(pending());
    EXPECT_EQ(model.lastReleaseReason(), "superseded");
}

TEST_F(InterventionTest, AReSentShownInterventionKeepsItsFirstRenderTime) {
    apply(5);
    render();
    advanceAndSettle(clock, 2);
    const QUuid before = model.active()->receiptID;
    // The new receipt has not been reported as drawn, yet the hold still counts from the first
    // draw. Otherwise 6 would replace 5 at once instead of waiting.
    EXPECT_TRUE(apply(5));
    EXPECT_NE(model.active()->receiptID, before);
    apply(6);
    EXPECT_EQ(pending(), 6);  // still within 2.5 s of the first render
    advanceAndSettle(clock, 0.5);
    EXPECT_EQ(shown(), 6);
}

TEST_F(InterventionTest, APendingOneThatAgesPastTheLimitIsNotShown) {
    apply(5);
    advanceAndSettle(clock, 0.5);
    render();
    // 6 has 2 s left but must wait 2.5 s for the hold of 5. Its age would then be 60.5 s, so it is
    // dropped when its turn comes.
    apply(6, 58);
    advanceAndSettle(clock, 2.5);
    EXPECT_FALSE(shown());
    EXPECT_EQ(model.lastReleaseReason(), "timeout");
}

TEST_F(InterventionTest, ExpiryAtTheDeadlineShowsThePendingOneAtOnce) {
    apply(5, 55);  // deadline 5 s after receipt
    const QDateTime deadline = model.active()->displayDeadline();
    render();
    apply(6);
    model.expireDisplay(5, deadline.addSecs(-1));
    EXPECT_EQ(shown(), 5);
    // The sequence must be that of the shown line. 6 is only waiting, so the call does nothing
    // even at the deadline.
    model.expireDisplay(6, deadline);
    EXPECT_EQ(shown(), 5);
    advanceAndSettle(clock, 2.5);  // 6 shows on the wake-up ...
    EXPECT_EQ(shown(), 6);

    render();
    apply(7);
    model.expireDisplay(6, model.active()->displayDeadline());  // ... or at once when 6 expires with 7 waiting
    EXPECT_EQ(shown(), 7);
}

TEST_F(InterventionTest, RenderReportsMatchTheShownReceipt) {
    int rendered = 0;
    model.onReceiptRendered = [&](const QUuid&, const QDateTime&) { ++rendered; };
    apply(5);
    const QUuid first = model.active()->receiptID;
    apply(6);  // replaces 5, not drawn yet
    model.noteRendered(first, clock.now());
    EXPECT_EQ(rendered, 0);
    render();
    advanceAndSettle(clock, 2);
    render();  // a second report does not move the first render time
    apply(7);
    advanceAndSettle(clock, 0.5);
    EXPECT_EQ(shown(), 7);
    // Both reports for 6 reach the callback, although only the first one sets the start of the
    // hold.
    EXPECT_EQ(rendered, 2);
}

TEST_F(InterventionTest, ResetCancelsTheWakeUpAndKeepsTheLanguage) {
    model.setLanguage(GuidanceLanguage::De);
    apply(5);
    render();
    apply(6);
    model.resetForNewCall();
    EXPECT_FALSE(shown());
    EXPECT_EQ(model.latestAcceptedSequence(), 0);
    // Goes well past the 2.5 s hold: a wake-up that survived the reset would bring up 6 here.
    advanceAndSettle(clock, 5);
    EXPECT_FALSE(shown());
    EXPECT_EQ(model.language(), GuidanceLanguage::De);
    // The sequence count restarted at 0, so the numbering of a new call can begin at 1 again.
    EXPECT_TRUE(apply(1));
}
