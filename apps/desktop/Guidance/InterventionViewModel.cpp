/*
 * Decides which intervention is on screen, which one waits behind it, and when each goes. An
 * update passes a sequence check and an age check, then is shown at once, swapped into the shown
 * item, or parked until the shown one has had its minimum time. That minimum counts from the first
 * noteRendered call, so a shown item without a render report is replaced at once. Releases, expiry
 * and a new call change the same state through the same setters, which emit their signal even when
 * the value stays equal.
 */
#include "InterventionViewModel.h"

#include <algorithm>
#include <cmath>

namespace tx {
namespace {
const QString kTimeoutReason = QStringLiteral("timeout");
}  // namespace

QDateTime ActiveIntervention::displayDeadline() const {
    // The age at receipt is taken off the allowance: an item already 12.5 s old gets receivedAt
    // plus 47.5 s, added as 47500 ms.
    const double remaining = std::max(0.0, InterventionViewModel::kDisplayMaximumSeconds - ageAtReceipt);
    return receivedAt.addMSecs(qint64(std::llround(remaining * 1000)));
}

InterventionViewModel::InterventionViewModel(UptimeClock uptime, SleepFunction sleep, QObject* parent)
    : QObject(parent), m_uptime(std::move(uptime)), m_sleep(std::move(sleep)) {}

void InterventionViewModel::setLanguage(GuidanceLanguage language) {
    m_language = language;
    emit languageChanged();
}

bool InterventionViewModel::applyInterventionUpdate(const InterventionUpdate& update, const QDateTime& receivedAt,
                                                    const QUuid& receiptID) {
    const qint64 s = update.sequence;
    // Older sequences are refused. An equal one passes only while its item is still shown or
    // waiting, so a repeat cannot bring back an item that was released or expired. From the
    // starting value 0 with nothing shown, sequence 0 is refused and 1 is accepted.
    if (s < m_latestAcceptedSequence) return false;
    const auto carries = [s](const std::optional<Active>& item) { return item && item->sequence == s; };
    if (s == m_latestAcceptedSequence && !carries(m_active) && !carries(m_pendingReplacement)) return false;
    setLatestAcceptedSequence(s);

    // Both times come from the update itself, so the local clock plays no part. A timestamp before
    // shownAt counts as age 0.
    const double age = std::max(0.0, update.shownAt.msecsTo(update.timestamp) / 1000.0);
    if (age >= kDisplayMaximumSeconds) {
        m_log.error(QStringLiteral("Dropped expired intervention.update sequence=%1 age=%2").arg(s).arg(age, 0, 'f', 6));
        // The sequence is already stored, so an expired update still counts as the newest and
        // takes down whatever is shown or waiting.
        clearDisplay();
        setLastReleaseReason(kTimeoutReason);
        return false;
    }

    Active item{update.phrase,  update.kind, update.tag, update.label, s,
                update.shownAt, age,         receivedAt, receiptID,    uptimeSeconds()};
    setLastReleaseReason(std::nullopt);

    // A repeat of the shown sequence swaps the data and keeps m_firstRenderedUptime, so the
    // minimum time does not start again.
    if (carries(m_active)) {
        setActive(std::move(item));
        return true;
    }
    // With a first render at uptime 100.0, an update at 101.0 waits 1.5 s and one at 102.5 is
    // shown at once. A further update during the wait overwrites the waiting one.
    if (m_active && m_firstRenderedUptime && uptimeSeconds() < *m_firstRenderedUptime + kMinimumDisplaySeconds) {
        setPendingReplacement(std::move(item));
        scheduleReplacement();
        return true;
    }
    show(std::move(item));
    return true;
}

void InterventionViewModel::applyInterventionRelease(const InterventionRelease& release) {
    if (release.sequence < m_latestAcceptedSequence) return;
    // Storing the release's number also blocks updates up to that number that arrive after it.
    setLatestAcceptedSequence(release.sequence);
    clearDisplay();
    setLastReleaseReason(release.reason);
}

void InterventionViewModel::noteRendered(const std::optional<QUuid>& receiptID, const QDateTime& at) {
    if (!m_active) return;
    // A late report for a replaced item must not start the minimum time of its successor. Without
    // an id, the report counts for whatever is shown.
    if (receiptID && *receiptID != m_active->receiptID) return;
    if (!m_firstRenderedUptime) m_firstRenderedUptime = uptimeSeconds();
    if (onRendered) onRendered(QStringLiteral("intervention.update"), m_active->sequence, at);
    if (onReceiptRendered) onReceiptRendered(m_active->receiptID, at);
}

void InterventionViewModel::expireDisplay(qint64 sequence, const QDateTime& now) {
    // The sequence ties the call to one item, so an expiry meant for an earlier item leaves the
    // present one alone. A call before the deadline changes nothing.
    if (!m_active || m_active->sequence != sequence) return;
    if (now < m_active->displayDeadline()) return;
    setActive(std::nullopt);
    // Reset before advancing, or the expired item's minimum time could hold back the one that
    // waits.
    m_firstRenderedUptime.reset();
    setLastReleaseReason(kTimeoutReason);
    advancePendingReplacement();
}

void InterventionViewModel::advancePendingReplacement() {
    if (!m_pendingReplacement) return;
    if (m_firstRenderedUptime && *m_firstRenderedUptime + kMinimumDisplaySeconds > uptimeSeconds()) {
        scheduleReplacement();
        return;
    }
    // Waiting adds to the age: 55 s at receipt plus 2 s of waiting is still shown, while 5 s of
    // waiting reaches 60 and drops it.
    const double elapsed = std::max(0.0, uptimeSeconds() - m_pendingReplacement->receivedUptime);
    if (m_pendingReplacement->ageAtReceipt + elapsed < kDisplayMaximumSeconds) {
        // Passed as a copy, because show empties m_pendingReplacement before it stores the item.
        show(*m_pendingReplacement);
    } else {
        clearDisplay();
        setLastReleaseReason(kTimeoutReason);
    }
}

void InterventionViewModel::resetForNewCall() {
    clearDisplay();
    // Back to 0 so that the next call's low sequence numbers are not refused as old.
    setLatestAcceptedSequence(0);
    setLastReleaseReason(std::nullopt);
}

void InterventionViewModel::show(Active item) {
    m_replacementTask.cancel();
    setPendingReplacement(std::nullopt);
    // The new item has not been drawn yet, so its minimum time starts with its own first render
    // report.
    m_firstRenderedUptime.reset();
    setActive(std::move(item));
}

void InterventionViewModel::clearDisplay() {
    m_replacementTask.cancel();
    setPendingReplacement(std::nullopt);
    m_firstRenderedUptime.reset();
    setActive(std::nullopt);
}

void InterventionViewModel::scheduleReplacement() {
    m_replacementTask.cancel();
    if (!m_firstRenderedUptime) return;
    const double delay = std::max(0.0, *m_firstRenderedUptime + kMinimumDisplaySeconds - uptimeSeconds());
    m_replacementTask.start(this, m_sleep, secondsToDuration(delay), [this] { advancePendingReplacement(); });
}

void InterventionViewModel::setActive(std::optional<Active> active) {
    m_active = std::move(active);
    emit activeChanged();
}

void InterventionViewModel::setPendingReplacement(std::optional<Active> pending) {
    m_pendingReplacement = std::move(pending);
    emit pendingReplacementChanged();
}

void InterventionViewModel::setLatestAcceptedSequence(qint64 sequence) {
    m_latestAcceptedSequence = sequence;
    emit latestAcceptedSequenceChanged();
}

void InterventionViewModel::setLastReleaseReason(std::optional<QString> reason) {
    m_lastReleaseReason = std::move(reason);
    emit lastReleaseReasonChanged();
}

}  // namespace tx
