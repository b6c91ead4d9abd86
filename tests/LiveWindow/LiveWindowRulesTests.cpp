/*
 * Checks the pure functions that turn call state into the live window's text, tones and animation
 * values. Many of the tests run a table of inputs and expected results through a function, using
 * EXPECT so that one failing row doesn't stop the rest. Time always comes in as an argument,
 * either seconds as a double or a pair of instants, so nothing here waits or reads a clock. The
 * free functions take typed values, while a LiveWindowRules object offers some of the same rules
 * to QML through QVariant, where an invalid variant stands for no value.
 */
#include "LiveWindow/LiveWindowRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tx;
using namespace tx::livewindow;
using Reason = CoachingSessionState::AutoEndWarning::Reason;

namespace {
// The trailing Z makes this a UTC instant, so results don't shift with the machine's time zone.
// Deadlines below are offsets from it, and only the difference counts.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-03-04T10:00:00Z"), Qt::ISODate);
}

// Elapsed time is cut down to whole seconds, never rounded up: 59.9 stays 00:59 and 3599.99 stays
// 59:59, so the hours field first appears at exactly 3600. Hours aren't padded, and 45296 = 12 *
// 3600 + 34 * 60 + 56 gives 12:34:56.
TEST(CallTimerText, FormatsMinutesBelowAnHourAndHoursFromThere) {
    const double inf = std::numeric_limits<double>::infinity();
    // Negative values and NaN read as zero. Values too large for a signed 64-bit count stop at its
    // maximum, 9223372036854775807 seconds, which is 2562047788015215:30:07. The limit has to
    // apply before the conversion, because casting an out-of-range double to an integer is
    // undefined in C++.
    const struct {
        double elapsed;
        const char* text;
    } cases[] = {
        {0, "00:00"},
        {59.9, "00:59"},
        {65, "01:05"},
        {425, "07:05"},
        {3599.99, "59:59"},
        {3600, "1:00:00"},
        {36000, "10:00:00"},
        {45296, "12:34:56"},
        {-0.5, "00:00"},
        {-30, "00:00"},
        {std::nan(""), "00:00"},
        {-inf, "00:00"},
        {1e300, "2562047788015215:30:07"},
        {inf, "2562047788015215:30:07"},
    };
    for (const auto& c : cases) EXPECT_EQ(callTimerText(c.elapsed), QLatin1String(c.text)) << c.elapsed;
}

// The countdown rounds up, unlike the call timer: 200 ms left reads 0:01 and 61500 ms reads 1:02,
// so 0:00 appears only once the deadline is reached. A deadline already past stays at 0:00.
// Minutes run on beyond 59, so a full hour is 60:00.
TEST(AutoEndMessage, CountsWholeSecondsUpWithoutAnHoursField) {
    const QString idle = QStringLiteral("No one has spoken for a while. This call ends in ");
    const QString max = QStringLiteral("This call has reached its maximum length. It ends in ");
    const struct {
        qint64 leftMs;
        const char* time;
    } cases[] = {{200, "0:01"},   {0, "0:00"},     {-5000, "0:00"}, {59000, "0:59"},
                 {60000, "1:00"}, {61500, "1:02"}, {65000, "1:05"}, {3600000, "60:00"}};
    for (const auto& c : cases) {
        const QDateTime endsAt = kNow.addMSecs(c.leftMs);
        EXPECT_EQ(autoEndMessage(Reason::Idle, endsAt, kNow), idle + QLatin1String(c.time) + QLatin1Char('.'));
        EXPECT_EQ(autoEndMessage(Reason::MaxDuration, endsAt, kNow), max + QLatin1String(c.time) + QLatin1Char('.'));
    }
}

TEST(AutoEndMessage, TheQmlFormReadsTheControllersWarningValue) {
    // The map carries the reason in its wire form and the deadline as a date-time. With 90 seconds
    // left the text must end in 1:30, the same as the typed function would give.
    const QVariantMap warning{{QStringLiteral("reason"), CoachingSessionState::toWire(Reason::MaxDuration)},
                              {QStringLiteral("endsAt"), kNow.addSecs(90)}};
    EXPECT_EQ(LiveWindowRules().autoEndMessage(warning, kNow),
              QStringLiteral("This call has reached its maximum length. It ends in 1:30."));
    // With no warning the QML form gives an empty string, not a sentence with a zero countdown.
    EXPECT_EQ(LiveWindowRules().autoEndMessage(QVariant(), kNow), QString());
}

TEST(Identity, JoinsTheNonEmptyNamesWithAMiddleDot) {
    // Names aren't trimmed, so two spaces count as a name and come back unchanged. An empty script
    // is treated like an absent one, and when neither name has text the result is nullopt rather
    // than an empty string.
    const struct {
        QString rep;
        std::optional<QString> script;
        std::optional<QString> identity;
    } cases[] = {
        {QStringLiteral("Rep"), std::nullopt, QStringLiteral("Rep")},
        {QStringLiteral("Dana Reyes"), QStringLiteral("Discovery"), QStringLiteral("Dana Reyes \u00B7 Discovery")},
        {QString(), QStringLiteral("Discovery"), QStringLiteral("Discovery")},
        {QStringLiteral("  "), QString(), QStringLiteral("  ")},
        {QString(), QString(), std::nullopt},
        {QString(), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(identity(c.rep, c.script), c.identity) << c.rep.toStdString();
}

TEST(ConnectionOverlay, EachStateHasItsCopyAndReconnectingOnlyABanner) {
    // Reconnecting borrows the copy of a lost connection, yet isOverlayCondition below refuses it,
    // so having copy doesn't mean that the overlay is laid.
    EXPECT_EQ(overlayCopy(ConnectionBannerState::Reconnecting), overlayCopy(ConnectionBannerState::ConnectionLost));
    EXPECT_EQ(overlayCopy(ConnectionBannerState::ConnectionLost).title,
              QStringLiteral("Connection lost \u2014 coaching stopped"));
    EXPECT_EQ(overlayCopy(ConnectionBannerState::ConnectionLost).iconName, QStringLiteral("wifi.slash"));
    EXPECT_EQ(overlayCopy(ConnectionBannerState::Throttled).hint, QStringLiteral("End this call"));
    EXPECT_EQ(overlayCopy(ConnectionBannerState::Throttled).iconName, QStringLiteral("person.2.slash"));
    EXPECT_EQ(overlayCopy(ConnectionBannerState::EngineConflict).title, QStringLiteral("Coaching can't resume on this call"));
    EXPECT_EQ(overlayCopy(ConnectionBannerState::EngineConflict).iconName, QStringLiteral("arrow.uturn.left.circle"));

    EXPECT_FALSE(isOverlayCondition(std::nullopt));
    EXPECT_FALSE(isOverlayCondition(ConnectionBannerState::Reconnecting));
    for (auto state :
         {ConnectionBannerState::ConnectionLost, ConnectionBannerState::Throttled, ConnectionBannerState::EngineConflict})
        EXPECT_TRUE(isOverlayCondition(state));
    // The controller hands the state to QML as a variant of the enumeration.
    EXPECT_TRUE(LiveWindowRules().isOverlayCondition(QVariant::fromValue(ConnectionBannerState::Throttled)));
    EXPECT_TRUE(LiveWindowRules().isReconnecting(QVariant::fromValue(ConnectionBannerState::Reconnecting)));
    EXPECT_FALSE(LiveWindowRules().isOverlayCondition(QVariant()));
}

TEST(LivePulse, RunsDownToItsMidPeriodAndBackEachPeriod) {
    // One period is 1.6 s, with the low point of 0.82 and 0.35 at 0.8 s. The way down is eased: at
    // 0.4 s about 71% of the drop is done, not half, and 1.2 s mirrors it. 800000000.4 is
    // 500000000 whole periods plus 0.4 s, so a large clock value must keep its fraction. NaN rests
    // at full size and opacity.
    const struct {
        double t, scale, opacity;
    } cases[] = {{0, 1, 1},   {0.4, 0.8727, 0.5404},         {0.8, 0.82, 0.35},   {1.2, 0.8727, 0.5404},
                 {1.6, 1, 1}, {800000000.4, 0.8727, 0.5404}, {std::nan(""), 1, 1}};
    for (const auto& c : cases) {
        EXPECT_NEAR(livePulse(c.t).scale, c.scale, 1e-3) << c.t;
        EXPECT_NEAR(livePulse(c.t).opacity, c.opacity, 1e-3) << c.t;
    }
}

TEST(StatusPill, TheTableHoldsAndAnythingElseShowsAsReceived) {
    // Lookup ignores case, so ON_TRACK finds its German label, but it doesn't trim: "critical "
    // with a trailing space misses the table and comes back as received, with tone none.
    const struct {
        const char* status;
        bool german;
        const char* label;
        const char* tone;
    } cases[] = {
        {"on_track", false, "On track", "none"},       {"ON_TRACK", true, "Auf Kurs", "none"},
        {"signal", true, "Kaufsignal", "positive"},    {"Won", false, "Won", "positive"},
        {"success", true, "Success", "positive"},      {"losing", false, "Losing them", "caution"},
        {"critical", true, "Kritisch", "caution"},     {"drifting", true, "Drifting", "caution"},
        {"Stalled_Out", false, "Stalled_Out", "none"}, {"critical ", false, "critical ", "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusPill(QString::fromLatin1(c.status), c.german),
                  (StatusPill{QString::fromUtf8(c.label), QString::fromLatin1(c.tone)}))
            << c.status;
}

TEST(Transcript, EntrancesCaretAndSettling) {
    // Progress is clamped to 0 to 1. The header takes 0.25 s and a word 0.17 s, hence the halfway
    // points 0.125 and 0.085. The caret goes from 1 to 0.25 and back in 1.4 s.
    EXPECT_EQ(headerProgress(-1), 0);
    EXPECT_EQ(headerProgress(0), 0);
    EXPECT_DOUBLE_EQ(headerProgress(0.125), 0.5);
    EXPECT_EQ(headerProgress(0.25), 1);
    EXPECT_EQ(headerProgress(std::nan("")), 0);
    EXPECT_DOUBLE_EQ(wordProgress(0.085), 0.5);
    EXPECT_EQ(wordProgress(0), 0);
    EXPECT_EQ(wordProgress(1), 1);
    EXPECT_NEAR(caretOpacity(0), 1, 1e-9);
    EXPECT_NEAR(caretOpacity(0.7), 0.25, 1e-9);
    EXPECT_NEAR(caretOpacity(1.4), 1, 1e-9);

    // The result is 0.25 s less the time between the two instants: 100 ms in leaves 0.15. It isn't
    // clamped, so 3 s in gives a negative number, and callers must take zero or less as settled.
    EXPECT_DOUBLE_EQ(secondsUntilSettled(kNow, kNow.addMSecs(100)), 0.15);
    EXPECT_DOUBLE_EQ(secondsUntilSettled(kNow, kNow.addMSecs(250)), 0);
    EXPECT_LT(secondsUntilSettled(kNow, kNow.addSecs(3)), 0);
}

TEST(Breadcrumb, CurrentPhasePositionAndPulse) {
    using S = Coaching::PhaseState;
    // The active phase wins; with none active it is the last done one, and with none done the
    // first. The label finds its position by id, so in the last row the duplicate id matches its
    // first place and reads 1/2 although the current index is 1.
    const struct {
        QList<S> states;
        QStringList ids;
        std::optional<qsizetype> current;
        const char* label;
    } cases[] = {
        {{}, {}, std::nullopt, ""},
        {{S::Done, S::Active, S::Muted}, {"a", "b", "c"}, 1, "2/3"},
        {{S::Done, S::Done, S::Muted}, {"a", "b", "c"}, 1, "2/3"},
        {{S::Muted, S::Muted, S::Muted}, {"a", "b", "c"}, 0, "1/3"},
        {{S::Muted, S::Active}, {"same", "same"}, 1, "1/2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(currentPhase(c.states), c.current);
        EXPECT_EQ(positionLabel(c.states, c.ids), QLatin1String(c.label));
    }
    // The scale peaks at 1.07 after 0.28 s and is back at 1 by 0.7 s. The midpoints 0.14 and 0.49
    // both give 1.035. Outside that span, and for NaN, it rests at 1.
    const struct {
        double e, scale;
    } pulses[] = {{-0.1, 1}, {0, 1}, {0.14, 1.035}, {0.28, 1.07}, {0.49, 1.035}, {0.7, 1}, {5, 1}, {std::nan(""), 1}};
    for (const auto& p : pulses) EXPECT_NEAR(crumbPulseScale(p.e), p.scale, 1e-9) << p.e;
}

TEST(Intervention, KindPaletteLabelAndRedundantLabels) {
    // An unknown kind and a missing one fall back to the same neutral tone and Help label, so a
    // new kind from the backend still shows something.
    const struct {
        std::optional<QString> kind;
        const char* tone;
        const char* en;
        const char* de;
    } kinds[] = {{QStringLiteral("concern"), "caution", "Concern", "Einwand"},
                 {QStringLiteral("commit"), "positive", "Commitment", "Abschluss"},
                 {QStringLiteral("question"), "neutral", "Question", "Frage"},
                 {QStringLiteral("mystery"), "neutral", "Help", "Hilfe"},
                 {std::nullopt, "neutral", "Help", "Hilfe"}};
    for (const auto& k : kinds) {
        EXPECT_EQ(interventionTone(k.kind), QLatin1String(k.tone));
        EXPECT_EQ(interventionKindLabel(k.kind, false), QLatin1String(k.en));
        EXPECT_EQ(interventionKindLabel(k.kind, true), QLatin1String(k.de));
    }
    // A label is redundant when the tag already says it: Budget against budget_confirmed. Case and
    // punctuation don't matter, and the umlaut must survive the comparison. An empty or missing
    // tag never makes a label redundant.
    const struct {
        const char* label;
        std::optional<QString> tag;
        bool redundant;
    } labels[] = {{"Budget", QStringLiteral("budget_confirmed"), true},
                  {"Pricing", QStringLiteral("budget_confirmed"), false},
                  {"2024", QStringLiteral("budget"), false},
                  {"Budget", QString(), false},
                  {"Budget", std::nullopt, false},
                  {"Kündigung!", QStringLiteral("kündigung_risiko"), true}};
    for (const auto& l : labels) EXPECT_EQ(isRedundant(QString::fromUtf8(l.label), l.tag), l.redundant) << l.label;
}

TEST(GoalSpokenLabel, StatusFromTheCopyTableElseHumanisedAndTheValueWhenThereIsOne) {
    // A status outside the copy table has its underscores turned to spaces and its first letter
    // raised, so needs_follow_up becomes "Needs follow up". An empty value drops the comma as
    // well, and the goal's own name isn't translated.
    const struct {
        const char* status;
        const char* value;
        GuidanceLanguage language;
        const char* spoken;
    } cases[] = {
        {"answered", "50k", GuidanceLanguage::En, "Budget: Answered, 50k"},
        {"open", "", GuidanceLanguage::En, "Budget: Open"},
        {"unavailable", "", GuidanceLanguage::En, "Budget: Not available"},
        {"unavailable", "", GuidanceLanguage::De, "Budget: Nicht verfügbar"},
        {"answered", "50k", GuidanceLanguage::De, "Budget: Beantwortet, 50k"},
        {"needs_follow_up", "", GuidanceLanguage::En, "Budget: Needs follow up"},
        {"Answered", "", GuidanceLanguage::En, "Budget: Answered"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(goalSpokenLabel(QStringLiteral("Budget"), QLatin1String(c.status), QLatin1String(c.value), c.language),
                  QString::fromUtf8(c.spoken))
            << c.status;
}
