#include "LiveWindow/AutoEndAnnouncer.h"

#include "LiveWindow/LiveWindowRules.h"

#include <QAccessible>
#include <QJSValue>
#include <QTimer>

namespace tx {

AutoEndAnnouncer::AutoEndAnnouncer(QObject* parent) : QObject(parent) {}

void AutoEndAnnouncer::setSession(CoachingSessionState* session) {
    if (m_session == session) return;
    m_session = session;
    emit sessionChanged();
    schedule();
}

void AutoEndAnnouncer::setWarning(const QVariant& value) {
    // From QML the controller's map arrives as a script value.
    const QVariant warning = value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
    // The banner re-reads the warning on every change of the controller;
    // only a different reason or end time is a new warning.
    if (m_warning.toMap() == warning.toMap() && m_warning.isNull() == warning.isNull()) return;
    m_warning = warning;
    emit warningChanged();
    schedule();
}

void AutoEndAnnouncer::setAlertItem(QObject* item) {
    if (m_alertItem == item) return;
    m_alertItem = item;
    emit alertItemChanged();
}

void AutoEndAnnouncer::schedule() {
    const quint64 generation = ++m_generation;
    // After the current change settles, so the properties bound together arrive first.
    QTimer::singleShot(0, this, [this, generation] { run(generation); });
}

void AutoEndAnnouncer::run(quint64 generation) {
    if (generation != m_generation || !m_session || m_warning.toMap().isEmpty()) return;
    m_session->acknowledgeAutoEndWarning();
    const QString sentence = LiveWindowRules().autoEndMessage(m_warning, m_clock());
    if (sentence.isEmpty()) return;
    m_announcement = sentence;
    emit announcementChanged();
    emit announced(sentence);
    // Delivered only while an assistive technology is attached.
    if (m_alertItem) {
        QAccessibleEvent event(m_alertItem.data(), QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace tx
