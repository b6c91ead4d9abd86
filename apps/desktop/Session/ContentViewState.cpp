/*
 * Ties one call screen to the session controller's calls by following two presence flags, for the
 * event stream and for the audio uplink. When a stream appears, the guidance models are primed
 * from the session's pending script data, the hub's callbacks are bound to the session, and only
 * then does the router start on the stream. Events then pass from router to hub, and the hub
 * reports back to the session through those callbacks. Uplinks join and leave the same router as
 * extra consumers, independently of the stream.
 */
#include "Session/ContentViewState.h"

#include "Core/SerialExecutor.h"

namespace tx {

// The session must not be null here, since the initialisers call it before any check. The router
// takes the hub as a consumer, so m_viewModels has to stay declared before m_router.
ContentViewState::ContentViewState(CoachingSessionState* session, Action startAnotherCall, Action exitToHome, QObject* parent)
    : QObject(parent),
      m_session(session),
      m_startAnotherCall(std::move(startAnotherCall)),
      m_exitToHome(std::move(exitToHome)),
      m_viewModels(CoachingViewModels::create()),
      m_router(std::make_unique<EventRouter>(QList<EventRouter::Consumer>{m_viewModels}, session->liveCallThread())),
      // What is found now is never acted on: only a later change is.
      m_streamPresent(session->hasEventStream()),
      m_uplinkPresent(session->hasAudioUplink()) {
    connect(session, &CoachingSessionState::eventStreamChanged, this, &ContentViewState::onEventStreamChanged);
    connect(session, &CoachingSessionState::audioUplinkChanged, this, &ContentViewState::onAudioUplinkChanged);
}

ContentViewState::~ContentViewState() = default;

void ContentViewState::startAnotherCall() {
    if (m_startAnotherCall) m_startAnotherCall();
}

void ContentViewState::exitToHome() {
    if (m_exitToHome) m_exitToHome();
}

GuidanceLanguage ContentViewState::callLanguage(const QString& scriptLanguage) {
    // Only the first two characters count: "de-AT" gives De, while an empty string gives En.
    return scriptLanguage.left(2).toLower() == QLatin1StringView("de") ? GuidanceLanguage::De : GuidanceLanguage::En;
}

void ContentViewState::onEventStreamChanged() {
    if (!m_session) return;
    const bool present = m_session->hasEventStream();
    // The signal alone starts nothing; the presence must differ from the last one seen, so a
    // repeated signal neither prepares a call twice nor restarts the router.
    if (present == m_streamPresent) return;
    m_streamPresent = present;
    if (present) {
        // Order matters: rubric, language and callbacks must be in place before the router
        // delivers its first event.
        prepareForCall();
        connectHubCallbacks();
        m_router->start(*m_session->eventStream());
    } else {
        m_viewModels->intervention()->resetForNewCall();
    }
}

void ContentViewState::prepareForCall() {
    const QList<DiscoveryRubricEntry> rubric = m_session->pendingRubricItems();
    // An empty rubric loads nothing, so the models keep what they held. The phase names below
    // follow the same rule, but the language is set for every call.
    if (!rubric.isEmpty()) {
        // The same labels are handed out under two keys: discovery looks entries up by id,
        // guidance by key.
        QList<DiscoveryViewModel::RubricEntry> byID;
        QList<GuidanceViewModel::RubricEntry> byKey;
        for (const DiscoveryRubricEntry& entry : rubric) {
            byID.append({entry.id, entry.label});
            byKey.append({entry.key, entry.label});
        }
        m_viewModels->discovery()->loadRubric(byID);
        m_viewModels->guidance()->loadRubric(byKey);
    }
    const GuidanceLanguage language = callLanguage(m_session->pendingScriptLanguage());
    m_viewModels->guidance()->setLanguage(language);
    m_viewModels->intervention()->setLanguage(language);
    const QStringList phaseNames = m_session->pendingPhaseNames();
    if (!phaseNames.isEmpty()) {
        m_viewModels->breadcrumb()->setPhases(PhaseBreadcrumbViewModel::itemsFromNames(phaseNames));
        // The hub is reused between calls, so a transition time from the last call would otherwise
        // remain beside the new phases.
        m_viewModels->breadcrumb()->setLastTransitionAt(std::nullopt);
    }
}

void ContentViewState::connectHubCallbacks() {
    CoachingViewModels& hub = *m_viewModels;
    // The callbacks hold a guarded pointer rather than this object, because the hub is shared and
    // could outlive the session; each one tests it before use. Assigning them again for the next
    // call replaces the old ones.
    const QPointer<CoachingSessionState> session = m_session;
    hub.onCustomerAudioStarved = [session](bool starved) {
        if (session) session->handleBackendAudioStarvation(starved);
    };
    hub.onAutoEndWarning = [session](const QString& reason, qint64 secondsRemaining) {
        if (session) session->handleAutoEndWarning(reason, secondsRemaining, session->seams().now());
    };
    hub.onAutoEndCleared = [session](const QString&) {
        if (session) session->setAutoEndWarning(std::nullopt);
    };
    hub.onCallEndedByServer = [session](const QString& reason) {
        if (!session) return;
        // Marked before the next event is routed; the stop follows.
        session->markCallEndedByServer();
        startDetached(session->handleCallEndedByServer(reason));
    };
    hub.onCoachingError = [session](const QString&, const QString& message) {
        // Errors routed after the stop would open the next call with a stale banner.
        if (session && session->isActive()) session->setCoachingErrorMessage(message);
    };
    hub.onInterventionAccepted = [session] {
        if (session) session->helpRequest()->receivedLine();
    };
    hub.onHelpUnavailable = [session] {
        // Without a pending help request there is nothing to fail. The generation is read at this
        // moment, so the failure names the request that is current now.
        if (session && session->helpRequest()->isPending()) session->helpRequest()->fail(session->helpRequest()->generation());
    };
}

void ContentViewState::onAudioUplinkChanged() {
    if (!m_session) return;
    const bool present = m_session->hasAudioUplink();
    if (present == m_uplinkPresent) return;
    m_uplinkPresent = present;
    // This copy keeps the old uplink alive until the router has dropped it by raw pointer, even
    // after m_registeredUplink has been overwritten or reset.
    const std::shared_ptr<AudioUplink> previous = m_registeredUplink;
    if (present) {
        const std::shared_ptr<AudioUplink> uplink = m_session->audioUplink();
        m_registeredUplink = uplink;
        // A different uplink left from before is removed first, so the router does not feed both.
        if (previous && previous != uplink) m_router->removeConsumer(previous.get());
        m_router->addConsumer(uplink);
    } else if (previous) {
        m_registeredUplink.reset();
        m_router->removeConsumer(previous.get());
    }
}

}  // namespace tx
