/*
 * Works out the wording, the number and date formats and the layout arithmetic of the home views
 * as free functions that keep no state. The current time, the zone and the locale come in as
 * arguments, so results don't depend on when or where they are computed; cardTimeZone is the one
 * that reads the system's zone. Short dates and times go through fixedFormat in the C locale,
 * while dateLine and passedText ask ICU for wording in the given locale. The banner, caption and
 * row functions put the readiness rules' results into words.
 */
#include "HomeText.h"

#include "Backend/AppointmentKinds.h"

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/ureldatefmt.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tx::hometext {

namespace {

const QString kDash = QStringLiteral("—");

// The C locale keeps month and weekday names English whatever the system language is.
QLocale posix() { return QLocale::c(); }

// Formats with a fixed English pattern in the zone (the "en_US_POSIX" formats).
QString fixedFormat(const QDateTime& at, const QTimeZone& zone, const QString& pattern) {
    return posix().toString(at.toTimeZone(zone), pattern);
}

// The calendar day depends on the zone: 23:30 UTC is already the next day in Berlin. Both sides of
// a comparison must therefore be converted with the same zone.
QDate dayIn(const QDateTime& at, const QTimeZone& zone) { return at.toTimeZone(zone).date(); }

// Copies the text, so the result doesn't depend on the QString living on. The cast is between two
// 16-bit unit types and changes no data.
std::u16string utf16(const QString& text) { return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), text.size()); }

}  // namespace

// MARK: header

QString salutation(int hour) {
    // Expects a local hour from 0 to 23: 11 is still morning, 12 to 17 afternoon, 18 and later
    // evening. The hours after midnight count as morning.
    if (hour < 12) return QStringLiteral("Good morning");
    if (hour < 18) return QStringLiteral("Good afternoon");
    return QStringLiteral("Good evening");
}

QString greeting(const QString& greetingName, const QDateTime& now, const QTimeZone& zone) {
    const QString hello = salutation(now.toTimeZone(zone).time().hour());
    return greetingName.isEmpty() ? hello : hello + QStringLiteral(", ") + greetingName;
}

// Lets ICU choose the locale's own order and punctuation for weekday, day and month, then formats
// with that pattern. One status runs through the calls: ICU functions return at once when it
// already holds a failure, so a single check after each stage is enough. On failure Qt formats the
// date in a fixed order, with the locale's names.
QString dateLine(const QDateTime& now, const QTimeZone& zone, const QLocale& locale) {
    const QByteArray localeName = locale.name().toUtf8();
    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator* generator = udatpg_open(localeName.constData(), &status);
    UChar pattern[128] = {};
    const std::u16string skeleton = u"EEEEdMMMM";
    const int32_t length = udatpg_getBestPattern(generator, reinterpret_cast<const UChar*>(skeleton.data()),
                                                 int32_t(skeleton.size()), pattern, 128, &status);
    udatpg_close(generator);
    if (U_FAILURE(status)) return locale.toString(now.toTimeZone(zone).date(), QStringLiteral("dddd d MMMM"));
    // ICU would otherwise format in its default zone, which can put the same moment on another day
    // than the one the caller means.
    const std::u16string zoneID = utf16(QString::fromUtf8(zone.id()));
    UDateFormat* format =
        udat_open(UDAT_PATTERN, UDAT_PATTERN, localeName.constData(), reinterpret_cast<const UChar*>(zoneID.data()),
                  int32_t(zoneID.size()), pattern, length, &status);
    UChar out[256] = {};
    // UDate counts milliseconds since the epoch, as toMSecsSinceEpoch does. Text too long for the
    // buffer sets a failure status and takes the fallback below.
    const int32_t written = udat_format(format, UDate(now.toMSecsSinceEpoch()), out, 256, nullptr, &status);
    udat_close(format);
    if (U_FAILURE(status)) return locale.toString(now.toTimeZone(zone).date(), QStringLiteral("dddd d MMMM"));
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(out), written);
}

// MARK: banners

BannerContent banner(const HomeBannerState& state) {
    using K = HomeBannerState::Kind;
    using T = BannerContent::Tint;
    const QString triangle = QStringLiteral("exclamationmark.triangle");
    const QString card = QStringLiteral("creditcard");
    // displayName is read for the two call application kinds and remaining for LowCredits alone,
    // matching what bannerState fills in. The last two fields carry the settings action, which
    // only MicrophoneOff and ScreenRecordingOff have.
    switch (state.kind) {
        case K::CallAppNotRunning:
            return {T::Warning,
                    triangle,
                    state.displayName + QStringLiteral(" isn't running."),
                    QStringLiteral("Open your call app, then start."),
                    std::nullopt,
                    std::nullopt};
        case K::CallAppSilent:
            return {T::Warning,
                    triangle,
                    state.displayName + QStringLiteral(" isn't producing audio yet."),
                    QStringLiteral("Start your call in it, then hit Start."),
                    std::nullopt,
                    std::nullopt};
        case K::LowCredits:
            return {T::Warning,
                    card,
                    QStringLiteral("Low on credits — %1 left.").arg(state.remaining),
                    QStringLiteral("Ask your admin to top up."),
                    std::nullopt,
                    std::nullopt};
        case K::MicrophoneOff:
            return {T::Warning,
                    triangle,
                    QStringLiteral("Microphone access is off."),
                    QStringLiteral("Talvoranex can't hear you without it."),
                    QStringLiteral("Open settings"),
                    QStringLiteral("Privacy_Microphone")};
        case K::ScreenRecordingOff:
            // blockCaption uses the same constant but follows it with a dash, so each place adds
            // its own punctuation.
            return {T::Warning,
                    triangle,
                    QString::fromUtf16(kNoSoundServerText) + QLatin1Char('.'),
                    QStringLiteral("Talvoranex hears you and the customer through it."),
                    QStringLiteral("Open settings"),
                    QStringLiteral("Privacy_ScreenCapture")};
        case K::OutOfCredits:
            return {T::Danger,
                    card,
                    QStringLiteral("Out of credits."),
                    QStringLiteral("Ask your admin to top up — calls can't start until then."),
                    std::nullopt,
                    std::nullopt};
        case K::Welcome:
            return {T::Accent,
                    QStringLiteral("sparkles"),
                    QStringLiteral("Welcome to Talvoranex."),
                    QStringLiteral("Pick a script and hit Start to take your first coached call."),
                    std::nullopt,
                    std::nullopt};
    }
    return {};
}

// MARK: layout

bool isStacked(double viewportWidth) { return viewportWidth < kStackBreakpoint; }

// Takes 36% of the width left after 22 is subtracted for each side, held between 440 and 600. A
// viewport of 1400 gives 1356 * 0.36 = 488.16; one of 1000 gives 344.16, raised to 440.
double railWidth(double viewportWidth) { return std::min(600.0, std::max(440.0, (viewportWidth - 2 * 22) * 0.36)); }

// Pins once the section's middle has passed the top edge or its bottom lies below the viewport,
// with the frame in viewport coordinates. A frame from -60 to 40 has its centre at -10 and pins;
// one from -40 to 60 has it at 10 and doesn't, if the viewport is at least 60 high. Without a
// frame nothing is pinned.
bool startSectionPinned(const std::optional<QRectF>& frame, double viewportHeight) {
    if (!frame) return false;
    if (frame->center().y() < 0) return true;
    return frame->bottom() > viewportHeight;
}

WideGridHeights wideGridHeights(double railNatural, double activityNatural, std::optional<double> offered) {
    // An absent or infinite offer sets no minimum, so the natural heights decide. Natural heights
    // of 500 and 700 with 600 offered give 600 and 700; with 900 offered both become 900.
    const double floor = offered && std::isfinite(*offered) ? *offered : 0;
    const double rail = std::max(railNatural, floor);
    return {rail, std::max(rail, activityNatural)};
}

// A width too small for the rail and the spacing gives 0, not a negative width.
double activityWidth(double width, double rail, double spacing) { return std::max(0.0, width - rail - spacing); }

// Fills each line until the next chip no longer fits. Widths 60, 50 and 40, all 20 high, with
// spacing 10 and 120 available: the first two make 60 + 10 + 50 = 120 and fit exactly, the third
// would reach 170 and wraps, so the result is 120 by 20 + 10 + 20 = 50. No available width means a
// single line.
QSizeF chipFlowSize(const QList<QSizeF>& sizes, double spacing, std::optional<double> availableWidth) {
    const double available = availableWidth.value_or(std::numeric_limits<double>::infinity());
    double lineWidth = 0, lineHeight = 0, total = 0, widest = 0;
    for (const QSizeF& size : sizes) {
        // A line width of 0 stands for a line without a chip, so the first chip gets no spacing
        // before it and stays put even when wider than the line. This relies on widths above 0;
        // ChipFlow skips children without one.
        const double added = lineWidth == 0 ? size.width() : lineWidth + spacing + size.width();
        if (lineWidth > 0 && added > available) {
            widest = std::max(widest, lineWidth);
            // The same spacing separates lines. It is added only on a wrap, so none trails the
            // last line.
            total += lineHeight + spacing;
            lineWidth = size.width();
            lineHeight = size.height();
        } else {
            lineWidth = added;
            lineHeight = std::max(lineHeight, size.height());
        }
    }
    if (sizes.isEmpty()) return {0, 0};
    // The loop closes a line only when a further chip wraps, so the last line's width and height
    // are counted here.
    return {std::max(widest, lineWidth), total + lineHeight};
}

// MARK: pill and popover

QString pillHeadline(HomeAggregateStatus status) {
    switch (status) {
        case HomeAggregateStatus::Ready: return QStringLiteral("All systems ready");
        case HomeAggregateStatus::Attention: return QStringLiteral("Needs attention");
        case HomeAggregateStatus::Blocked: return QStringLiteral("Not ready to call");
    }
    return {};
}

// Lower case, since pillAccessibilityLabel places it inside a sentence.
QString pillStatusWord(HomeAggregateStatus status) {
    switch (status) {
        case HomeAggregateStatus::Ready: return QStringLiteral("all good");
        case HomeAggregateStatus::Attention: return QStringLiteral("needs attention");
        case HomeAggregateStatus::Blocked: return QStringLiteral("blocked");
    }
    return {};
}

QString pillCreditsText(const TileState<CreditBalanceResponse>& credits) {
    if (!credits.isLoaded()) return kDash;
    // Depleted shows 0 without looking at the balance, while Unprovisioned shows the dash, which
    // keeps having no package apart from having used one up.
    switch (credits.value()->thresholdState) {
        case CreditThresholdState::Ok:
        case CreditThresholdState::Low:
            // The US format groups digits whatever the system locale is: 12500 shows as 12,500.
            return QLocale(QLocale::English, QLocale::UnitedStates).toString(credits.value()->balance);
        case CreditThresholdState::Depleted: return QStringLiteral("0");
        case CreditThresholdState::Unprovisioned: return kDash;
    }
    return kDash;
}

QString pillAccessibilityLabel(HomeAggregateStatus status, const TileState<CreditBalanceResponse>& credits) {
    return QStringLiteral("Status: ") + pillStatusWord(status) + QStringLiteral(". Credits: ") + pillCreditsText(credits);
}

QString serverDetail(const TileState<QString>& health) {
    if (health.isLoaded()) return QStringLiteral("Connected · v") + *health.value();
    if (health.isFailed()) return health.message();
    // Neither loaded nor failed, so no answer has come yet; creditsLineDetail treats its state the
    // same way.
    return QStringLiteral("Checking…");
}

QString callAppDetail(const CaptureStatus& status) {
    switch (status.kind) {
        // The group is read unchecked: a Ready status must carry one, as CaptureStatus::ready()
        // ensures.
        case CaptureStatus::Kind::Ready: return status.group->name + QStringLiteral(" running");
        case CaptureStatus::Kind::NotRunning: return status.displayName + QStringLiteral(" not running");
        case CaptureStatus::Kind::RunningNoAudio: return status.displayName + QStringLiteral(" no audio yet");
        case CaptureStatus::Kind::MicOnly: return QStringLiteral("Mic only");
        case CaptureStatus::Kind::NoneChosen: return QStringLiteral("Not chosen yet");
    }
    return {};
}

QString creditsDetail(const CreditBalanceResponse& credits) {
    switch (credits.thresholdState) {
        case CreditThresholdState::Unprovisioned: return QStringLiteral("No package provisioned");
        case CreditThresholdState::Depleted: return QStringLiteral("Depleted — top up to start calls");
        case CreditThresholdState::Ok:
        // Digits stay ungrouped here, unlike in pillCreditsText: 12500 reads "12500 remaining".
        case CreditThresholdState::Low: return QString::number(credits.balance) + QStringLiteral(" remaining");
    }
    return {};
}

QString creditsLineDetail(const TileState<CreditBalanceResponse>& credits) {
    if (credits.isLoaded()) return creditsDetail(*credits.value());
    if (credits.isFailed()) return credits.message();
    return QStringLiteral("Loading…");
}

QString passedText(const QDateTime& passedAt, const QDateTime& now, const QLocale& locale) {
    const QByteArray localeName = locale.name().toUtf8();
    UErrorCode status = U_ZERO_ERROR;
    URelativeDateTimeFormatter* format =
        ureldatefmt_open(localeName.constData(), nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, &status);
    // The largest whole unit, as a relative formatter with full units words it.
    const qint64 seconds = passedAt.secsTo(now);
    const qint64 magnitude = std::abs(seconds);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    double amount = double(magnitude);
    // Must run from largest to smallest, because the loop stops at the first unit that fits. A
    // month counts as 30 days and a year as 365, so 45 days give 1 month and 5400 seconds give 1
    // hour. Below 60 the amount stays in seconds.
    const std::pair<qint64, URelativeDateTimeUnit> units[] = {
        {365 * 86400, UDAT_REL_UNIT_YEAR}, {30 * 86400, UDAT_REL_UNIT_MONTH}, {7 * 86400, UDAT_REL_UNIT_WEEK},
        {86400, UDAT_REL_UNIT_DAY},        {3600, UDAT_REL_UNIT_HOUR},        {60, UDAT_REL_UNIT_MINUTE}};
    for (const auto& [size, candidate] : units) {
        if (magnitude >= size) {
            unit = candidate;
            // Integer division drops the remainder: 47 hours are 169200 seconds, and 169200 /
            // 86400 gives 1 day.
            amount = double(magnitude / size);
            break;
        }
    }
    UChar out[128] = {};
    // ICU words negative offsets as past and positive ones as future, so elapsed time is negated.
    // A passedAt later than now, as after the clock was set back, is worded as lying ahead.
    const int32_t written = ureldatefmt_formatNumeric(format, seconds >= 0 ? -amount : amount, unit, out, 128, &status);
    ureldatefmt_close(format);
    if (U_FAILURE(status)) return QStringLiteral("Passed");
    return QStringLiteral("Passed ") + QString::fromUtf16(reinterpret_cast<const char16_t*>(out), written);
}

// MARK: start section

BlockCaption blockCaption(const StartBlock& block) {
    using K = StartBlock::Kind;
    using C = BlockCaption::Kind;
    // The third field names the settings page and is filled only for the two permission kinds. The
    // kinds about the call application offer the mic-only fallback, since a missing application
    // need not stop a call without customer audio.
    switch (block.kind) {
        case K::AppNotRunning:
            return {C::ReasonWithMicOnlyFallback,
                    QStringLiteral("Open ") + block.displayName + QStringLiteral(" to start your call."),
                    {}};
        case K::AppNotAudioReady:
            return {C::ReasonWithMicOnlyFallback,
                    QStringLiteral("Waiting for audio from ") + block.displayName + QStringLiteral(" — start your call there."),
                    {}};
        // Returns the default caption, without any wording for this block.
        case K::PreFlightRequired: return {};
        case K::ServerUnreachable: return {C::Reason, QStringLiteral("Server unreachable"), {}};
        case K::MicrophonePermission:
            return {C::ReasonWithSettingsLink, QStringLiteral("Grant microphone access to start —"),
                    QStringLiteral("Privacy_Microphone")};
        case K::ScreenRecordingPermission:
            return {C::ReasonWithSettingsLink, QString::fromUtf16(kNoSoundServerText) + QStringLiteral(" —"),
                    QStringLiteral("Privacy_ScreenCapture")};
        case K::ConsentAttestationRequired:
            return {C::Reason, QStringLiteral("Confirm you'll announce that the call is recorded to start."), {}};
    }
    return {};
}

// MARK: recent calls

CallResult callResult(const CallHistoryItem& call) {
    // A score wins over the status text. The missing-channel status counts only once the call has
    // ended; until then the call is Other, which lets callTagText show it as in progress.
    if (call.qualityScore) return CallResult::Scored;
    if (call.endedAt && call.scoringStatus == QLatin1String("ungradeable_missing_channel")) return CallResult::NotScored;
    return CallResult::Other;
}

QString recentCallsCountText(qsizetype count) {
    return count == 1 ? QStringLiteral("1 call") : QStringLiteral("%1 calls").arg(count);
}

QString durationText(const std::optional<qint64>& seconds) {
    // A negative duration is a backend fault; "-1:-5" would read as nonsense.
    if (!seconds || *seconds < 0) return kDash;
    // Minutes are not split into hours, and seconds are padded to two digits: 65 gives "1:05" and
    // 3725 gives "62:05".
    return QStringLiteral("%1:%2").arg(*seconds / 60).arg(*seconds % 60, 2, 10, QLatin1Char('0'));
}

QString callDateText(const QDateTime& start, const QDateTime& now, const QTimeZone& zone) {
    const QString time = fixedFormat(start, zone, QStringLiteral("HH:mm"));
    // Calendar days in the zone are compared, not elapsed hours: a call at 23:50 viewed at 00:10
    // reads "Yesterday 23:50".
    const QDate day = dayIn(start, zone), today = dayIn(now, zone);
    if (day == today) return QStringLiteral("Today ") + time;
    if (day == today.addDays(-1)) return QStringLiteral("Yesterday ") + time;
    // Reached by every other day, later ones included; the year is left out.
    return fixedFormat(start, zone, QStringLiteral("MMM d")) + QStringLiteral(", ") + time;
}

QString scoreText(double score) {
    // NaN and infinity would otherwise be printed as words.
    if (!std::isfinite(score)) return kDash;
    // Rounds to a whole number: 87.6 shows as 88.
    return QString::number(score, 'f', 0);
}

QString callTagText(const CallHistoryItem& call) {
    const CallResult result = callResult(call);
    if (result == CallResult::Scored) return {};
    // The order matters: a call without an end is in progress whatever its status says, and an
    // errored call reads "Error" even if it also lacks a channel. What remains has ended without a
    // score and reads "Analyzing".
    if (!call.endedAt) return QStringLiteral("In progress");
    if (call.status == QLatin1String("errored")) return QStringLiteral("Error");
    if (result == CallResult::NotScored) return QStringLiteral("Not scored");
    return QStringLiteral("Analyzing");
}

// MARK: booked appointments

QList<BookedAppointmentDTO> displayOrder(const QList<BookedAppointmentDTO>& appointments, const QDateTime& now, int limit) {
    // Drops cancelled meetings and those whose start has passed. A meeting without a start is
    // kept, as it can't be told to be over, and one starting exactly now still counts.
    QList<BookedAppointmentDTO> shown;
    for (const BookedAppointmentDTO& a : appointments)
        if (a.status != QLatin1String("cancelled") && (!a.start || *a.start >= now)) shown.append(a);
    // Dated meetings come first, soonest at the top, followed by undated ones with the newest
    // record first. With starts on Friday and Tuesday of one week and one undated, the order is
    // Tuesday, Friday, undated. Equal entries keep their incoming order because the sort is
    // stable.
    std::stable_sort(shown.begin(), shown.end(), [](const BookedAppointmentDTO& a, const BookedAppointmentDTO& b) {
        if (a.start && b.start) return *a.start < *b.start;
        if (a.start || b.start) return a.start.has_value();
        return a.createdAt > b.createdAt;
    });
    // Cuts after sorting, so the soonest meetings survive the limit. A negative limit is raised to
    // 0, as a list can't have a negative size.
    if (shown.size() > limit) shown.resize(std::max(0, limit));
    return shown;
}

QString appointmentCountText(qsizetype count) {
    return count == 1 ? QStringLiteral("1 meeting recorded") : QStringLiteral("%1 meetings recorded").arg(count);
}

QString kindLabel(const QString& wireKind) {
    // A kind the application has no label for falls back to text made from its wire name.
    if (const auto kind = appointmentKindFromWire(wireKind)) return label(*kind);
    return humanisedWireName(wireKind);
}

QString appointmentTimeText(const std::optional<QDateTime>& start, const QDateTime& now, const QTimeZone& zone) {
    if (!start) return kDash;
    // Today's meetings show the time, others only the weekday, which doesn't tell one week from
    // another; appointmentDateText gives the full date.
    if (dayIn(*start, zone) == dayIn(now, zone)) return fixedFormat(*start, zone, QStringLiteral("HH:mm"));
    return fixedFormat(*start, zone, QStringLiteral("ddd"));
}

QString appointmentDateText(const std::optional<QDateTime>& start, const QDateTime& now, const QTimeZone& zone) {
    if (!start) return QStringLiteral("No date yet");
    const QString time = fixedFormat(*start, zone, QStringLiteral("HH:mm"));
    const QDate day = dayIn(*start, zone);
    if (day == dayIn(now, zone)) return QStringLiteral("Today · ") + time;
    // In another year the year takes the weekday's place: "Tue, Mar 4" this year, but "Mar 4 2031"
    // when that isn't the current one.
    const QString date = day.year() == dayIn(now, zone).year() ? fixedFormat(*start, zone, QStringLiteral("ddd, MMM d"))
                                                               : fixedFormat(*start, zone, QStringLiteral("MMM d yyyy"));
    return date + QStringLiteral(" · ") + time;
}

QString appointmentSubtitle(const BookedAppointmentDTO& appointment, const QDateTime& now, const QTimeZone& zone) {
    return kindLabel(appointment.kind) + QStringLiteral(" · ") + appointmentDateText(appointment.start, now, zone);
}

QString appointmentBadgeText(const BookedAppointmentDTO& appointment) {
    // Cancelled outranks the delivery state, so a cancelled meeting whose calendar entry succeeded
    // isn't shown as booked.
    if (appointment.status == QLatin1String("cancelled")) return QStringLiteral("Cancelled");
    const QString state = appointment.deliveryState.value_or(QString());
    if (state == QLatin1String("succeeded")) return QStringLiteral("Calendar booked");
    if (state == QLatin1String("not_requested")) return QStringLiteral("Recorded here");
    if (state == QLatin1String("pending")) return QStringLiteral("Calendar status pending");
    if (state == QLatin1String("failed")) return QStringLiteral("Calendar unavailable");
    // Takes in both an absent state and one not listed above, so a booking is claimed only on
    // "succeeded".
    return QStringLiteral("Calendar unverified");
}

// MARK: call setup card

QString scriptLabelText(const std::optional<QString>& selectedName, bool anySelected) {
    if (selectedName) return *selectedName;
    // A selection whose name isn't available still has to differ from having none.
    return anySelected ? QStringLiteral("Script selected") : QStringLiteral("No script");
}

QString scriptSubtitle(qsizetype phases, qint64 discoveryQuestions) {
    // The subtitle vanishes only when both counts are empty. With 0 phases and 3 questions both
    // parts show: "0 phases · 3 discovery questions".
    if (phases == 0 && discoveryQuestions <= 0) return {};
    const QString phasePart = phases == 1 ? QStringLiteral("1 phase") : QStringLiteral("%1 phases").arg(phases);
    const QString questionPart = discoveryQuestions == 1 ? QStringLiteral("1 discovery question")
                                                         : QStringLiteral("%1 discovery questions").arg(discoveryQuestions);
    return phasePart + QStringLiteral(" · ") + questionPart;
}

QString scriptItemTitle(const ScriptListItem& script) {
    return script.isCoachable() ? script.name : script.name + QStringLiteral(" — not ready for coaching");
}

QString captureDetail(const QList<qint32>& pids) {
    const QString capturing = QStringLiteral("capturing process audio");
    if (pids.isEmpty()) return capturing;
    if (pids.size() == 1) return QStringLiteral("PID %1 · ").arg(pids.first()) + capturing;
    // Names the first process and counts the others: 41, 42 and 43 give "PID 41 +2 · capturing
    // process audio".
    return QStringLiteral("PID %1 +%2 · ").arg(pids.first()).arg(pids.size() - 1) + capturing;
}

CaptureRow captureRow(const CaptureStatus& status) {
    // MicOnly and NoneChosen leave the third and fourth fields empty, as they have no application
    // state to report. Ready is the one kind without a closing hint, since nothing is left for the
    // user to do.
    switch (status.kind) {
        case CaptureStatus::Kind::Ready: {
            const QString name = status.group->name;
            return {name,
                    captureDetail(status.group->pids()),
                    QStringLiteral("Ready"),
                    QStringLiteral("positive"),
                    name + QStringLiteral(", running"),
                    {}};
        }
        case CaptureStatus::Kind::NotRunning:
            return {status.displayName,
                    QStringLiteral("not running"),
                    QStringLiteral("Not running"),
                    QStringLiteral("accent"),
                    status.displayName + QStringLiteral(", not running"),
                    status.displayName + QStringLiteral(" isn't running — open it before starting the call.")};
        case CaptureStatus::Kind::RunningNoAudio:
            return {status.displayName,
                    QStringLiteral("open, no audio yet"),
                    QStringLiteral("No audio"),
                    QStringLiteral("caution"),
                    status.displayName + QStringLiteral(", running, no audio yet"),
                    status.displayName + QStringLiteral(" is open but not playing audio yet — start your call in it.")};
        case CaptureStatus::Kind::MicOnly:
            return {QStringLiteral("Mic only"),
                    QStringLiteral("customer audio not captured"),
                    {},
                    {},
                    QStringLiteral("Mic only"),
                    QStringLiteral("Customer audio won't be captured or transcribed.")};
        case CaptureStatus::Kind::NoneChosen:
            return {QStringLiteral("Choose a call app"),
                    {},
                    {},
                    {},
                    QStringLiteral("Choose a call app"),
                    QStringLiteral("Pick the app your call runs in (Zoom, Meet, WhatsApp…).")};
    }
    return {};
}

QTimeZone cardTimeZone(bool frozen) {
    if (frozen) {
        // A fixed zone makes the displayed times independent of the machine. If the zone database
        // has no such entry, the system's zone is used after all.
        const QTimeZone berlin("Europe/Berlin");
        if (berlin.isValid()) return berlin;
    }
    return QTimeZone::systemTimeZone();
}

}  // namespace tx::hometext
