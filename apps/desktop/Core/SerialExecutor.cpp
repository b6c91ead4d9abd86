#include "Core/SerialExecutor.h"

#include <QCoreApplication>

namespace tx {

QCoro::Task<> invokeOn(QObject* executor, std::function<void()> work) {
    auto home = std::make_unique<QObject>();
    co_await ResumeOn(executor);
    work();
    co_await ResumeOn(home.get());
}

void invokeAndWait(QObject* executor, const std::function<void()>& work) {
    if (QThread::currentThread() == executor->thread())
        work();
    else
        QMetaObject::invokeMethod(executor, work, Qt::BlockingQueuedConnection);
}

ExecutorThread::ExecutorThread(const char* name) : m_thread(std::make_unique<QThread>()) {
    m_thread->setObjectName(QString::fromLatin1(name));
    m_thread->start();
}

ExecutorThread::~ExecutorThread() {
    if (QThread::currentThread() == m_thread.get()) {
        // The last holder let go on this very thread, which cannot join
        // itself: it ends once the work in hand returns, and goes afterwards.
        QThread* thread = m_thread.release();
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->quit();
        return;
    }
    // Work already posted runs first, and so does the work it posts in turn
    // (woken waits finishing); later posts are dropped.
    auto* dispatcher = new QObject;
    dispatcher->moveToThread(m_thread.get());
    QMetaObject::invokeMethod(
        dispatcher,
        [dispatcher, thread = m_thread.get()] {
            delete dispatcher;
            QCoreApplication::sendPostedEvents();
            thread->quit();
        },
        Qt::QueuedConnection);
    m_thread->wait();
}

}  // namespace tx
