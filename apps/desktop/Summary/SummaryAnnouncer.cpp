/*
 * Raises a name change and then an alert while accessibility is active, and records each non-empty
 * text regardless; the events carry no text, so the item must already bear it.
 */
#include "SummaryAnnouncer.h"

#include <QAccessible>
#include <QQuickItem>

namespace tx {

void SummaryAnnouncer::announce(QQuickItem* liveRegion, const QString& text) {
    if (text.isEmpty()) return;
    if (liveRegion && QAccessible::isActive()) {
        QAccessibleEvent nameChanged(liveRegion, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&nameChanged);
        QAccessibleEvent alert(liveRegion, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
    m_spoken.append(text);
    emit spokenChanged();
}

}  // namespace tx
