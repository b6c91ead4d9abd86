#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>

namespace tx {

// Keyboard moves nobody keyed: a screen that shows, a check that ends, a form
// that fills in. While a popup (menu, dialog, popover, picker) holds a
// window's keyboard, such a move into the window's screen waits, so that
// Return, Escape and Tab stay with the popup; the last move that waited is
// made as the last popup closes, or as soon as the popups go without closing
// (destroyed, or left behind with their screen or window). With no move
// waiting, the keyboard goes back to where it was as the popup opened, on
// a control or on none: to a control hidden or disabled meanwhile once it can
// take it; when that control has gone, to the one that took its place in the
// same pane of the same screen, else nowhere. Popups report their opening and
// closing through PopupFocusReturn.
class FocusMoves : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Gives `item` the keyboard now, or once the popups over its window close.
    Q_INVOKABLE static void moveTo(QQuickItem* item);
    // The item with the keyboard in `window`'s screen, seeing through its
    // popups: where the keyboard goes once they close. Null for none.
    Q_INVOKABLE static QQuickItem* focusedItem(QQuickWindow* window);
    // Whether focusedItem() is `scope` or inside it.
    Q_INVOKABLE static bool isWithin(QQuickItem* scope);

    // A popup that takes the keyboard opens over `window`; returns the item
    // it takes the keyboard from.
    Q_INVOKABLE static QQuickItem* popupOpening(QObject* popup, QQuickWindow* window);
    // That popup has closed: with no other popup open, the keyboard goes to
    // the move that waited, else back.
    Q_INVOKABLE static void popupClosed(QObject* popup, QQuickWindow* window);
};

}  // namespace tx
