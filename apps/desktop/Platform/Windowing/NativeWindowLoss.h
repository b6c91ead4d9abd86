#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

class QWindow;

namespace tx::platform {

// Tells when the display server destroys a window's native window under the
// application (another client closing it by force, `xdotool windowclose`):
// Qt carries on as if the window were still there, with nothing on screen.
// On X11 only; elsewhere it never reports.
class NativeWindowLoss : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit NativeWindowLoss(QWindow& window, QObject* parent = nullptr);
    ~NativeWindowLoss() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // Once, on the window's loss, from within the display server's event:
    // before Qt has acted on the rest of what came with it.
    void lost();

private:
    QPointer<QWindow> m_window;
    bool m_lost = false;
};

}  // namespace tx::platform
