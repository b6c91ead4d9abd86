#include "Design/ReturnKeyActivation.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>

namespace tx {

namespace {

bool isPlainReturn(const QKeyEvent& key) {
    // Enter on the keypad carries the keypad modifier; any other modifier
    // makes a shortcut (Ctrl+Return), not an activation.
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

void ReturnKeyActivation::install(QCoreApplication& application) {
    if (application.findChild<ReturnKeyActivation*>(QString(), Qt::FindDirectChildrenOnly)) return;
    application.installEventFilter(new ReturnKeyActivation(&application));
}

bool ReturnKeyActivation::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* item = qobject_cast<QQuickItem*>(watched);
    if (!item || !item->inherits("QQuickAbstractButton") || !item->isEnabled()) return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (!isPlainReturn(key)) return false;
    QKeyEvent space(key.type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key.isAutoRepeat(), key.count());
    QCoreApplication::sendEvent(item, &space);
    event->setAccepted(space.isAccepted());
    return true;
}

}  // namespace tx
