#pragma once

#include "Session/CoachingSessionState.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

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
QString autoEndMessage(CoachingSessionState::AutoEndWarning::Reason reason, const QDateTime& endsAt,
                       const QDateTime& now);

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
// The LIVE dot: 1.6 s period, down to 0.82 scale and 0.35 opacity mid-period.
PulseLook livePulse(double t);

} // namespace tx::livewindow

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
    // Seconds from the reference date to `frozenNow` when it is a date, else to now.
    Q_INVOKABLE double secondsAt(const QVariant& frozenNow) const;
    // Seconds from `from` to `frozenNow` (or now); NaN when `from` is not a date.
    Q_INVOKABLE double secondsSince(const QVariant& from, const QVariant& frozenNow) const;
};

} // namespace tx
