#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

class QCoreApplication;
class QQuickItem;
class QQuickWindow;
class QWindow;

namespace tx {

// Whether a window shows where its keyboard focus is, as desktop toolkits
// do: from the first key that moves the focus (Tab, Shift+Tab, an arrow)
// until the next pointer press in that window. Screens still give their first
// focus on arrival, so Return and Space work at once, but without a ring.
// Focus rings and focus tool tips read it as `KeyboardFocus.shown`, attached
// to any item of the window.
class KeyboardFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(KeyboardFocus)
    QML_UNCREATABLE("KeyboardFocus is an attached property.")
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    // Watches the application's input; once per application, before its
    // first window, later calls change nothing. Without it no ring shows.
    static void install(QCoreApplication& application);
    static KeyboardFocus* qmlAttachedProperties(QObject* object);
    // Whether `window` shows its keyboard focus now; false for none.
    static bool isShown(const QWindow* window);

    bool shown() const { return m_shown; }

signals:
    void shownChanged();

private:
    explicit KeyboardFocus(QQuickItem* item);
    void follow(QQuickWindow* window);
    void setShown(bool shown);

    QMetaObject::Connection m_windowState;
    bool m_shown = false;
};

}  // namespace tx
