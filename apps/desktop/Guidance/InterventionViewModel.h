/*
 * Declares the state behind the say-this display and the record it shows. Updates, releases,
 * render reports and expiry calls come in through the public methods, and QML reads the result
 * through notifying properties. The active and the waiting item share one accepted sequence number
 * and one first-render time, which decide whether a newcomer is refused, shown or kept waiting.
 * Time is kept in two ways: uptime seconds for the minimum display and the waiting, dates for the
 * display deadline.
 */
#pragma once

#include "Core/Clocks.h"
#include "Core/Logging.h"
#include "DisplayTimer.h"
#include "GuidanceTypes.h"
#include "LiveStream/InboundRecords.h"
#include "OptionalValue.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

namespace tx {

// One shown or waiting say-this intervention.
struct ActiveIntervention {
    Q_GADGET
    Q_PROPERTY(QString phrase MEMBER phrase CONSTANT)
    Q_PROPERTY(QVariant kind READ kindValue CONSTANT)
    Q_PROPERTY(QVariant tag READ tagValue CONSTANT)
    Q_PROPERTY(QVariant label READ labelValue CONSTANT)
    Q_PROPERTY(qint64 sequence MEMBER sequence CONSTANT)
    Q_PROPERTY(QDateTime shownAt MEMBER shownAt CONSTANT)
    Q_PROPERTY(double ageAtReceipt MEMBER ageAtReceipt CONSTANT)
    Q_PROPERTY(QDateTime receivedAt MEMBER receivedAt CONSTANT)
    Q_PROPERTY(QUuid receiptID MEMBER receiptID CONSTANT)
    Q_PROPERTY(QDateTime displayDeadline READ displayDeadline CONSTANT)
public:
    QString phrase;
    std::optional<QString> kind;
    std::optional<QString> tag;
    std::optional<QString> label;
    // Orders updates and releases against each other, and names the item in expireDisplay.
    qint64 sequence = 0;
    // Start of the item's life on the sender's side. It is compared with the update's own
    // timestamp, not with a local clock.
    QDateTime shownAt;
    double ageAtReceipt = 0;  // seconds, never negative
    // Base of displayDeadline, which adds what is left of the 60 s to it.
    QDateTime receivedAt;
    // Identifies one receipt, so a repeated sequence swapped into the display can carry a new id
    // while keeping its sequence.
    QUuid receiptID;
    // Used to work out how long a waiting item has aged. It is not offered to QML.
    double receivedUptime = 0;  // uptime seconds at acceptance

    // Compares the receipt fields too, so the same phrase received twice under different ids is
    // not equal.
    bool operator==(const ActiveIntervention&) const = default;
    QVariant kindValue() const { return optionalToVariant(kind); }
    QVariant tagValue() const { return optionalToVariant(tag); }
    QVariant labelValue() const { return optionalToVariant(label); }
    // 60 s after the backend first showed it, measured from the receipt.
    QDateTime displayDeadline() const;
};

// The say-this intervention of a guidance-engine call: what is on screen,
// what waits to replace it, and when each ends.
class InterventionViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the guidance hub")
    Q_PROPERTY(QVariant active READ activeValue NOTIFY activeChanged)
    Q_PROPERTY(QVariant pendingReplacement READ pendingReplacementValue NOTIFY pendingReplacementChanged)
    Q_PROPERTY(qint64 latestAcceptedSequence READ latestAcceptedSequence NOTIFY latestAcceptedSequenceChanged)
    Q_PROPERTY(QVariant lastReleaseReason READ lastReleaseReasonValue NOTIFY lastReleaseReasonChanged)
    Q_PROPERTY(tx::Coaching::GuidanceLanguage language READ language WRITE setLanguage NOTIFY languageChanged)
public:
    using Active = ActiveIntervention;

    // Longest life of an item in seconds, counted from shownAt and not from its arrival here.
    static constexpr double kDisplayMaximumSeconds = 60;
    // Seconds an item stays after its first render before a newer sequence may replace it. A
    // release or an expired update ends it sooner.
    static constexpr double kMinimumDisplaySeconds = 2.5;

    // The clock and the sleep function are parameters, so a caller can drive the timing without
    // real waiting.
    explicit InterventionViewModel(UptimeClock uptime = systemUptimeClock(), SleepFunction sleep = systemSleep(),
                                   QObject* parent = nullptr);

    const std::optional<Active>& active() const { return m_active; }
    const std::optional<Active>& pendingReplacement() const { return m_pendingReplacement; }
    qint64 latestAcceptedSequence() const { return m_latestAcceptedSequence; }
    const std::optional<QString>& lastReleaseReason() const { return m_lastReleaseReason; }
    GuidanceLanguage language() const { return m_language; }
    void setLanguage(GuidanceLanguage language);

    // Render reports; nothing in the application listens yet.
    std::function<void(const QString& eventType, std::optional<qint64> sequence, const QDateTime& at)> onRendered;
    // Called on each accepted render report, not just the first, with the id of the active item.
    // An unset function is skipped.
    std::function<void(const QUuid& receiptID, const QDateTime& at)> onReceiptRendered;

    // True when the update was shown at once or waits to replace the shown one.
    bool applyInterventionUpdate(const InterventionUpdate& update, const QDateTime& receivedAt, const QUuid& receiptID);
    // Takes down both the shown and the waiting item, unless the release is older than the latest
    // accepted sequence.
    void applyInterventionRelease(const InterventionRelease& release);
    void noteRendered(const std::optional<QUuid>& receiptID, const QDateTime& at);
    void expireDisplay(qint64 sequence, const QDateTime& now);
    // Shows the waiting item once the minimum time is over, waits again if called too early, and
    // clears the display if the waiting item has grown too old. Without a waiting item it does
    // nothing.
    void advancePendingReplacement();
    void resetForNewCall();

    // QML passes a plain QUuid here. Wrapping it makes the id check apply, so the report must name
    // the active receipt.
    Q_INVOKABLE void noteRendered(const QUuid& receiptID, const QDateTime& at) {
        noteRendered(std::optional<QUuid>(receiptID), at);
    }
    // Takes the current UTC time, so a caller that fires before the deadline has to call again
    // later.
    Q_INVOKABLE void expireDisplay(qint64 sequence) { expireDisplay(sequence, QDateTime::currentDateTimeUtc()); }

    QVariant activeValue() const { return optionalToVariant(m_active); }
    QVariant pendingReplacementValue() const { return optionalToVariant(m_pendingReplacement); }
    QVariant lastReleaseReasonValue() const { return optionalToVariant(m_lastReleaseReason); }

signals:
    void activeChanged();
    void pendingReplacementChanged();
    void latestAcceptedSequenceChanged();
    void lastReleaseReasonChanged();
    void languageChanged();

private:
    void clearDisplay();
    // Makes an item active, dropping the waiting one and its timer.
    void show(Active item);
    void scheduleReplacement();
    void setActive(std::optional<Active> active);
    void setPendingReplacement(std::optional<Active> pending);
    void setLatestAcceptedSequence(qint64 sequence);
    void setLastReleaseReason(std::optional<QString> reason);
    double uptimeSeconds() const { return durationToSeconds(m_uptime()); }

    std::optional<Active> m_active;
    std::optional<Active> m_pendingReplacement;
    // Highest number taken from an update or release in this call. It also moves for updates
    // dropped as expired.
    qint64 m_latestAcceptedSequence = 0;
    // Empty after an update is accepted for display and after a reset; otherwise the reason of the
    // last release or "timeout".
    std::optional<QString> m_lastReleaseReason;
    GuidanceLanguage m_language = GuidanceLanguage::En;
    UptimeClock m_uptime;
    SleepFunction m_sleep;
    DisplayTimer m_replacementTask;
    // Uptime of the active item's first render report, empty until then. scheduleReplacement
    // starts no timer while it is empty.
    std::optional<double> m_firstRenderedUptime;
    Logger m_log{"intervention-vm"};
};

}  // namespace tx

// Lets the struct travel inside a QVariant. The macro has to stand outside the namespace.
Q_DECLARE_METATYPE(tx::ActiveIntervention)
