#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace tx::test {

// The object names from the focused item up to the window's root, nearest first.
inline QStringList focusedNames(QQuickWindow& window) {
    QStringList names;
    for (QQuickItem* item = window.activeFocusItem(); item; item = item->parentItem())
        if (!item->objectName().isEmpty()) names << item->objectName();
    return names;
}
inline bool focusIsIn(QQuickWindow& window, const QString& name) { return focusedNames(window).contains(name); }
// The item with the keyboard when it is a control (a Tab stop); none when
// the keyboard is on no control.
inline QQuickItem* focusedControl(QQuickWindow& window) {
    QQuickItem* focused = window.activeFocusItem();
    return focused && focused->activeFocusOnTab() ? focused : nullptr;
}

// A focus ring drawn around the item with the keyboard focus (the design
// system's ring lies inside the control it marks).
inline bool ringIn(const QQuickItem* item) {
    for (const QQuickItem* child : item->childItems()) {
        if (QLatin1String(child->metaObject()->className()).startsWith(QLatin1String("WarmFocusRing")) && child->isVisible())
            return true;
        if (ringIn(child)) return true;
    }
    return false;
}
inline bool focusRingShown(QQuickWindow& window) {
    const QQuickItem* focused = window.activeFocusItem();
    return focused && ringIn(focused);
}

inline void press(QQuickWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&window, key, modifiers);
    QTest::qWait(20);
}

// Tabs until the item named `name` (or one inside it) has the focus.
inline ::testing::AssertionResult tabTo(QQuickWindow& window, const QString& name, int most = 40) {
    QStringList stops;
    for (int presses = 0; presses < most; ++presses) {
        if (focusIsIn(window, name)) return ::testing::AssertionSuccess();
        press(window, Qt::Key_Tab);
        stops << focusedNames(window).value(0, QStringLiteral("?"));
    }
    return ::testing::AssertionFailure() << "Tab never reached " << name.toStdString() << "; it went "
                                         << stops.join(QStringLiteral(", ")).toStdString();
}

}  // namespace tx::test
