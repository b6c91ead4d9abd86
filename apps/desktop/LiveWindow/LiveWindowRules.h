#pragma once

#include "Guidance/GuidanceTypes.h"
#include "Session/CoachingSessionState.h"

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace tx::livewindow {

// A double of seconds as a whole count, truncated toward zero; NaN gives 0
// and values beyond the 64-bit range the nearest end, so no conversion is undefined.
qint64 truncatedSeconds(double seconds);
// The same, rounded up.
qint64 ceilingSeconds(double seconds);

// "mm:ss" below an hour, "h:mm:ss" from there; negative counts as zero.
QString callTimerText(double elapsedSeconds);

// The auto-end countdown sentence for a warning as of `now`.
QString autoEndMessage(CoachingSessionState::AutoEndWarning::Reason reason, const QDateTime& endsAt, const QDateTime& now);

// Rep name and script name joined with " · ", dropping empty ones; none when both are.
std::optional<QString> identity(const QString& repName, const std::optional<QString>& scriptName);

// The four texts of the connection-lost overlay.
struct ConnectionOverlayCopy {
    QString title;
    QString body;
    QString hint;
    QString iconName;
    bool operator==(const ConnectionOverlayCopy&) const = default;
};
ConnectionOverlayCopy overlayCopy(ConnectionBannerState state);

// The states that lay the overlay over the coaching column (not `reconnecting`).
bool isOverlayCondition(std::optional<ConnectionBannerState> state);

// Scale and opacity of a pulsing dot at `t` seconds since the reference date.
struct PulseLook {
    double scale = 1;
    double opacity = 1;
};
// A pulse from full size and opacity down to `low` at mid-period and back.
struct PulseShape {
    double periodSeconds;
    PulseLook low;
};
inline constexpr PulseShape kLivePulse{1.6, {0.82, 0.35}};
inline constexpr PulseShape kCaretPulse{1.4, {1, 0.25}};
// The LIVE dot at `t`, along kLivePulse.
PulseLook livePulse(double t);

// The coaching status pill: its label and tone ("none", "positive", "caution").
struct StatusPill {
    QString label;
    QString tone;
    bool operator==(const StatusPill&) const = default;
};
StatusPill statusPill(const QString& status, bool german);

// The breadcrumb's current phase: the first active one, else the last done
// one, else the first; none for no phases. Phases are given by state.
std::optional<qsizetype> currentPhase(const QList<Coaching::PhaseState>& states);
// "2/5" for the current phase's first position among equal ids; empty without one.
QString positionLabel(const QList<Coaching::PhaseState>& states, const QStringList& ids);
// The active crumb's swell after a transition: up to 1.07 at 0.28 s, back to 1 at 0.7 s.
double crumbPulseScale(double secondsSinceTransition);

// The say-this card: its kind's tone ("caution", "positive", "neutral") and label.
QString interventionTone(const std::optional<QString>& kind);
QString interventionKindLabel(const std::optional<QString>& kind, bool german);
// True when a label only repeats the tag (letters compared, case ignored).
bool isRedundant(const QString& text, const std::optional<QString>& tag);

// A goal read aloud: "Budget: Answered, 50k"; the status from the copy
// table in `language`, else humanised; the value only when there is one.
QString goalSpokenLabel(const QString& label, const QString& status, const QString& value, GuidanceLanguage language);

// Entrance progress of a turn's header, 0 to 1 over its first 0.25 s.
double headerProgress(double secondsSinceCreated);
// Entrance progress of a word, 0 to 1 over its first 0.17 s.
double wordProgress(double secondsSinceAppeared);
// The open turn's caret at `t`, along kCaretPulse.
double caretOpacity(double t);
// Seconds until a turn whose newest moment is `latest` has settled (0.25 s
// after it); zero or less once it has.
double secondsUntilSettled(const QDateTime& latest, const QDateTime& now);

}  // namespace tx::livewindow

namespace tx {

// The live window's pure rules, for its QML views.
class LiveWindowRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString callTimerText(double elapsedSeconds) const;
    // `warning` is the controller's autoEndWarning value (reason and endsAt).
    Q_INVOKABLE QString autoEndMessage(const QVariant& warning, const QDateTime& now) const;
    // The empty text when there is no identity to show.
    Q_INVOKABLE QString identity(const QString& repName, const QVariant& scriptName) const;
    // title, body, hint and iconName of the overlay for a connection banner state.
    Q_INVOKABLE QVariantMap overlayCopy(const QVariant& state) const;
    Q_INVOKABLE bool isOverlayCondition(const QVariant& state) const;
    Q_INVOKABLE bool isReconnecting(const QVariant& state) const;
    // "interrupted", "unavailable" or the empty text.
    Q_INVOKABLE QString captureBanner(const QVariant& state) const;
    Q_INVOKABLE double livePulseScale(double t) const;
    Q_INVOKABLE double livePulseOpacity(double t) const;
    // The pulses' shapes, for the animations that run them.
    Q_PROPERTY(int livePulseHalfPeriodMs READ livePulseHalfPeriodMs CONSTANT)
    Q_PROPERTY(double livePulseLowScale READ livePulseLowScale CONSTANT)
    Q_PROPERTY(double livePulseLowOpacity READ livePulseLowOpacity CONSTANT)
    Q_PROPERTY(int caretHalfPeriodMs READ caretHalfPeriodMs CONSTANT)
    Q_PROPERTY(double caretLowOpacity READ caretLowOpacity CONSTANT)
    static int livePulseHalfPeriodMs() { return int(livewindow::kLivePulse.periodSeconds * 500); }
    static double livePulseLowScale() { return livewindow::kLivePulse.low.scale; }
    static double livePulseLowOpacity() { return livewindow::kLivePulse.low.opacity; }
    static int caretHalfPeriodMs() { return int(livewindow::kCaretPulse.periodSeconds * 500); }
    static double caretLowOpacity() { return livewindow::kCaretPulse.low.opacity; }
    // Seconds from the reference date to `frozenNow` when it is a date, else to now.
    // label and tone of the status pill; `language` is a Coaching.GuidanceLanguage.
    Q_INVOKABLE QVariantMap statusPill(const QString& status, int language) const;
    // Over a phase list model (rows with "id" and "state"): the row of the
    // current phase or -1, and its position label.
    Q_INVOKABLE int currentPhase(QObject* phases) const;
    Q_INVOKABLE QString positionLabel(QObject* phases) const;
    Q_INVOKABLE double crumbPulseScale(const QVariant& transitionAt, const QVariant& frozenNow) const;
    Q_INVOKABLE QString interventionTone(const QVariant& kind) const;
    Q_INVOKABLE QString interventionKindLabel(const QVariant& kind, int language) const;
    Q_INVOKABLE bool isRedundant(const QString& text, const QVariant& tag) const;
    // `language` is a Coaching.GuidanceLanguage.
    Q_INVOKABLE QString goalSpokenLabel(const QString& label, const QString& status, const QString& value, int language) const;
    Q_INVOKABLE double headerProgress(double secondsSinceCreated) const;
    Q_INVOKABLE double wordProgress(double secondsSinceAppeared) const;
    Q_INVOKABLE double caretOpacity(double t) const;
    // `latestAt` is a turn's newest moment.
    Q_INVOKABLE double secondsUntilSettled(const QDateTime& latestAt, const QVariant& frozenNow) const;
    // "HH:mm" in local time.
    Q_INVOKABLE QString turnTime(const QDateTime& createdAt) const;
    Q_INVOKABLE double secondsAt(const QVariant& frozenNow) const;
    // Seconds from `from` to `frozenNow` (or now); NaN when `from` is not a date.
    Q_INVOKABLE double secondsSince(const QVariant& from, const QVariant& frozenNow) const;
};

}  // namespace tx
