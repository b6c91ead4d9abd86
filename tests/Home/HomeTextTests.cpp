/*
 * Checks the wording and the layout arithmetic of Home, which are functions from plain values to
 * texts, sizes and positions. The current time and the time zone are passed in, so expected dates
 * don't depend on the day the tests run. Small builders make calls and appointments with just the
 * fields these rules need. Many cases sit on both sides of a limit, and others combine two
 * conditions to show which one wins.
 */
#include "Home/HomeText.h"
#include "SharedFixtures.h"

#include <gtest/gtest.h>

namespace tx::hometext {
namespace {

using tx::test::kBerlin;
const QTimeZone kUtc = QTimeZone::utc();

// Builds moments in UTC. Berlin, used in many cases, is one hour ahead in winter and two in
// summer.
QDateTime utc(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc()); }

TEST(HomeText, GreetingFollowsTheHourAndName) {
    // Noon and 18:00 already belong to the next greeting, and half past midnight counts as
    // morning.
    const std::vector<std::tuple<int, int, QString>> cases = {{11, 59, "Good morning, Dana"},
                                                              {12, 0, "Good afternoon, Dana"},
                                                              {17, 59, "Good afternoon, Dana"},
                                                              {18, 0, "Good evening, Dana"},
                                                              {0, 30, "Good morning, Dana"}};
    for (const auto& [h, m, expected] : cases) EXPECT_EQ(greeting("Dana", utc(2026, 6, 1, h, m), kUtc), expected) << h;
    // An empty name takes the comma away with it.
    EXPECT_EQ(greeting("", utc(2026, 6, 1, 9, 0), kUtc), "Good morning");
    EXPECT_EQ(greeting("Rep", utc(2026, 6, 1, 9, 0), kBerlin), "Good morning, Rep");
    EXPECT_EQ(dateLine(utc(2026, 12, 16, 9, 0), kBerlin, QLocale(QLocale::English, QLocale::UnitedStates)),
              "Wednesday, December 16");
    // The locale sets the order of day and month as well as their names.
    EXPECT_EQ(dateLine(utc(2026, 12, 16, 9, 0), kBerlin, QLocale(QLocale::German, QLocale::Germany)),
              QString::fromUtf8("Mittwoch, 16. Dezember"));
}

TEST(HomeText, BannersByState) {
    using K = HomeBannerState::Kind;
    // The balance is written without a thousands separator here, unlike in the pill.
    EXPECT_EQ(banner({K::LowCredits, {}, 1500}).headline, QString::fromUtf8("Low on credits — 1500 left."));
    EXPECT_EQ(banner({K::CallAppNotRunning, "Meet", 0}).headline, "Meet isn't running.");
    EXPECT_EQ(banner({K::CallAppSilent, "Meet", 0}).headline, "Meet isn't producing audio yet.");
    EXPECT_EQ(banner({K::MicrophoneOff, {}, 0}).settingsPane, "Privacy_Microphone");
    EXPECT_EQ(banner({K::ScreenRecordingOff, {}, 0}).settingsPane, "Privacy_ScreenCapture");
    EXPECT_EQ(banner({K::OutOfCredits, {}, 0}).tint, BannerContent::Tint::Danger);
    // Welcome offers no action, so it has no button title.
    EXPECT_EQ(banner({K::Welcome, {}, 0}).actionTitle, std::nullopt);
}

TEST(HomeText, LayoutRules) {
    EXPECT_TRUE(isStacked(899.9));
    EXPECT_FALSE(isStacked(900));
    // The rail is held between 440 and 600. In between it grows with the window: 488.16 is 0.36 ×
    // (1400 − 44), while the same sum gives 430.56 for 1240 and is raised to 440.
    const std::vector<std::pair<double, double>> rails = {{900, 440}, {1240, 440}, {1400, 488.16}, {2000, 600}};
    for (const auto& [w, r] : rails) {
        EXPECT_NEAR(railWidth(w), r, 1e-9) << w;
        // The activity column gets what the rail and the gap leave: for 900 that is 856 − 440 − 16
        // = 400.
        EXPECT_NEAR(activityWidth(w - 44, railWidth(w), 16), w - 44 - r - 16, 1e-9);
    }
    // With no known frame there is nothing to pin.
    EXPECT_FALSE(startSectionPinned(std::nullopt, 500));
    EXPECT_FALSE(startSectionPinned(QRectF(0, -10, 100, 20), 500));  // midpoint exactly 0
    // The midpoint is now −0.5, just above the top edge, which is enough to pin the section.
    EXPECT_TRUE(startSectionPinned(QRectF(0, -10.5, 100, 20), 500));
    // The bottom edge lies at 501, one past the limit of 500. In the next case it lies exactly on
    // 500 and does not pin.
    EXPECT_TRUE(startSectionPinned(QRectF(0, 400, 100, 101), 500));
    EXPECT_FALSE(startSectionPinned(QRectF(0, 400, 100, 100), 500));
    EXPECT_EQ(wideGridHeights(300, 200, 700), (WideGridHeights{700, 700}));
    // The second column needs 900, more than the 700 on offer, and keeps its own height while the
    // first takes 700.
    EXPECT_EQ(wideGridHeights(300, 900, 700), (WideGridHeights{700, 900}));
    // An infinite height offers nothing to fill, so both columns take the taller content, 300.
    EXPECT_EQ(wideGridHeights(300, 200, std::numeric_limits<double>::infinity()), (WideGridHeights{300, 300}));
    // 100 − 440 − 16 is negative and is cut off at 0.
    EXPECT_EQ(activityWidth(100, 440, 16), 0);
}

TEST(HomeText, ChipFlowWrapsOnlyAfterTheFirstChipOfALine) {
    const QList<QSizeF> chips = {{40, 10}, {50, 12}, {200, 10}};
    // The first two chips take 40 + 5 + 50 = 95 of 100. The third starts a new line and stays
    // there although it is wider than the limit, so the width is 200 and the height 12 + 5 + 10 =
    // 27.
    EXPECT_EQ(chipFlowSize(chips, 5, 100), QSizeF(200, 12 + 5 + 10));
    // Without a limit all three share one line: 40 + 5 + 50 + 5 + 200 = 300, as high as the
    // tallest chip.
    EXPECT_EQ(chipFlowSize(chips, 5, std::nullopt), QSizeF(300, 12));
    EXPECT_EQ(chipFlowSize({}, 5, 100), QSizeF(0, 0));
    // The second line starts at 17, the first line's height of 12 plus the spacing of 5.
    EXPECT_EQ(chipFlowPositions(chips, 5, QRectF(0, 0, 100, 50)), (QList<QPointF>{{0, 0}, {45, 0}, {0, 17}}));
}

TEST(HomeText, PillAndPopover) {
    CreditBalanceResponse c;
    c.balance = 1234;
    using Credits = TileState<CreditBalanceResponse>;
    EXPECT_EQ(pillCreditsText(Credits::loaded(c)), "1,234");
    EXPECT_EQ(pillAccessibilityLabel(HomeAggregateStatus::Attention, Credits::loaded(c)),
              "Status: needs attention. Credits: 1,234");
    EXPECT_EQ(creditsLineDetail(Credits::loaded(c)), "1234 remaining");
    // The balance is still 1234, but the depleted state overrides it: the pill shows 0 and the
    // line asks for a top-up.
    c.thresholdState = CreditThresholdState::Depleted;
    EXPECT_EQ(pillCreditsText(Credits::loaded(c)), "0");
    EXPECT_EQ(creditsLineDetail(Credits::loaded(c)), QString::fromUtf8("Depleted — top up to start calls"));
    EXPECT_EQ(pillCreditsText(Credits::loading()), QString::fromUtf8("—"));
    EXPECT_EQ(creditsLineDetail(Credits::loading()), QString::fromUtf8("Loading…"));
    EXPECT_EQ(serverDetail(TileState<QString>::loaded("1.2")), QString::fromUtf8("Connected · v1.2"));
    EXPECT_EQ(callAppDetail(CaptureStatus::runningNoAudio("Meet")), "Meet no audio yet");
    EXPECT_EQ(callAppDetail(CaptureStatus::noneChosen()), "Not chosen yet");
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Exactly 24 hours already reads as one day, so the largest unit that fits is used.
    EXPECT_EQ(passedText(utc(2026, 1, 1, 9, 0), utc(2026, 1, 2, 9, 0), english), "Passed 1 day ago");
    EXPECT_EQ(passedText(utc(2026, 1, 1, 9, 0), utc(2026, 1, 1, 11, 0), english), "Passed 2 hours ago");
}

TEST(HomeText, BlockCaptions) {
    EXPECT_EQ(blockCaption({StartBlock::Kind::AppNotRunning, "Meet"}).text, "Open Meet to start your call.");
    // Pre-flight blocks the start without a caption of its own.
    EXPECT_EQ(blockCaption({StartBlock::Kind::PreFlightRequired, {}}).kind, BlockCaption::Kind::None);
    EXPECT_EQ(blockCaption({StartBlock::Kind::MicrophonePermission, {}}).pane, "Privacy_Microphone");
    // No sound server: the banner's words, not a permission to grant.
    const BannerContent noServer = banner({HomeBannerState::Kind::ScreenRecordingOff, {}, 0});
    EXPECT_EQ(noServer.headline, "No sound server is running.");
    // Built from the banner's headline, minus its full stop and plus a dash, so the two texts have
    // to change together.
    EXPECT_EQ(blockCaption({StartBlock::Kind::ScreenRecordingPermission, {}}).text,
              noServer.headline.chopped(1) + QString::fromUtf8(" —"));
}

// `ended` sets a fixed end time; without it the call counts as still running.
CallHistoryItem call(std::optional<double> score, bool ended, QString status, std::optional<QString> scoring) {
    CallHistoryItem c;
    c.qualityScore = score;
    if (ended) c.endedAt = utc(2026, 1, 1, 10, 0);
    c.status = std::move(status);
    c.scoringStatus = std::move(scoring);
    return c;
}

TEST(HomeText, RecentCallRows) {
    const QString ungradeable = "ungradeable_missing_channel";
    // A score wins over an errored status and leaves the tag empty.
    EXPECT_EQ(callTagText(call(82.4, true, "errored", {})), "");
    EXPECT_EQ(scoreText(82.4), "82");
    EXPECT_EQ(callTagText(call({}, false, "active", {})), "In progress");
    // The tag looks at the errored status before the scoring status, while `callResult` still
    // answers NotScored for the same call.
    EXPECT_EQ(callTagText(call({}, true, "errored", ungradeable)), "Error");
    EXPECT_EQ(callResult(call({}, true, "errored", ungradeable)), CallResult::NotScored);
    // A completed call with neither a score nor a scoring status is taken to be under analysis.
    EXPECT_EQ(callTagText(call({}, true, "completed", {})), "Analyzing");
    EXPECT_EQ(callTagText(call({}, true, "completed", ungradeable)), "Not scored");
    EXPECT_EQ(durationText(0), "0:00");
    EXPECT_EQ(durationText(59), "0:59");
    // 3725 seconds are 62 minutes and 5 seconds; minutes don't roll over into hours.
    EXPECT_EQ(durationText(3725), "62:05");
    EXPECT_EQ(durationText(std::nullopt), QString::fromUtf8("—"));
    // A negative duration is shown like a missing one.
    EXPECT_EQ(durationText(-65), QString::fromUtf8("—"));
    EXPECT_EQ(recentCallsCountText(1), "1 call");
    EXPECT_EQ(recentCallsCountText(5), "5 calls");
    const QDateTime noon = utc(2026, 7, 15, 12, 0);
    // 23:30 UTC on the 14th is 01:30 on the 15th in Berlin, so the local date decides and the call
    // is from today.
    EXPECT_EQ(callDateText(utc(2026, 7, 14, 23, 30), noon, kBerlin), "Today 01:30");
    EXPECT_EQ(callDateText(utc(2026, 7, 14, 9, 5), noon, kBerlin), "Yesterday 11:05");
    EXPECT_EQ(callDateText(utc(2026, 3, 4, 13, 5), noon, kBerlin), "Mar 4, 14:05");
}

// `created` matters for appointments without a start, which are ordered by it.
BookedAppointmentDTO appointment(QString id, std::optional<QDateTime> start, QString status = "scheduled",
                                 QDateTime created = utc(2026, 1, 1, 0, 0)) {
    BookedAppointmentDTO a;
    a.id = std::move(id);
    a.kind = "demo";
    a.start = std::move(start);
    a.status = std::move(status);
    a.createdAt = std::move(created);
    return a;
}

TEST(HomeText, AppointmentOrderAndTexts) {
    const QDateTime now = utc(2026, 3, 4, 12, 0);
    // Past and cancelled entries drop out, and one that starts exactly now stays. Dated entries
    // come first by start, equal starts keep their list order, and undated ones follow with the
    // newest creation first.
    const QList<BookedAppointmentDTO> list = {
        appointment("late", now.addDays(3)),
        appointment("undated-old", std::nullopt, "scheduled", utc(2026, 1, 1, 0, 0)),
        appointment("past", now.addSecs(-1)),
        appointment("now", now),
        appointment("cancelled", now.addDays(1), "cancelled"),
        appointment("undated-new", std::nullopt, "scheduled", utc(2026, 2, 1, 0, 0)),
        appointment("same-a", now.addDays(2)),
        appointment("same-b", now.addDays(2)),
    };
    QStringList ids;
    for (const auto& a : displayOrder(list, now, 10)) ids.append(a.id);
    EXPECT_EQ(ids, (QStringList{"now", "same-a", "same-b", "late", "undated-new", "undated-old"}));
    // Six entries qualify, and the limit cuts them to four.
    EXPECT_EQ(displayOrder(list, now, 4).size(), 4);
    EXPECT_EQ(appointmentCountText(1), "1 meeting recorded");
    EXPECT_EQ(appointmentCountText(0), "0 meetings recorded");
    EXPECT_EQ(kindLabel("follow_up_call"), "Follow-up call");
    // An identifier such as this one becomes a label by splitting at the underscore and
    // capitalizing the words; the follow-up kind above has its own wording.
    EXPECT_EQ(kindLabel("site_visit"), "Site Visit");
    EXPECT_EQ(appointmentTimeText(utc(2026, 3, 4, 13, 30), now, kBerlin), "14:30");
    // Another day within the week shows its weekday in place of a time.
    EXPECT_EQ(appointmentTimeText(utc(2026, 3, 10, 8, 0), now, kBerlin), "Tue");
    EXPECT_EQ(appointmentTimeText(std::nullopt, now, kBerlin), QString::fromUtf8("—"));
    EXPECT_EQ(appointmentDateText(utc(2026, 3, 10, 8, 0), now, kBerlin), QString::fromUtf8("Tue, Mar 10 · 09:00"));
    // In another year the weekday gives way to the year.
    EXPECT_EQ(appointmentDateText(utc(2027, 1, 5, 8, 0), now, kBerlin), QString::fromUtf8("Jan 5 2027 · 09:00"));
    auto a = appointment("x", utc(2026, 3, 4, 13, 30));
    EXPECT_EQ(appointmentSubtitle(a, now, kBerlin), QString::fromUtf8("Demo · Today · 14:30"));
    a.start.reset();
    a.kind = "proposal";
    EXPECT_EQ(appointmentSubtitle(a, now, kBerlin), QString::fromUtf8("Proposal · No date yet"));
    a.deliveryState = "queued";
    EXPECT_EQ(appointmentBadgeText(a), "Calendar unverified");
    a.deliveryState = "pending";
    EXPECT_EQ(appointmentBadgeText(a), "Calendar status pending");
    // The delivery state is still pending, but the cancelled status takes precedence in the badge.
    a.status = "cancelled";
    EXPECT_EQ(appointmentBadgeText(a), "Cancelled");
}

}  // namespace
}  // namespace tx::hometext
