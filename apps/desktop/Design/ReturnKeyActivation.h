#pragma once

#include <QObject>
#include <QPointer>

class QCoreApplication;
class QKeyEvent;
class QQuickItem;
class QWindow;

namespace tx {

// Keyboard activation as on this desktop, for the whole application:
// - Qt Quick's buttons answer only Space; Return and Enter activate the
//   focused button too. Each Return or Enter reaches a button as the Space its
//   own handling knows, so pressing, releasing, auto-repeat and checkable
//   buttons behave as with Space.
// - A held activation key acts only on the control it went down on: its
//   auto-repeats never reach the control that takes the focus next (the next
//   screen's first control after a held Return on "End call").
class ReturnKeyActivation : public QObject {
    Q_OBJECT
public:
    // Once per application; later calls change nothing.
    static void install(QCoreApplication& application);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    // Whether the window's key event is a held key's repeat (or its end)
    // arriving at another control than the one it went down on.
    bool carriedOver(QWindow& window, const QKeyEvent& key);

    QPointer<QQuickItem> m_heldOn;
};

}  // namespace tx
