/*
 * Keeps one flag per window telling whether its keyboard focus is visible, and passes it to the
 * attached objects that QML binds to. An event filter on the application turns the flag on at a
 * focus-moving key and off at a pointer press. The flag lives in a WindowFocusCue, created on
 * demand as a direct child of the window. Each KeyboardFocus listens to the cue of the window its
 * item is in, and switches cues as the item changes windows.
 */
#include "Design/KeyboardFocus.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace tx {

namespace {

// One window's state, a child of the window so that it goes with it.
class WindowFocusCue : public QObject {
    Q_OBJECT
public:
    // Null both for no window and for a window that has no cue yet; isShown() reads either as
    // false.
    static WindowFocusCue* of(const QWindow* window) {
        return window ? window->findChild<WindowFocusCue*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }
    static WindowFocusCue* ensure(QWindow* window) {
        if (auto* cue = of(window)) return cue;
        return new WindowFocusCue(window);
    }

    bool shown() const { return m_shown; }
    void setShown(bool shown) {
        if (m_shown == shown) return;
        m_shown = shown;
        emit shownChanged(shown);
    }

signals:
    void shownChanged(bool shown);

private:
    using QObject::QObject;
    bool m_shown = false;
};

// Shift+Tab arrives as Key_Backtab, so it needs a case of its own.
bool movesFocus(const QKeyEvent& key) {
    switch (key.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down: return true;
        default: return false;
    }
}

// Sees each input event as its window receives it, before any item does, so
// a ring is already on when Tab hands the next control the focus.
class InputWatcher : public QObject {
    Q_OBJECT
public:
    static void installOn(QCoreApplication& application) {
        // The watcher is a child of the application, so a second install finds the first one here.
        if (application.findChild<InputWatcher*>(QString(), Qt::FindDirectChildrenOnly)) return;
        application.installEventFilter(new InputWatcher(&application));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
                // An application filter sees events for every object, so this check picks out the
                // window's own delivery and makes the cast to QWindow valid.
                if (watched->isWindowType() && movesFocus(static_cast<const QKeyEvent&>(*event)))
                    WindowFocusCue::ensure(static_cast<QWindow*>(watched))->setShown(true);
                break;
            case QEvent::MouseButtonPress:
            case QEvent::TouchBegin:
            case QEvent::TabletPress:
                // Uses of(), not ensure(): a window without a cue has nothing to turn off.
                if (watched->isWindowType())
                    if (auto* cue = WindowFocusCue::of(static_cast<QWindow*>(watched))) cue->setShown(false);
                break;
            default: break;
        }
        // The event is only observed; returning true would keep it from its window.
        return false;
    }

private:
    using QObject::QObject;
};

}  // namespace

void KeyboardFocus::install(QCoreApplication& application) { InputWatcher::installOn(application); }

KeyboardFocus* KeyboardFocus::qmlAttachedProperties(QObject* object) {
    return new KeyboardFocus(qobject_cast<QQuickItem*>(object));
}

bool KeyboardFocus::isShown(const QWindow* window) {
    const auto* cue = WindowFocusCue::of(window);
    return cue && cue->shown();
}

KeyboardFocus::KeyboardFocus(QQuickItem* item) : QObject(item) {
    // Only items live in a window; anything else never shows a ring.
    if (!item) return;
    connect(item, &QQuickItem::windowChanged, this, &KeyboardFocus::follow);
    // windowChanged reports later moves only, so a window the item already has is taken up here.
    follow(item->window());
}

void KeyboardFocus::follow(QQuickWindow* window) {
    // Without this, the window the item has left would go on changing its state.
    disconnect(m_windowState);
    m_windowState = {};
    if (!window) {
        setShown(false);
        return;
    }
    // Created now if need be, so that there is a cue to connect to before the window's first key.
    auto* cue = WindowFocusCue::ensure(window);
    m_windowState = connect(cue, &WindowFocusCue::shownChanged, this, &KeyboardFocus::setShown);
    // The signal reports changes only; the state the cue already has must be copied.
    setShown(cue->shown());
}

void KeyboardFocus::setShown(bool shown) {
    if (m_shown == shown) return;
    m_shown = shown;
    emit shownChanged();
}

}  // namespace tx

#include "KeyboardFocus.moc"
