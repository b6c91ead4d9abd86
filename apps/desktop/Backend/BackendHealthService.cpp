/*
 * Probes the server's health endpoint once and turns whatever happens into a text that can be
 * shown. An unusable URL, a failed transfer and an undecodable body share one message, while a
 * refused status is named.
 */
#include "Backend/BackendHealthService.h"

namespace tx {

using namespace Qt::StringLiterals;

// An empty policy is replaced by one that returns the timeout unchanged, so attempt() can call
// m_timeouts without a check.
BackendHealthService::BackendHealthService(QUrl baseURL, QNetworkAccessManager* session, std::chrono::milliseconds retryDelay,
                                           TimeoutPolicy timeouts)
    : m_baseURL(std::move(baseURL)),
      m_session(session),
      m_retryDelay(retryDelay),
      m_timeouts(timeouts ? std::move(timeouts) : TimeoutPolicy([](std::chrono::milliseconds t) { return t; })) {}

QCoro::Task<BackendHealthResult> BackendHealthService::attempt(CancelToken cancel) {
    const QString unreachable = u"Server unreachable"_s;
    const auto url = endpointUrl(m_baseURL, {"/healthz"_L1});
    if (!url) co_return BackendHealthResult::failure(unreachable);

    HttpRequestSpec spec;
    spec.verb = "GET";
    spec.url = *url;
    spec.timeout = m_timeouts(std::chrono::seconds(5));
    const auto answer = co_await sendHttp(m_session, spec, cancel);
    if (!answer) co_return BackendHealthResult::failure(unreachable);
    // Here the server did answer, so the text carries the status, as in "Server answered HTTP
    // 503".
    if (!isSuccess(answer->status))
        co_return BackendHealthResult::failure(u"Server answered HTTP "_s + QString::number(answer->status));
    const auto health = HealthzResponse::decode(answer->body);
    if (!health) co_return BackendHealthResult::failure(unreachable);
    co_return BackendHealthResult::success(health->version);
}

}  // namespace tx
