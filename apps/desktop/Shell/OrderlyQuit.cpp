#include "Shell/OrderlyQuit.h"

#include "Core/SerialExecutor.h"
#include "Core/TerminationSignals.h"
#include "Platform/Windowing/NativeWindowLoss.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace tx {

OrderlyQuit::OrderlyQuit(Seams seams, QObject* parent) : QObject(parent), m_seams(std::move(seams)) {}

OrderlyQuit::~OrderlyQuit() = default;

void OrderlyQuit::watchTerminationSignals() {
    if (m_signals) return;
    m_signals = new TerminationSignals(this);
    connect(m_signals, &TerminationSignals::received, this, [this](int signal) {
        m_logger.info(QStringLiteral("Received signal %1").arg(signal));
        request();
    });
}

void OrderlyQuit::guardWindow(QWindow* window) {
    m_window = window;
    window->installEventFilter(this);
    // A window destroyed under the application counts as closed: a process
    // with no window must not go on recording the call.
    auto* loss = new platform::NativeWindowLoss(*window, this);
    connect(loss, &platform::NativeWindowLoss::lost, this, [this] {
        m_logger.info(QStringLiteral("The main window was destroyed by another client"));
        // At once, before the unmapping it came with reaches the renderer:
        // drawing into the window that is gone crashes the OpenGL driver.
        if (m_window) m_window->destroy();
        QMetaObject::invokeMethod(this, &OrderlyQuit::request, Qt::QueuedConnection);
    });
}

bool OrderlyQuit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window || event->type() != QEvent::Close) return false;
    // The window stays until the call has ended; then the whole application goes.
    event->ignore();
    request();
    return true;
}

void OrderlyQuit::request() {
    if (m_quitting) return;
    m_quitting = true;
    if (!m_seams.inCall || !m_seams.inCall()) {
        quitNow();
        return;
    }
    m_logger.info(QStringLiteral("Ending the call before quitting"));
    QTimer::singleShot(m_seams.bound, this, [this] {
        if (m_quit) return;
        m_logger.error(QStringLiteral("The call did not end within %1 ms; quitting anyway").arg(m_seams.bound.count()));
        quitNow();
    });
    startDetached(endCallThenQuit());
}

QCoro::Task<> OrderlyQuit::endCallThenQuit() {
    QPointer<OrderlyQuit> self(this);
    auto ending = m_seams.endCall();
    co_await ending;
    if (!self || m_quit) co_return;
    m_logger.info(QStringLiteral("Call ended; quitting"));
    quitNow();
}

void OrderlyQuit::quitNow() {
    m_quit = true;
    if (m_seams.quit) m_seams.quit();
}

}  // namespace tx
