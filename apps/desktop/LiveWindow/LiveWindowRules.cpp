/*
 * Turns the state of a live call into the texts, tones, scales and progress values its QML views
 * show. The free functions in livewindow hold the rules on typed values and take the time as an
 * argument. The LiveWindowRules methods further down unpack QVariants and model objects, call
 * those functions and repack structs as maps. A missing or unusable value becomes nullopt on the
 * way in, and a fallback is chosen from there. Nothing is kept between calls, so their order does
 * not matter. Where a method takes `frozenNow`, a valid date in it replaces the system clock.
 */
#include "LiveWindow/LiveWindowRules.h"

#include "Design/ListeningPulse.h"
#include "Guidance/GuidanceCopy.h"

#include <QAbstractItemModel>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tx::livewindow {

namespace {

using Reason = CoachingSessionState::AutoEndWarning::Reason;

// Converting a NaN or out-of-range double to an integer is undefined in C++, so those cases are
// settled before the cast.
qint64 clampedToInt64(double whole) {
    if (std::isnan(whole)) return 0;
    // 2^63 is exactly representable; anything at or past it is out of range.
    constexpr double limit = 9223372036854775808.0;
    // The two bounds differ on purpose: 2^63 itself does not fit a qint64 and must be caught by
    // >=, while -2^63 does fit and may reach the cast.
    if (whole >= limit) return std::numeric_limits<qint64>::max();
    if (whole < -limit) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(whole);
}

// Signed: negative when `to` lies before `from`. Resolution is one millisecond.
double secondsBetween(const QDateTime& from, const QDateTime& to) { return double(from.msecsTo(to)) / 1000.0; }

// A value that is present but does not convert to a valid date counts as absent too, so callers
// need only one fallback.
std::optional<QDateTime> dateOf(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    const QDateTime date = value.toDateTime();
    if (!date.isValid()) return std::nullopt;
    return date;
}

// The range is checked before the cast, so a number below 0 or above EngineConflict gives no state
// instead of an enum value that overlayCopy() has no case for.
std::optional<ConnectionBannerState> bannerStateOf(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    bool ok = false;
    const int raw = value.toInt(&ok);
    if (!ok || raw < 0 || raw > int(ConnectionBannerState::EngineConflict)) return std::nullopt;
    return ConnectionBannerState(raw);
}

}  // namespace

qint64 truncatedSeconds(double seconds) { return clampedToInt64(std::trunc(seconds)); }

qint64 ceilingSeconds(double seconds) { return clampedToInt64(std::ceil(seconds)); }

// 3725.9 truncates to 3725 and splits into 1 h, 2 min and 5 s, giving "1:02:05"; 3599.9 is still
// "59:59", since the hour form starts only at a whole 3600.
QString callTimerText(double elapsedSeconds) {
    const qint64 a = truncatedSeconds(elapsedSeconds);
    const qint64 secs = a > 0 ? a : 0;
    const qint64 minutes = (secs % 3600) / 60;
    const qint64 seconds = secs % 60;
    if (a < 3600) return QString::asprintf("%02lld:%02lld", minutes, seconds);
    return QString::asprintf("%lld:%02lld:%02lld", secs / 3600, minutes, seconds);
}

// Rounding up keeps the countdown from showing 0:00 while time is left: 0.2 s reads "0:01" and
// 64.2 s reads "1:05". Once `endsAt` has passed, the count stays at 0:00 instead of going
// negative.
QString autoEndMessage(Reason reason, const QDateTime& endsAt, const QDateTime& now) {
    qint64 left = ceilingSeconds(secondsBetween(now, endsAt));
    if (left < 1) left = 0;
    const QString leadIn = reason == Reason::MaxDuration ? QStringLiteral("This call has reached its maximum length. It ends in ")
                                                         : QStringLiteral("No one has spoken for a while. This call ends in ");
    return leadIn + QString::asprintf("%lld:%02lld", left / 60, left % 60) + QLatin1Char('.');
}

std::optional<QString> identity(const QString& repName, const std::optional<QString>& scriptName) {
    QStringList parts;
    // Empty parts are left out before the join, so a lone name gets no dangling separator.
    for (const QString& part : {repName, scriptName.value_or(QString())})
        if (!part.isEmpty()) parts.append(part);
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QStringLiteral(" \u00B7 "));
}

ConnectionOverlayCopy overlayCopy(ConnectionBannerState state) {
    switch (state) {
        case ConnectionBannerState::Throttled:
            return {QStringLiteral("Too many active calls \u2014 coaching stopped"),
                    QStringLiteral("Your team is at its limit of live calls, so this call can't be coached. Your "
                                   "conversation isn't affected: click End call, and start a new call once another one "
                                   "has finished."),
                    QStringLiteral("End this call"), QStringLiteral("person.2.slash")};
        case ConnectionBannerState::EngineConflict:
            return {QStringLiteral("Coaching can't resume on this call"),
                    QStringLiteral("Coaching can't be re-attached to this call. Your conversation isn't affected: click "
                                   "End call, then start a new call to get guidance back."),
                    QStringLiteral("Start a new call"), QStringLiteral("arrow.uturn.left.circle")};
        // Both leave the switch for the connection-lost text below. Reconnecting does not count as
        // an overlay condition, but the function still has to return some copy for it.
        case ConnectionBannerState::Reconnecting:
        case ConnectionBannerState::ConnectionLost: break;
    }
    return {QStringLiteral("Connection lost \u2014 coaching stopped"),
            QStringLiteral("The connection to Talvoranex dropped, so coaching has stopped for this call. Your "
                           "conversation isn't affected: click End call, then start a new call to get guidance back."),
            QStringLiteral("Start a new call"), QStringLiteral("wifi.slash")};
}

bool isOverlayCondition(std::optional<ConnectionBannerState> state) {
    return state && *state != ConnectionBannerState::Reconnecting;
}

// Half a sine wave per period: s goes from 0 to 1 at mid-period and back to 0, and pulls both
// values toward `low`. At t = 0.8 s of the 1.6 s period s is 1, giving scale 0.82 and opacity
// 0.35; at 0.4 s it is about 0.71, giving about 0.87 and 0.54. An infinite or NaN time would make
// the sine NaN, so it yields the default look at full size and opacity.
PulseLook livePulse(double t) {
    if (!std::isfinite(t)) return {};
    const double period = kLivePulse.periodSeconds;
    const double s = std::sin(std::numbers::pi * std::fmod(t, period) / period);
    return {1 + (kLivePulse.low.scale - 1) * s, 1 + (kLivePulse.low.opacity - 1) * s};
}

// The lookup ignores case, so "LOSING" finds the "losing" row. A status without a row is shown
// exactly as it came, in its original case and in either language, with the tone "none".
StatusPill statusPill(const QString& status, bool german) {
    struct Row {
        const char* key;
        const char* en;
        const char* de;
        const char* tone;
    };
    static constexpr Row rows[] = {
        {"on_track", "On track", "Auf Kurs", "none"},
        {"signal", "Signal", "Kaufsignal", "positive"},
        {"won", "Won", "Gewonnen", "positive"},
        {"success", "Success", "Success", "positive"},
        {"losing", "Losing them", "Interesse sinkt", "caution"},
        {"critical", "Critical", "Kritisch", "caution"},
        {"drifting", "Drifting", "Drifting", "caution"},
    };
    const QString key = status.toLower();
    for (const Row& row : rows)
        if (key == QLatin1String(row.key)) return {QString::fromUtf8(german ? row.de : row.en), QString::fromLatin1(row.tone)};
    return {status, QStringLiteral("none")};
}

// For done, done, active the result is 2; for done, done and a phase in neither state it is 1;
// with no phase active or done it is 0.
std::optional<qsizetype> currentPhase(const QList<Coaching::PhaseState>& states) {
    if (states.isEmpty()) return std::nullopt;
    const auto active = states.indexOf(Coaching::PhaseState::Active);
    if (active >= 0) return active;
    const auto done = states.lastIndexOf(Coaching::PhaseState::Done);
    if (done >= 0) return done;
    return 0;
}

// `ids` must be at least as long as `states`, because the index found in one is used in the other.
// A repeated id takes the place of its first occurrence: with ids a, b, a and the third phase
// current, the label is "1/3".
QString positionLabel(const QList<Coaching::PhaseState>& states, const QStringList& ids) {
    const auto current = currentPhase(states);
    if (!current) return {};
    const qsizetype position = ids.indexOf(ids.at(*current));
    return QStringLiteral("%1/%2").arg(position + 1).arg(states.size());
}

// The negated test also catches NaN, which fails every ordered comparison, so an unknown or future
// transition leaves the crumb at rest. The rise takes the first 40 % of 0.7 s and the fall the
// other 60 %; both pass 1.035 halfway, at 0.14 s and 0.49 s, and they meet at 1.07 without a jump.
double crumbPulseScale(double e) {
    if (!(e >= 0) || e >= 0.7) return 1;
    const double p = e / 0.7;
    if (p < 0.4) return 1 + (p / 0.4) * 0.07;
    return 1.07 - ((p - 0.4) / 0.6) * 0.07;
}

// An absent kind compares unequal to each text, so it ends up neutral, as do "question" and
// unknown kinds.
QString interventionTone(const std::optional<QString>& kind) {
    if (kind == QLatin1String("concern")) return QStringLiteral("caution");
    if (kind == QLatin1String("commit")) return QStringLiteral("positive");
    return QStringLiteral("neutral");
}

// Absent and unknown kinds share the general help label, so the card is never without one.
QString interventionKindLabel(const std::optional<QString>& kind, bool german) {
    if (kind == QLatin1String("concern")) return german ? QStringLiteral("Einwand") : QStringLiteral("Concern");
    if (kind == QLatin1String("question")) return german ? QStringLiteral("Frage") : QStringLiteral("Question");
    if (kind == QLatin1String("commit")) return german ? QStringLiteral("Abschluss") : QStringLiteral("Commitment");
    return german ? QStringLiteral("Hilfe") : QStringLiteral("Help");
}

// Only letters are kept, in lower case, and containment is tested both ways: "Budget?" and "budget
// 2" both become "budget" and match, and so do "Price" and "Price objection".
bool isRedundant(const QString& text, const std::optional<QString>& tag) {
    if (!tag || tag->isEmpty()) return false;
    const auto normalise = [](const QString& value) {
        QString letters;
        for (const QChar c : value.toLower())
            if (c.isLetter()) letters.append(c);
        return letters;
    };
    const QString a = normalise(text);
    const QString b = normalise(*tag);
    // Any string contains the empty one, so without this test a tag such as "50 %", which has no
    // letters, would make every label redundant.
    if (a.isEmpty() || b.isEmpty()) return false;
    return a.contains(b) || b.contains(a);
}

QString goalSpokenLabel(const QString& label, const QString& status, const QString& value, GuidanceLanguage language) {
    const QString statusLabel =
        GuidanceCopy::text(GuidanceCopy::goalStatusLabels(), status, language).value_or(GuidanceCopy::humanised(status));
    return label + QStringLiteral(": ") + statusLabel + (value.isEmpty() ? QString() : QStringLiteral(", ") + value);
}

// Reaches 1 at 0.25 s, so 0.1 s gives 0.4. The negated test sends NaN to 0 along with zero and
// negative times.
double headerProgress(double s) {
    if (!(s > 0)) return 0;
    return std::min(4 * s, 1.0);
}

// Same pattern as headerProgress() with a shorter ramp: 0.085 s gives 0.5.
double wordProgress(double a) {
    if (!(a > 0)) return 0;
    return std::min(a / 0.17, 1.0);
}

double caretOpacity(double t) {
    if (!std::isfinite(t)) return 1;
    const double period = kCaretPulse.periodSeconds;
    return 1 + (kCaretPulse.low.opacity - 1) * std::sin(std::numbers::pi * std::fmod(t, period) / period);
}

// The 0.25 s equals the header's entrance time. A moment 0.1 s ago leaves 0.15 s; one a full
// second ago gives -0.75.
double secondsUntilSettled(const QDateTime& latest, const QDateTime& now) { return 0.25 - secondsBetween(latest, now); }

}  // namespace tx::livewindow

namespace tx {

using namespace livewindow;

// The livewindow:: prefix is required here and in the wrappers below that share a name with a free
// function: inside the class the bare name finds the member itself, which here would call itself
// without end.
QString LiveWindowRules::callTimerText(double elapsedSeconds) const { return livewindow::callTimerText(elapsedSeconds); }

// A missing key reads as an invalid QVariant, so an absent warning, an unknown reason and an
// unusable date all end in the empty text.
QString LiveWindowRules::autoEndMessage(const QVariant& warning, const QDateTime& now) const {
    const QVariantMap map = warning.toMap();
    const auto reason = CoachingSessionState::autoEndReasonFromWire(map.value(QStringLiteral("reason")).toString());
    const auto endsAt = dateOf(map.value(QStringLiteral("endsAt")));
    if (!reason || !endsAt) return {};
    return livewindow::autoEndMessage(*reason, *endsAt, now);
}

QString LiveWindowRules::identity(const QString& repName, const QVariant& scriptName) const {
    std::optional<QString> script;
    if (scriptName.isValid() && !scriptName.isNull()) script = scriptName.toString();
    return livewindow::identity(repName, script).value_or(QString());
}

// A state that cannot be read gets the connection-lost copy, so the map has its four keys filled
// for whatever QML passes in.
QVariantMap LiveWindowRules::overlayCopy(const QVariant& state) const {
    const ConnectionOverlayCopy copy =
        livewindow::overlayCopy(bannerStateOf(state).value_or(ConnectionBannerState::ConnectionLost));
    return {{QStringLiteral("title"), copy.title},
            {QStringLiteral("body"), copy.body},
            {QStringLiteral("hint"), copy.hint},
            {QStringLiteral("iconName"), copy.iconName}};
}

// Unlike overlayCopy(), an unreadable state is not taken for a lost connection here: it gives
// false, and so no overlay.
bool LiveWindowRules::isOverlayCondition(const QVariant& state) const {
    return livewindow::isOverlayCondition(bannerStateOf(state));
}

bool LiveWindowRules::isReconnecting(const QVariant& state) const {
    return bannerStateOf(state) == ConnectionBannerState::Reconnecting;
}

QString LiveWindowRules::captureBanner(const QVariant& state) const {
    if (!state.isValid() || state.isNull()) return {};
    bool ok = false;
    const int raw = state.toInt(&ok);
    if (!ok) return {};
    // The number is cast without a range check; one that matches neither case drops out of the
    // switch to the empty text.
    switch (CustomerAudioBannerState(raw)) {
        case CustomerAudioBannerState::Interrupted: return QStringLiteral("interrupted");
        case CustomerAudioBannerState::Unavailable: return QStringLiteral("unavailable");
    }
    return {};
}

double LiveWindowRules::livePulseScale(double t) const { return livePulse(t).scale; }

double LiveWindowRules::livePulseOpacity(double t) const { return livePulse(t).opacity; }

// Any language number other than De gives the English label.
QVariantMap LiveWindowRules::statusPill(const QString& status, int language) const {
    const auto pill = livewindow::statusPill(status, language == int(Coaching::GuidanceLanguage::De));
    return {{QStringLiteral("label"), pill.label}, {QStringLiteral("tone"), pill.tone}};
}

namespace {
// Parallel lists with one entry per model row, which gives positionLabel() the equal lengths it
// relies on.
struct PhaseRows {
    QList<Coaching::PhaseState> states;
    QStringList ids;
};
// A null object or one that is not an item model gives empty lists, which the callers turn into -1
// or an empty label.
PhaseRows phaseRows(QObject* phases) {
    PhaseRows rows;
    auto* model = qobject_cast<QAbstractItemModel*>(phases);
    if (!model) return rows;
    // Roles are found by name because their numbers are the model's own choice; -1 stands for a
    // name the model does not offer.
    const int idRole = model->roleNames().key(QByteArrayLiteral("id"), -1);
    const int stateRole = model->roleNames().key(QByteArrayLiteral("state"), -1);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        rows.ids.append(index.data(idRole).toString());
        rows.states.append(index.data(stateRole).value<Coaching::PhaseState>());
    }
    return rows;
}
}  // namespace

int LiveWindowRules::currentPhase(QObject* phases) const {
    const auto rows = phaseRows(phases);
    return int(livewindow::currentPhase(rows.states).value_or(-1));
}

QString LiveWindowRules::positionLabel(QObject* phases) const {
    const auto rows = phaseRows(phases);
    return livewindow::positionLabel(rows.states, rows.ids);
}

// With no transition recorded the crumb stays at its resting scale of 1.
double LiveWindowRules::crumbPulseScale(const QVariant& transitionAt, const QVariant& frozenNow) const {
    const auto at = dateOf(transitionAt);
    if (!at) return 1;
    return livewindow::crumbPulseScale(secondsBetween(*at, dateOf(frozenNow).value_or(QDateTime::currentDateTimeUtc())));
}

namespace {
// Keeps an absent value apart from an empty text, which stays present.
std::optional<QString> optionalText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    return value.toString();
}
}  // namespace

QString LiveWindowRules::interventionTone(const QVariant& kind) const { return livewindow::interventionTone(optionalText(kind)); }

QString LiveWindowRules::interventionKindLabel(const QVariant& kind, int language) const {
    return livewindow::interventionKindLabel(optionalText(kind), language == int(Coaching::GuidanceLanguage::De));
}

bool LiveWindowRules::isRedundant(const QString& text, const QVariant& tag) const {
    return livewindow::isRedundant(text, optionalText(tag));
}

QString LiveWindowRules::goalSpokenLabel(const QString& label, const QString& status, const QString& value, int language) const {
    return livewindow::goalSpokenLabel(label, status, value, GuidanceLanguage(language));
}

double LiveWindowRules::headerProgress(double s) const { return livewindow::headerProgress(s); }

double LiveWindowRules::wordProgress(double a) const { return livewindow::wordProgress(a); }

double LiveWindowRules::caretOpacity(double t) const { return livewindow::caretOpacity(t); }

double LiveWindowRules::secondsUntilSettled(const QDateTime& latestAt, const QVariant& frozenNow) const {
    return livewindow::secondsUntilSettled(latestAt, dateOf(frozenNow).value_or(QDateTime::currentDateTimeUtc()));
}

QString LiveWindowRules::turnTime(const QDateTime& createdAt) const {
    return createdAt.toLocalTime().toString(QStringLiteral("HH:mm"));
}

// Supplies the `t` of the pulse functions. With a frozen date the result is the same on each call,
// so a pulse computed from it stands still.
double LiveWindowRules::secondsAt(const QVariant& frozenNow) const {
    return design::secondsSinceReferenceDate(dateOf(frozenNow).value_or(QDateTime::currentDateTimeUtc()));
}

double LiveWindowRules::secondsSince(const QVariant& from, const QVariant& frozenNow) const {
    const auto start = dateOf(from);
    // NaN is accepted by the functions this can feed: headerProgress() and wordProgress() read it
    // as 0, and callTimerText() shows "00:00".
    if (!start) return std::numeric_limits<double>::quiet_NaN();
    return secondsBetween(*start, dateOf(frozenNow).value_or(QDateTime::currentDateTimeUtc()));
}

}  // namespace tx
