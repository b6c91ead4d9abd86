#pragma once

#include "Core/AsyncQueue.h"
#include "Core/Cancellation.h"
#include "Core/Logging.h"
#include "Core/SerialExecutor.h"
#include "Core/TaskScope.h"
#include "LiveStream/InboundDecoding.h"

#include <QCoroTask>
#include <QList>
#include <QMutex>
#include <QObject>

#include <memory>
#include <optional>

namespace tx {

// Everything that receives live events. An implementation does its work on
// its own thread; consume() resumes on the caller's thread.
class EventConsuming {
public:
    virtual ~EventConsuming() = default;
    virtual QCoro::Task<> consume(WSInboundEvent event) = 0;
};

// Hands every event of a call's stream, one at a time and in arrival order,
// to each registered consumer in registration order, awaiting each before
// the next. The router shares ownership of its consumers, and the event in
// hand holds its consumers, so a consumer removed and released meanwhile
// stays alive until it has taken that event. A consumer living on another
// thread must be safe to release from the router's thread (give its
// shared_ptr a deleter that hands it back to its own thread). The routing
// task runs on the router's executor thread (its own unless the composer
// passes one to share).
class EventRouter final : public QObject {
    Q_OBJECT
public:
    using Consumer = std::shared_ptr<EventConsuming>;

    explicit EventRouter(QList<Consumer> consumers = {}, std::shared_ptr<ExecutorThread> executor = {});
    ~EventRouter() override;

    // Registers a consumer once; a second registration of the same object is ignored.
    void addConsumer(Consumer consumer);
    void removeConsumer(const EventConsuming* consumer);
    // Routes `events` from now on; an earlier routing task ends.
    void start(AsyncQueue<WSInboundEvent> events);
    // Ends the routing task, once the event in hand (if any) has been taken;
    // the events left in the stream stay there. Consumers stay registered.
    void stop();

private:
    QCoro::Task<> route(AsyncQueue<WSInboundEvent> events, CancelToken token);
    // Holds the consumer until it has taken the event, even past the router.
    static QCoro::Task<> deliver(Consumer consumer, WSInboundEvent event);
    QList<Consumer> snapshot() const;

    std::shared_ptr<ExecutorThread> m_executor;
    TaskScope m_tasks;  // the routing task
    Logger m_log{"event-router"};
    mutable QMutex m_mutex;
    QList<Consumer> m_consumers;
    std::optional<CancelToken> m_routingToken;
};

}  // namespace tx
