/*
 * Fetches the consent policy and keeps it as a loading, loaded or failed state, from which views
 * read a kind and a line of text. A new load cancels the one before it, and a change of user makes
 * answers still on their way count as stale.
 */
#include "WelcomeViewModel.h"

#include "Core/SerialExecutor.h"

#include <QPointer>

namespace tx {

WelcomeViewModel::WelcomeViewModel(CallSessionService& service, QObject* parent) : QObject(parent), m_service(service) {}

WelcomeViewModel::ConsentKind WelcomeViewModel::consentKind() const {
    if (m_consent.isLoaded()) return ConsentKind::Loaded;
    if (m_consent.isFailed()) return ConsentKind::Failed;
    return ConsentKind::Loading;
}

QString WelcomeViewModel::consentLine() const {
    if (!m_consent.isLoaded()) return {};
    return resolveConsentLine(m_consent.value()).value_or(QString());
}

std::optional<QString> WelcomeViewModel::resolveConsentLine(const std::optional<ConsentPolicyResponse>& policy) {
    return consentLineToShow(policy);
}

void WelcomeViewModel::setConsent(TileState<ConsentPolicyResponse> consent) {
    m_consent = std::move(consent);
    emit consentChanged();
}

QCoro::Task<> WelcomeViewModel::load(CancelToken cancel) {
    QPointer<WelcomeViewModel> self(this);
    const quint64 generation = m_userGeneration;
    auto fetching = m_service.getConsentPolicy(cancel);
    auto answer = co_await fetching;
    // If the load began at generation 4 and the user changed meanwhile, the counter is 5 and the
    // answer is dropped.
    if (!self || cancel.isCancelled() || self->m_userGeneration != generation) co_return;
    if (answer) {
        self->setConsent(TileState<ConsentPolicyResponse>::loaded(*answer));
        co_return;
    }
    const QString description = describe(answer.error());
    self->m_logger.error(QStringLiteral("consent-policy fetch failed: %1").arg(Log::priv(description)));
    self->setConsent(TileState<ConsentPolicyResponse>::failed(description));
}

void WelcomeViewModel::startLoad() {
    m_screenLoad.cancel();
    // The old token stays cancelled, so the new load needs a fresh one.
    m_screenLoad = CancelToken();
    startDetached(load(m_screenLoad));
}

void WelcomeViewModel::cancelLoad() { m_screenLoad.cancel(); }

// Only resets the state; a new fetch needs its own call to load() or startLoad().
void WelcomeViewModel::signedInUserChanged() {
    ++m_userGeneration;
    setConsent(TileState<ConsentPolicyResponse>::loading());
}

}  // namespace tx
