#pragma once

#include "Backend/CalcomConnection.h"

#include <QCoroSignal>
#include <QObject>
#include <QStringList>

#include <deque>
#include <memory>

namespace tx::test {

// A calendar service whose answers the test releases one by one, in any
// order, so that overlapping operations can be finished in a chosen order.
class Gate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void open() { emit opened(); }
signals:
    void opened();
};

class ScriptedCalcomService final : public CalcomConnectionServicing {
public:
    QStringList calls;  // "validate:<key>", "save:<key>:<id>", "fetch", "disconnect"

    // The answer of the next call of each kind, and whether it waits for release().
    std::deque<CalcomResult<QList<CalcomEventTypeOption>>> validateAnswers;
    std::deque<CalcomResult<CalcomConnectionStatus>> saveAnswers;
    std::deque<CalcomResult<CalcomConnectionStatus>> fetchAnswers;
    std::deque<CalcomResult<void>> disconnectAnswers;
    bool holdAnswers = false;
    std::deque<std::shared_ptr<Gate>> held;  // in call order

    // Releases the held call with this index (in call order).
    void release(std::size_t index) { held.at(index)->open(); }

    QCoro::Task<CalcomResult<QList<CalcomEventTypeOption>>> validateCalcomKey(QString apiKey) override {
        calls.append("validate:" + apiKey);
        return answer(take(validateAnswers));
    }
    QCoro::Task<CalcomResult<CalcomConnectionStatus>> saveCalcomConnection(QString apiKey, qint64 id) override {
        calls.append(QStringLiteral("save:%1:%2").arg(apiKey).arg(id));
        return answer(take(saveAnswers));
    }
    QCoro::Task<CalcomResult<CalcomConnectionStatus>> fetchCalcomConnection() override {
        calls.append("fetch");
        return answer(take(fetchAnswers));
    }
    QCoro::Task<CalcomResult<void>> disconnectCalcom() override {
        calls.append("disconnect");
        return answer(take(disconnectAnswers));
    }

private:
    template <typename R>
    static R take(std::deque<R>& answers) {
        if (answers.empty()) return tl::unexpected(CalcomFailure(CalcomConnectionError::http(500, "unscripted")));
        R next = std::move(answers.front());
        answers.pop_front();
        return next;
    }

    template <typename R>
    QCoro::Task<R> answer(R result) {
        if (holdAnswers) {
            auto gate = std::make_shared<Gate>();
            held.push_back(gate);
            co_await qCoro(gate.get(), &Gate::opened);
        }
        co_return result;
    }
};

}  // namespace tx::test
