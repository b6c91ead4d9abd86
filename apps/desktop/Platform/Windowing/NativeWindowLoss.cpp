#include "Platform/Windowing/NativeWindowLoss.h"

#include <QCoreApplication>
#include <QWindow>

#include <xcb/xcb.h>

namespace tx::platform {

NativeWindowLoss::NativeWindowLoss(QWindow& window, QObject* parent) : QObject(parent), m_window(&window) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

NativeWindowLoss::~NativeWindowLoss() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
}

bool NativeWindowLoss::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (m_lost || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_DESTROY_NOTIFY) return false;
    // A window the application destroys itself has no native handle by the
    // time the server's notice arrives.
    if (!m_window || !m_window->handle()) return false;
    if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window != m_window->winId()) return false;
    m_lost = true;
    emit lost();
    return false;
}

}  // namespace tx::platform
