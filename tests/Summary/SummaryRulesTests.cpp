/*
 * Checks the summary's wording, visibility and timing rules as plain function calls, then the
 * figures object that supplies its numbers, with neither a window nor a backend. The larger tests
 * walk a table of inputs and expected results. Moments in time are passed in as arguments, so the
 * timing checks do not depend on how fast the test runs. The last test connects a figures object
 * to a guidance hub, changes the hub and reads the figures back.
 */
#include "Summary/SummaryRules.h"
#include "SharedFixtures.h"

#include <gtest/gtest.h>

using namespace tx;
using namespace tx::summary;
using Kind = AnalysisRequestViewModel::Kind;
using State = AnalysisRequestViewModel::State;
using Mode = Coaching::EngineSessionMode;

namespace {

using tx::test::kBerlin;

TEST(SummaryRules, SubtitleJoinsWhatIsKnown) {
    // Durations are rounded to whole seconds before being split: 754 gives 12 minutes and 34
    // seconds, 59.5 becomes 60 and so 1:00, and 0.4 becomes 0:00 rather than being dropped. An
    // empty script name counts as missing, but an empty rep name keeps its place, which leaves the
    // separator at the front.
    const struct {
        QString rep;
        std::optional<QString> script;
        std::optional<double> duration;
        const char* expected;
    } cases[] = {
        {"Rep", "Discovery call", 754, "Rep \u00B7 Discovery call \u00B7 12:34"},
        {"Rep", "", std::nullopt, "Rep"},
        {"Rep", std::nullopt, 59.5, "Rep \u00B7 1:00"},
        {"Rep", std::nullopt, 0.4, "Rep \u00B7 0:00"},
        {"", "Demo", std::nullopt, " \u00B7 Demo"},
    };
    for (const auto& c : cases) EXPECT_EQ(subtitle(c.rep, c.script, c.duration), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(SummaryRules, MetricsAndLabelFollowTheEngine) {
    EXPECT_EQ(visibleMetrics(Mode::V2), (QStringList{"phases", "discovery"}));
    // An engine that has not been determined yet is treated like V1, so all four metrics show
    // until V2 is known.
    for (Mode mode : {Mode::Undetermined, Mode::V1})
        EXPECT_EQ(visibleMetrics(mode), (QStringList{"phases", "objections", "signals", "discovery"}));
    // The score of 80 passed in must not appear in the V2 label.
    EXPECT_EQ(accessibilityLabel(Mode::V2, 80), "Call summary");
    EXPECT_EQ(accessibilityLabel(Mode::V1, 42), QString::fromUtf8("Call summary \u2014 quality score 42 out of 100"));
    EXPECT_EQ(metricLabel("objections"), "OBJECTIONS");
}

TEST(SummaryRules, TheBarWaitsFillsAndStops) {
    const QDateTime appeared = QDateTime::fromMSecsSinceEpoch(1000000, Qt::UTC);
    // The bar rests for 400 ms and then fills over 1100 ms. At 1000 ms that gives (1000 - 400) /
    // 1100 = 0.6 / 1.1, about 0.545, and at 1500 ms it is full. Later times stay at 1, and a clock
    // that reads earlier than the appearance stays at 0.
    const std::pair<qint64, double> cases[] = {{0, 0}, {400, 0}, {1000, 0.6 / 1.1}, {1500, 1}, {5000, 1}, {-3000, 0}};
    for (const auto& [ms, expected] : cases) EXPECT_NEAR(fillProgress(appeared.addMSecs(ms), appeared), expected, 1e-9) << ms;
    EXPECT_EQ(fillProgress(appeared, QDateTime()), 0);

    // The limit is inclusive: a view created exactly 1500 ms after the appearance starts complete,
    // one created a millisecond sooner does not. An invalid time on either side counts as not
    // complete.
    EXPECT_FALSE(startsComplete(appeared.addMSecs(1499), appeared));
    EXPECT_TRUE(startsComplete(appeared.addMSecs(1500), appeared));
    EXPECT_FALSE(startsComplete(QDateTime(), appeared));
    EXPECT_FALSE(startsComplete(appeared.addSecs(5), QDateTime()));
}

TEST(SummaryRules, AnalysisTextsPerState) {
    // The reset times are built in the same zone that is passed to the text functions, so the
    // expected clock times hold on a machine in any zone. The 09:30 case also pins the leading
    // zero of the hour.
    const QDateTime at1705 = QDateTime(QDate(2026, 3, 5), QTime(17, 5), kBerlin);
    const QDateTime at0930 = QDateTime(QDate(2026, 3, 5), QTime(9, 30), kBerlin);
    const struct {
        // Ready and Sending have a note but announce nothing, the two sent states announce but
        // have no note, and the refusals and failures use one text for both. An empty or unknown
        // reason falls back to a general sentence, as does a daily limit without a reset time.
        State state;
        std::optional<QString> note;
        std::optional<QString> announcement;
    } cases[] = {
        {State::of(Kind::Ready), "Results appear in your web dashboard, not here.", std::nullopt},
        {State::of(Kind::Sending), "Results appear in your web dashboard, not here.", std::nullopt},
        {State::of(Kind::Sent), std::nullopt, "Sent for analysis."},
        {State::of(Kind::AlreadySent), std::nullopt, "Already sent for analysis."},
        {State::notEligible("in_progress"), "The transcript is still being finished. Try again in a moment.",
         "The transcript is still being finished. Try again in a moment."},
        {State::notEligible("call_type_not_set"), "This script has no analysis type yet. Ask your manager.",
         "This script has no analysis type yet. Ask your manager."},
        {State::notEligible("no_customer_speech"), "No customer speech in this call.", "No customer speech in this call."},
        {State::notEligible("unsupported_group"), QString::fromUtf8("German discovery calls can\u2019t be analysed yet."),
         QString::fromUtf8("German discovery calls can\u2019t be analysed yet.")},
        {State::notEligible("before_launch"), "This call was made before analysis was switched on.",
         "This call was made before analysis was switched on."},
        {State::notEligible(""), QString::fromUtf8("This call can\u2019t be sent for analysis."),
         QString::fromUtf8("This call can\u2019t be sent for analysis.")},
        {State::notEligible("mystery"), QString::fromUtf8("This call can\u2019t be sent for analysis."),
         QString::fromUtf8("This call can\u2019t be sent for analysis.")},
        {State::dailyLimit(at1705), "Daily analysis limit reached. Try again after 17:05.",
         "Daily analysis limit reached. Try again after 17:05."},
        {State::dailyLimit(at0930), "Daily analysis limit reached. Try again after 09:30.",
         "Daily analysis limit reached. Try again after 09:30."},
        {State::dailyLimit(std::nullopt), QString::fromUtf8("Analysis isn\u2019t available right now. Try again later."),
         QString::fromUtf8("Analysis isn\u2019t available right now. Try again later.")},
        {State::of(Kind::Unavailable), QString::fromUtf8("Analysis isn\u2019t available for this call."),
         QString::fromUtf8("Analysis isn\u2019t available for this call.")},
        {State::of(Kind::Failed), QString::fromUtf8("Couldn\u2019t send this call for analysis. Try again."),
         QString::fromUtf8("Couldn\u2019t send this call for analysis. Try again.")},
    };
    // Several rows share the NotEligible kind, so the first check also prints the reason to
    // identify the failing row.
    for (const auto& c : cases) {
        EXPECT_EQ(note(c.state, kBerlin), c.note) << int(c.state.kind) << c.state.reason.toStdString();
        EXPECT_EQ(announcement(c.state, kBerlin), c.announcement) << int(c.state.kind);
    }
    EXPECT_EQ(confirmation(Kind::Sent), "Sent for analysis. Insights will appear in your dashboard in about 10 minutes.");
    EXPECT_EQ(confirmation(Kind::AlreadySent), "Already sent for analysis. Insights will appear in your dashboard.");
    EXPECT_EQ(confirmation(Kind::Failed), std::nullopt);
    // After a failure the label returns to the normal wording, since the button then serves as the
    // retry.
    EXPECT_EQ(sendButtonLabel(Kind::Sending), QString::fromUtf8("Sending\u2026"));
    EXPECT_EQ(sendButtonLabel(Kind::Failed), "Send for analysis");
}

}  // namespace

#include "Guidance/CoachingViewModels.h"
#include "Guidance/EndOfCallSummaryViewModel.h"
#include "Guidance/PhaseBreadcrumbViewModel.h"
#include "Summary/SummaryFigures.h"

namespace {

using Phase = PhaseBreadcrumbViewModel::PhaseItem;
using S = Coaching::PhaseState;

// The ratio is (done + half of active) / all phases. The first row gives (2 + 0.5) / 5 = 0.5 and
// the third 0.5 / 2 = 0.25, while the completed count ignores the active phase. An empty list must
// give 0 instead of dividing by zero.
TEST(SummaryFigures, PhaseRatioCountsAnActivePhaseAsHalfAndEmptyListsAsZero) {
    const struct {
        QList<Phase> phases;
        int completed;
        double ratio;
    } cases[] = {
        {{{"1", "a", S::Done}, {"2", "b", S::Done}, {"3", "c", S::Active}, {"4", "d", S::Muted}, {"5", "e", S::Muted}}, 2, 0.5},
        {{{"1", "a", S::Done}, {"2", "b", S::Done}}, 2, 1.0},
        {{{"1", "a", S::Active}, {"2", "b", S::Muted}}, 0, 0.25},
        {{}, 0, 0.0},
    };
    for (const auto& c : cases) {
        CoachingViewModels hub;
        SummaryFigures figures;
        figures.setViewModels(&hub);
        // The phases arrive after the hub was connected, so the figures must follow the hub's
        // later changes and not keep what they read at the start.
        hub.breadcrumb()->setPhases(c.phases);
        EXPECT_EQ(figures.phasesCompleted(), c.completed);
        EXPECT_EQ(figures.total("phases"), c.phases.size());
        EXPECT_DOUBLE_EQ(figures.phasesDoneRatio(), c.ratio);
        // No discovery rubric: 0/0 and a ratio of 0, with the objection term still counted.
        EXPECT_EQ(figures.value("discovery"), 0);
        EXPECT_EQ(figures.total("discovery"), 0);
        // A total of -1 marks a metric that has no denominator, as distinct from discovery's real
        // total of 0.
        EXPECT_EQ(figures.total("objections"), -1);
        // The expected score comes from the hub's own formula, so this checks which ratios are
        // passed to it, not the formula itself.
        EXPECT_EQ(figures.score(), hub.summary()->qualityScore(c.ratio, 0));
    }
}

}  // namespace
