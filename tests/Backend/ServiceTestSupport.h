#pragma once

#include "Backend/BackendHealthService.h"
#include "Backend/CallSessionService.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tx {
inline void PrintTo(const BackendHealthResult& r, std::ostream* os) {
    *os << (r.kind == BackendHealthResult::Kind::Success ? "success(" : "failure(") << r.text.toStdString() << ')';
}
}  // namespace tx

namespace tx::test {

inline QCoro::Task<std::optional<QString>> yieldToken(std::optional<QString> token) { co_return token; }

inline CallSessionService::TokenProvider fixedToken(std::optional<QString> token) {
    return [token] { return yieldToken(token); };
}

// A failure reduced to comparable text (case and payload), or "ok".
template <typename R>
QString outcomeOf(const R& result) {
    if (result) return QStringLiteral("ok");
    return describe(result.error());
}

// Records the nominal time-out of each request and applies a short one.
struct RecordingTimeouts {
    std::shared_ptr<std::vector<std::chrono::milliseconds>> nominal = std::make_shared<std::vector<std::chrono::milliseconds>>();
    std::chrono::milliseconds applied{5000};

    TimeoutPolicy policy() const {
        return [nominal = nominal, applied = applied](std::chrono::milliseconds t) {
            nominal->push_back(t);
            return applied;
        };
    }
};

}  // namespace tx::test
