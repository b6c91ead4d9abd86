#pragma once

#include "Backend/Appointments.h"
#include "Backend/Scripts.h"
#include "Backend/SeatWireTypes.h"
#include "Core/TileState.h"
#include "Home/HomeReadiness.h"
#include "LiveWindow/ChipFlowLayout.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace tx::hometext {

// Header: greeting and date line.
QString salutation(int hour);
QString greeting(const QString& greetingName, const QDateTime& now, const QTimeZone& zone);
// The locale's own order for weekday, day and month ("EEEEdMMMM").
QString dateLine(const QDateTime& now, const QTimeZone& zone, const QLocale& locale);

// One notice strip.
struct BannerContent {
    enum class Tint { Warning, Danger, Accent };
    Tint tint = Tint::Warning;
    QString iconName;
    QString headline;
    QString detail;
    std::optional<QString> actionTitle;
    std::optional<QString> settingsPane;  // the action opens this pane
    bool operator==(const BannerContent&) const = default;
};
BannerContent banner(const HomeBannerState& state);
// Said wherever the sound server's absence shows: banner, start caption, popover.
inline constexpr auto kNoSoundServerText = u"No sound server is running";
inline constexpr auto kAuthExpiredText = u"Session expired — sign in again.";

// Layout rules of the home screen.
inline constexpr double kStackBreakpoint = 900;
bool isStacked(double viewportWidth);
double railWidth(double viewportWidth);
// Whether the start bar is pinned for the start section's frame in the viewport.
bool startSectionPinned(const std::optional<QRectF>& frame, double viewportHeight);
struct WideGridHeights {
    double rail = 0;
    double total = 0;
    bool operator==(const WideGridHeights&) const = default;
};
WideGridHeights wideGridHeights(double railNatural, double activityNatural, std::optional<double> offered);
double activityWidth(double width, double railWidth, double spacing);

// Chips that wrap onto further lines: placed as the live window's chips are;
// the size keeps an overflowing chip's whole width.
QSizeF chipFlowSize(const QList<QSizeF>& sizes, double spacing, std::optional<double> availableWidth);
using livewindow::chipFlowPositions;

// Header pill and status popover.
QString pillHeadline(HomeAggregateStatus status);
QString pillStatusWord(HomeAggregateStatus status);
QString pillCreditsText(const TileState<CreditBalanceResponse>& credits);
QString pillAccessibilityLabel(HomeAggregateStatus status, const TileState<CreditBalanceResponse>& credits);
QString serverDetail(const TileState<QString>& health);
QString callAppDetail(const CaptureStatus& status);
QString creditsDetail(const CreditBalanceResponse& credits);
QString creditsLineDetail(const TileState<CreditBalanceResponse>& credits);
// "Passed " and the pass date relative to now, full units, in the locale.
QString passedText(const QDateTime& passedAt, const QDateTime& now, const QLocale& locale);

// Start section.
struct BlockCaption {
    enum class Kind { None, Reason, ReasonWithMicOnlyFallback, ReasonWithSettingsLink };
    Kind kind = Kind::None;
    QString text;
    QString pane;
    bool operator==(const BlockCaption&) const = default;
};
BlockCaption blockCaption(const StartBlock& block);
inline constexpr auto kSetupRequiredCaption =
    u"Setup required — verify permissions, audio capture, and the server connection before your first call on this computer.";
inline constexpr auto kReadyCaption = u"Coaching window opens when the call connects.";

// Recent calls.
enum class CallResult { Scored, NotScored, Other };
CallResult callResult(const CallHistoryItem& call);
QString recentCallsCountText(qsizetype count);
QString durationText(const std::optional<qint64>& seconds);
QString callDateText(const QDateTime& start, const QDateTime& now, const QTimeZone& zone);
QString scoreText(double score);
// The state tag's text; empty for a scored call, which shows none.
QString callTagText(const CallHistoryItem& call);

// Booked appointments.
QList<BookedAppointmentDTO> displayOrder(const QList<BookedAppointmentDTO>& appointments, const QDateTime& now, int limit);
QString appointmentCountText(qsizetype count);
QString kindLabel(const QString& wireKind);
QString appointmentTimeText(const std::optional<QDateTime>& start, const QDateTime& now, const QTimeZone& zone);
QString appointmentDateText(const std::optional<QDateTime>& start, const QDateTime& now, const QTimeZone& zone);
QString appointmentSubtitle(const BookedAppointmentDTO& appointment, const QDateTime& now, const QTimeZone& zone);
QString appointmentBadgeText(const BookedAppointmentDTO& appointment);

// Call setup card.
QString scriptLabelText(const std::optional<QString>& selectedName, bool anySelected);
QString scriptSubtitle(qsizetype phases, qint64 discoveryQuestions);  // empty when neither
QString scriptItemTitle(const ScriptListItem& script);
struct CaptureRow {
    QString value;
    QString subtitle;
    QString tag;      // empty: none
    QString tagKind;  // "positive", "accent", "caution"
    QString accessibilityValue;
    QString caption;  // empty: none
    bool operator==(const CaptureRow&) const = default;
};
CaptureRow captureRow(const CaptureStatus& status);
QString captureDetail(const QList<qint32>& pids);

// The zone of the cards: "Europe/Berlin" under a frozen clock, else the system's.
QTimeZone cardTimeZone(bool frozen);

}  // namespace tx::hometext
