/*
 * Serves the recording-consent policy, read from the state on each request; call creation consults
 * the same policy.
 */
#include "DevBackend.h"
#include "HttpReplies.h"

namespace tx::dev {

// The organisation's recording-consent policy.
void DevBackend::addOrganizationRoutes() {
    DevBackendState& s = m_state;

    addRoute(QStringLiteral("/v1/organization/consent-policy"), Method::Get,
             [&s](const QHttpServerRequest&) { return json(s.consentPolicy); });
}

}  // namespace tx::dev
