#include "Design/ReturnKeyActivation.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace tx {

namespace {

bool isPlainReturn(const QKeyEvent& key) {
    // Enter on the keypad carries the keypad modifier; any other modifier
    // makes a shortcut (Ctrl+Return), not an activation.
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isActivation(const QKeyEvent& key) { return isPlainReturn(key) || key.key() == Qt::Key_Space; }

}  // namespace

void ReturnKeyActivation::install(QCoreApplication& application) {
    if (application.findChild<ReturnKeyActivation*>(QString(), Qt::FindDirectChildrenOnly)) return;
    application.installEventFilter(new ReturnKeyActivation(&application));
}

bool ReturnKeyActivation::carriedOver(QWindow& window, const QKeyEvent& key) {
    if (!isActivation(key)) return false;
    auto* quick = qobject_cast<QQuickWindow*>(&window);
    QQuickItem* target = quick ? quick->activeFocusItem() : nullptr;
    if (!key.isAutoRepeat()) {
        // A fresh press starts a hold; the real release ends it.
        const bool elsewhere = key.type() == QEvent::KeyRelease && target != m_heldOn;
        m_heldOn = key.type() == QEvent::KeyPress ? target : nullptr;
        return elsewhere;
    }
    return target != m_heldOn;
}

bool ReturnKeyActivation::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // Windows see each key event before their items do.
    if (watched->isWindowType()) {
        if (!carriedOver(static_cast<QWindow&>(*watched), key)) return false;
        event->accept();
        return true;
    }
    auto* item = qobject_cast<QQuickItem*>(watched);
    if (!item || !item->inherits("QQuickAbstractButton") || !item->isEnabled()) return false;
    if (!isPlainReturn(key)) return false;
    QKeyEvent space(key.type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key.isAutoRepeat(), key.count());
    QCoreApplication::sendEvent(item, &space);
    event->setAccepted(space.isAccepted());
    return true;
}

}  // namespace tx
