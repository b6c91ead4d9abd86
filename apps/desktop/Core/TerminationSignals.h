#pragma once

#include <QObject>

class QSocketNotifier;

namespace tx {

// SIGTERM, SIGINT and SIGHUP as a Qt signal on the thread that made the
// watcher, so that a process can quit in order instead of dying mid-work. A
// signal that was ignored when the watcher was made (nohup, a script's
// background job) stays ignored. One watcher per process; its destruction
// gives the signals back their default action.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when another watcher exists or the system refused one.
    bool isWatching() const { return m_notifier != nullptr; }

signals:
    void received(int signal);

private:
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace tx
