#include "LiveWindow/LiveWindowRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tx;
using namespace tx::livewindow;
using Reason = CoachingSessionState::AutoEndWarning::Reason;

namespace {
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-03-04T10:00:00Z"), Qt::ISODate);
}

TEST(CallTimerText, FormatsMinutesBelowAnHourAndHoursFromThere) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double elapsed;
        const char* text;
    } cases[] = {
        {0, "00:00"},       {59.9, "00:59"},     {65, "01:05"},          {425, "07:05"},
        {3599.99, "59:59"}, {3600, "1:00:00"},   {36000, "10:00:00"},    {45296, "12:34:56"},
        {-0.5, "00:00"},    {-30, "00:00"},      {std::nan(""), "00:00"}, {-inf, "00:00"},
        {1e300, "2562047788015215:30:07"},       {inf, "2562047788015215:30:07"},
    };
    for (const auto& c : cases) EXPECT_EQ(callTimerText(c.elapsed), QLatin1String(c.text)) << c.elapsed;
}

TEST(AutoEndMessage, CountsWholeSecondsUpWithoutAnHoursField) {
    const QString idle = QStringLiteral("No one has spoken for a while. This call ends in ");
    const QString max = QStringLiteral("This call has reached its maximum length. It ends in ");
    const struct {
        qint64 leftMs;
        const char* time;
    } cases[] = {{200, "0:01"}, {0, "0:00"}, {-5000, "0:00"}, {59000, "0:59"},
                 {60000, "1:00"}, {61500, "1:02"}, {65000, "1:05"}, {3600000, "60:00"}};
    for (const auto& c : cases) {
        const QDateTime endsAt = kNow.addMSecs(c.leftMs);
        EXPECT_EQ(autoEndMessage(Reason::Idle, endsAt, kNow), idle + QLatin1String(c.time) + QLatin1Char('.'));
        EXPECT_EQ(autoEndMessage(Reason::MaxDuration, endsAt, kNow), max + QLatin1String(c.time) + QLatin1Char('.'));
    }
}

TEST(AutoEndMessage, TheQmlFormReadsTheControllersWarningValue) {
    const QVariantMap warning{{QStringLiteral("reason"), CoachingSessionState::toWire(Reason::MaxDuration)},
                              {QStringLiteral("endsAt"), kNow.addSecs(90)}};
    EXPECT_EQ(LiveWindowRules().autoEndMessage(warning, kNow),
              QStringLiteral("This call has reached its maximum length. It ends in 1:30."));
    EXPECT_EQ(LiveWindowRules().autoEndMessage(QVariant(), kNow), QString());
}

TEST(Identity, JoinsTheNonEmptyNamesWithAMiddleDot) {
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
    EXPECT_EQ(overlayCopy(ConnectionBannerState::Reconnecting), overlayCopy(ConnectionBannerState::ConnectionLost));
    EXPECT_EQ(overlayCopy(ConnectionBannerState::ConnectionLost).title, QStringLiteral("Connection lost \u2014 coaching stopped"));
    EXPECT_EQ(overlayCopy(ConnectionBannerState::ConnectionLost).iconName, QStringLiteral("wifi.slash"));
    EXPECT_EQ(overlayCopy(ConnectionBannerState::Throttled).hint, QStringLiteral("End this call"));
    EXPECT_EQ(overlayCopy(ConnectionBannerState::Throttled).iconName, QStringLiteral("person.2.slash"));
    EXPECT_EQ(overlayCopy(ConnectionBannerState::EngineConflict).title, QStringLiteral("Coaching can't resume on this call"));
    EXPECT_EQ(overlayCopy(ConnectionBannerState::EngineConflict).iconName, QStringLiteral("arrow.uturn.left.circle"));

    EXPECT_FALSE(isOverlayCondition(std::nullopt));
    EXPECT_FALSE(isOverlayCondition(ConnectionBannerState::Reconnecting));
    for (auto state : {ConnectionBannerState::ConnectionLost, ConnectionBannerState::Throttled, ConnectionBannerState::EngineConflict})
        EXPECT_TRUE(isOverlayCondition(state));
    // The controller hands the state to QML as a variant of the enumeration.
    EXPECT_TRUE(LiveWindowRules().isOverlayCondition(QVariant::fromValue(ConnectionBannerState::Throttled)));
    EXPECT_TRUE(LiveWindowRules().isReconnecting(QVariant::fromValue(ConnectionBannerState::Reconnecting)));
    EXPECT_FALSE(LiveWindowRules().isOverlayCondition(QVariant()));
}

TEST(LivePulse, RunsDownToItsMidPeriodAndBackEachPeriod) {
    const struct {
        double t, scale, opacity;
    } cases[] = {{0, 1, 1}, {0.4, 0.8727, 0.5404}, {0.8, 0.82, 0.35}, {1.2, 0.8727, 0.5404}, {1.6, 1, 1},
                 {800000000.4, 0.8727, 0.5404}, {std::nan(""), 1, 1}};
    for (const auto& c : cases) {
        EXPECT_NEAR(livePulse(c.t).scale, c.scale, 1e-3) << c.t;
        EXPECT_NEAR(livePulse(c.t).opacity, c.opacity, 1e-3) << c.t;
    }
}
