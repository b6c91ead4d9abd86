#include "EventRouter.h"

#include <QMutexLocker>

namespace tx {

EventRouter::EventRouter(QList<Consumer> consumers, std::shared_ptr<ExecutorThread> executor)
    : m_executor(executor ? std::move(executor) : std::make_shared<ExecutorThread>("event-router")),
      m_consumers(std::move(consumers)) {
    moveToThread(m_executor->thread());
}

EventRouter::~EventRouter() {
    // The routing task wakes and ends before any member goes; an event in a
    // consumer's hands at this moment stays with it and reaches no one after it.
    m_tasks.close(this, [this] {
        QMutexLocker lock(&m_mutex);
        if (m_routingToken) m_routingToken->cancel();
    });
}

void EventRouter::addConsumer(Consumer consumer) {
    QMutexLocker lock(&m_mutex);
    if (!consumer || m_consumers.contains(consumer)) return;
    m_consumers.append(std::move(consumer));
    m_log.info(QStringLiteral("Event router consumer added (total=%1).").arg(m_consumers.size()));
}

void EventRouter::removeConsumer(const EventConsuming* consumer) {
    QMutexLocker lock(&m_mutex);
    if (m_consumers.removeIf([consumer](const Consumer& c) { return c.get() == consumer; }) == 0) return;
    m_log.info(QStringLiteral("Event router consumer removed (total=%1).").arg(m_consumers.size()));
}

void EventRouter::start(AsyncQueue<WSInboundEvent> events) {
    QMutexLocker lock(&m_mutex);
    if (m_routingToken) m_routingToken->cancel();
    const qsizetype count = m_consumers.size();
    CancelToken token;
    m_routingToken = token;
    QMetaObject::invokeMethod(
        this, [this, events, token] { m_tasks.start(route(events, token)); }, Qt::QueuedConnection);
    m_log.info(QStringLiteral("Event router started with %1 consumer(s).").arg(count));
}

void EventRouter::stop() {
    QMutexLocker lock(&m_mutex);
    if (m_routingToken) m_routingToken->cancel();
    m_routingToken.reset();
}

QList<EventRouter::Consumer> EventRouter::snapshot() const {
    QMutexLocker lock(&m_mutex);
    return m_consumers;
}

QCoro::Task<> EventRouter::route(AsyncQueue<WSInboundEvent> events, CancelToken token) {
    for (;;) {
        // Stopping wakes this wait, so the task ends (and frees its queue) at once.
        std::optional<WSInboundEvent> event = co_await events.next(token);
        if (!event || token.isCancelled()) co_return;
        if (const auto* unknown = std::get_if<UnknownEvent>(&*event))
            m_log.error(QStringLiteral("EventRouter received unknown event type=%1").arg(Log::outside(unknown->type)));
        // Consumers added or removed meanwhile take effect from the next event;
        // the snapshot keeps this event's consumers alive until they have it.
        const QList<Consumer> consumers = snapshot();
        for (const Consumer& consumer : consumers) {
            // Only the router's end stops a consumer's wait: a stop still hands
            // the event in hand to every consumer. Either way this resumes here.
            auto taking = awaitUnlessCancelled(deliver(consumer, *event), m_tasks.closing());
            const bool taken = co_await taking;
            if (!taken) co_return;
        }
    }
}

QCoro::Task<> EventRouter::deliver(Consumer consumer, WSInboundEvent event) {
    auto consuming = consumer->consume(std::move(event));
    co_await consuming;
}

}  // namespace tx
