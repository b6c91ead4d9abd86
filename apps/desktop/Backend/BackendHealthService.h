#pragma once

#include "Backend/HealthzResponse.h"
#include "Backend/HttpTransfer.h"
#include "Core/Cancellation.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>

#include <QCoroTask>

#include <chrono>

namespace tx {

// The outcome of one health probe, ready to show: the server's version, or a
// short sentence.
struct BackendHealthResult {
    enum class Kind { Success, Failure };
    Kind kind = Kind::Failure;
    QString text;  // Success: the version; Failure: the message

    static BackendHealthResult success(QString version) { return {Kind::Success, std::move(version)}; }
    static BackendHealthResult failure(QString message) { return {Kind::Failure, std::move(message)}; }
    bool operator==(const BackendHealthResult&) const = default;
};

// One unauthenticated probe of "/healthz". Never fails and never retries:
// `retryDelay` is for the caller's single retry.
class BackendHealthService {
public:
    BackendHealthService(QUrl baseURL, QNetworkAccessManager* session,
                         std::chrono::milliseconds retryDelay = std::chrono::seconds(2), TimeoutPolicy timeouts = {});

    QCoro::Task<BackendHealthResult> attempt(CancelToken cancel = {});

    const QUrl& baseURL() const { return m_baseURL; }
    std::chrono::milliseconds retryDelay() const { return m_retryDelay; }

private:
    QUrl m_baseURL;
    QPointer<QNetworkAccessManager> m_session;
    std::chrono::milliseconds m_retryDelay;
    TimeoutPolicy m_timeouts;
};

}  // namespace tx
