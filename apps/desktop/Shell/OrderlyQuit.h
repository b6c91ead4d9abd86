#pragma once

#include "Core/Logging.h"

#include <QCoroTask>
#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <chrono>
#include <functional>

class QWindow;

namespace tx {

class TerminationSignals;

// Every way of quitting (the Quit command, closing the main window, a
// terminating signal) ends a live call first, as "End call" does, so that the
// backend is told and the live socket is closed cleanly; the wait for it is
// bounded, then the application quits anyway. Outside a call it quits at once.
class OrderlyQuit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made at start-up")
public:
    struct Seams {
        // A call is starting, running or stopping.
        std::function<bool()> inCall;
        // Ends the call as "End call" does; finishes once the call is over.
        std::function<QCoro::Task<>()> endCall;
        // Leaves the event loop.
        std::function<void()> quit;
        std::chrono::milliseconds bound{5000};
    };

    explicit OrderlyQuit(Seams seams, QObject* parent = nullptr);
    ~OrderlyQuit() override;

    // Quits, ending a live call first. Further requests while it waits change nothing.
    Q_INVOKABLE void request();
    bool isQuitting() const { return m_quitting; }

    // SIGTERM, SIGINT and SIGHUP become requests.
    void watchTerminationSignals();
    // Closing `window` (the main window), or its destruction by another
    // client of the display server, becomes a request.
    void guardWindow(QWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> endCallThenQuit();
    void quitNow();

    Seams m_seams;
    Logger m_logger{"lifecycle"};
    bool m_quitting = false;
    bool m_quit = false;
    TerminationSignals* m_signals = nullptr;
    QWindow* m_window = nullptr;
};

}  // namespace tx
