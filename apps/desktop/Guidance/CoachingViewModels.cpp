/*
 * Takes the live events of a call, filters them by engine generation and passes each accepted one
 * to the view model or session callback that handles it. consume runs lockEngineMode and then
 * route in one step on the hub's thread; chip, objection and signal events get a second step that
 * feeds the end-of-call summary. A table indexed by the event variant supplies the type label and
 * engine family that the filter and the log lines use. The engine mode, once set, holds until
 * resetAllForNewCall, which also clears the callbacks.
 */
#include "CoachingViewModels.h"

#include "Core/SerialExecutor.h"

#include <QThread>

#include <array>

namespace tx {
namespace {

// Merges the lambdas given to std::visit into one object whose call operators form a single
// overload set, so the type of the active alternative picks the handler.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// Type label and engine family of each alternative of WSInboundEvent, in order.
struct EventKind {
    const char* label;
    EngineEventFamily family;
};
// Rows are looked up by event.index(), so they must stand in the order of the variant's
// alternatives. A new event type needs its row at the same position, or the rows after it describe
// the wrong events.
constexpr std::array<EventKind, std::variant_size_v<WSInboundEvent> - 1> kEventKinds{{
    {"transcript.delta", EngineEventFamily::Shared},
    {"card.update", EngineEventFamily::V1},
    {"card.field", EngineEventFamily::V1},
    {"card.phrase_preview", EngineEventFamily::V1},
    {"chip.update", EngineEventFamily::V1},
    {"phase.transition", EngineEventFamily::Shared},
    {"objection.fire", EngineEventFamily::V1},
    {"signal.fire", EngineEventFamily::V1},
    {"objection.candidate", EngineEventFamily::V1},
    {"signal.candidate", EngineEventFamily::V1},
    {"discovery.tick", EngineEventFamily::V1},
    {"guidance.update", EngineEventFamily::V2},
    {"intervention.update", EngineEventFamily::V2},
    {"intervention.release", EngineEventFamily::V2},
    {"call.metrics", EngineEventFamily::Shared},
    {"error", EngineEventFamily::Shared},
    {"client.heartbeat", EngineEventFamily::Shared},
    {"audio.queue_pressure", EngineEventFamily::Shared},
    {"customer.audio_starved", EngineEventFamily::Shared},
    {"call.auto_end_warning", EngineEventFamily::Shared},
    {"call.auto_end_cleared", EngineEventFamily::Shared},
    {"call.ended", EngineEventFamily::Shared},
}};
// The table has one row fewer than the variant has alternatives, so its size is the index of the
// last one, which eventTypeLabel answers without the table.
static_assert(std::is_same_v<std::variant_alternative_t<kEventKinds.size(), WSInboundEvent>, UnknownEvent>,
              "the unknown event is the last alternative");

// Returns the given model, or calls make when there is none. A model without a parent becomes a
// child of the hub and is destroyed with it; a model that already has a parent stays with that
// owner.
template <typename T>
T* adopt(T* given, QObject* hub, auto make) {
    T* model = given ? given : make();
    if (!model->parent()) model->setParent(hub);
    return model;
}

}  // namespace

CoachingViewModels::CoachingViewModels(Models models, WallClock now, QObject* parent)
    : QObject(parent),
      m_chips(adopt(models.chips, this, [] { return new ChipsViewModel; })),
      m_transcript(adopt(models.transcript, this, [] { return new TranscriptViewModel; })),
      m_moveCard(adopt(models.moveCard, this, [] { return new MoveCardViewModel; })),
      m_breadcrumb(adopt(models.breadcrumb, this, [] { return new PhaseBreadcrumbViewModel; })),
      m_objectionsSignals(adopt(models.objectionsSignals, this, [] { return new ObjectionsSignalsViewModel; })),
      m_discovery(adopt(models.discovery, this, [] { return new DiscoveryViewModel; })),
      m_summary(adopt(models.summary, this, [] { return new EndOfCallSummaryViewModel; })),
      m_guidance(adopt(models.guidance, this, [] { return new GuidanceViewModel; })),
      m_intervention(adopt(models.intervention, this, [] { return new InterventionViewModel; })),
      m_now(std::move(now)) {}

CoachingViewModels::~CoachingViewModels() = default;

// The hub is built without a QObject parent, so the shared pointer alone decides when it goes. The
// last reference may be dropped on another thread, where deleting a QObject directly is not
// allowed; deleteLater then leaves the deletion to the event loop of the hub's thread.
std::shared_ptr<CoachingViewModels> CoachingViewModels::create(Models models, WallClock now) {
    return std::shared_ptr<CoachingViewModels>(new CoachingViewModels(models, std::move(now)), [](CoachingViewModels* hub) {
        if (QThread::currentThread() == hub->thread())
            delete hub;
        else
            hub->deleteLater();
    });
}

EngineEventFamily CoachingViewModels::eventFamily(const WSInboundEvent& event) {
    const std::size_t index = event.index();
    // An UnknownEvent has an index equal to the table size and so counts as Shared, which means it
    // never chooses an engine.
    return index < kEventKinds.size() ? kEventKinds[index].family : EngineEventFamily::Shared;
}

QString CoachingViewModels::eventTypeLabel(const WSInboundEvent& event) {
    // This test has to come first, because an unknown event's index lies one past the end of the
    // table.
    if (const auto* unknown = std::get_if<UnknownEvent>(&event)) return unknown->type;
    return QString::fromLatin1(kEventKinds[event.index()].label);
}

// Both lambdas refer to the event and the flag in this coroutine's frame, so each step must be
// awaited before the coroutine goes on or returns. The flag stays false when lockEngineMode
// rejects the event, which keeps dropped events out of the summary as well.
QCoro::Task<> CoachingViewModels::consume(WSInboundEvent event) {
    bool summaryFollows = false;
    auto first = invokeOn(this, [this, &event, &summaryFollows] {
        if (lockEngineMode(event)) summaryFollows = route(event);
    });
    co_await first;
    if (!summaryFollows) co_return;
    auto second = invokeOn(this, [this, &event] { applyToSummary(event); });
    co_await second;
}

// Returns whether the event may be routed. While the mode is undetermined, the first V1 or V2
// event sets it: "chip.update" locks the call to V1, whereas "transcript.delta" is Shared and
// leaves it open. After that the candidate equals the current mode and no event can change it.
bool CoachingViewModels::lockEngineMode(const WSInboundEvent& event) {
    const EngineEventFamily family = eventFamily(event);
    const QString label = eventTypeLabel(event);
    EngineSessionMode candidate = m_engineMode;
    if (candidate == EngineSessionMode::Undetermined) {
        if (family == EngineEventFamily::V1) candidate = EngineSessionMode::V1;
        if (family == EngineEventFamily::V2) candidate = EngineSessionMode::V2;
    }
    if (candidate != m_engineMode) {
        setEngineMode(candidate);
        m_log.info(QStringLiteral("Live engine locked to %1 by %2").arg(toWire(candidate), label));
    }
    // The check comes after the lock, so the event that chose the engine is judged against its own
    // mode.
    if (renders(m_engineMode, family)) return true;
    m_log.error(QStringLiteral("Dropped %1 - session is locked to %2").arg(label, toWire(m_engineMode)));
    return false;
}

// The visitor has no catch-all handler, so a new alternative in the variant fails to compile until
// it is given one here.
bool CoachingViewModels::route(const WSInboundEvent& event) {
    bool summaryFollows = false;
    std::visit(
        Overloaded{
            [&](const TranscriptDelta& e) { m_transcript->applyTranscriptDelta(e); },
            [&](const CardUpdate& e) { m_moveCard->applyCardUpdate(e); },
            [&](const CardField& e) { m_moveCard->applyCardField(e); },
            [&](const CardPhrasePreview& e) { m_moveCard->applyCardPhrasePreview(e); },
            [&](const ChipUpdate& e) {
                m_chips->applyChipUpdate(e);
                // The summary keeps its own copy of chip values, so the same event must reach it
                // in the second step.
                summaryFollows = true;
            },
            [&](const PhaseTransition& e) { m_breadcrumb->applyPhaseTransition(e.toPhase, e.phaseIndex, e.orderIndex); },
            [&](const ObjectionFire& e) {
                m_objectionsSignals->applyObjectionFire(e);
                summaryFollows = true;
            },
            [&](const SignalFire& e) {
                m_objectionsSignals->applySignalFire(e);
                summaryFollows = true;
            },
            [&](const ObjectionCandidate& e) { m_objectionsSignals->insertCandidate(ObjectionsSignalsViewModel::candidate(e)); },
            [&](const SignalCandidate& e) { m_objectionsSignals->insertCandidate(ObjectionsSignalsViewModel::candidate(e)); },
            [&](const DiscoveryTick& e) { m_discovery->applyDiscoveryTick(e); },
            [&](const GuidanceUpdate& e) { applyGuidanceUpdate(e); },
            [&](const InterventionUpdate& e) { applyInterventionUpdate(e); },
            [&](const InterventionRelease& e) { m_intervention->applyInterventionRelease(e); },
            [&](const CallMetrics&) { logUnrendered(event); },
            [&](const WSError& e) { applyError(e); },
            [&](const ClientHeartbeat&) { logUnrendered(event); },
            [&](const AudioQueuePressure&) { logUnrendered(event); },
            [&](const CustomerAudioStarved&) { applySessionEvent(event); },
            [&](const CallAutoEndWarning&) { applySessionEvent(event); },
            [&](const CallAutoEndCleared&) { applySessionEvent(event); },
            [&](const CallEnded&) { applySessionEvent(event); },
            [&](const UnknownEvent&) {},  // the router has logged it
        },
        event);
    return summaryFollows;
}

void CoachingViewModels::applyToSummary(const WSInboundEvent& event) {
    if (const auto* e = std::get_if<ChipUpdate>(&event)) m_summary->applyChipUpdate(*e);
    if (const auto* e = std::get_if<ObjectionFire>(&event)) m_summary->applyObjectionFire(*e);
    if (const auto* e = std::get_if<SignalFire>(&event)) m_summary->applySignalFire(*e);
}

void CoachingViewModels::applyGuidanceUpdate(const GuidanceUpdate& update) {
    m_guidance->applyGuidanceUpdate(update, m_now(), QUuid::createUuid());
}

// The callback runs only after the model has accepted the update, so a rejected one changes
// nothing outside the model. The time and the fresh id are made here, once per update received.
void CoachingViewModels::applyInterventionUpdate(const InterventionUpdate& update) {
    const bool accepted = m_intervention->applyInterventionUpdate(update, m_now(), QUuid::createUuid());
    if (accepted && onInterventionAccepted) onInterventionAccepted();
}

// The degradation hint is tested before the severity and ends the handling: a "fatal" error that
// carries "help_unavailable" calls onHelpUnavailable and not onCoachingError. Without that hint,
// "error" and "fatal" go to onCoachingError, and other severities are only logged.
void CoachingViewModels::applyError(const WSError& error) {
    if (error.degradationHint == QStringLiteral("help_unavailable")) {
        if (onHelpUnavailable) onHelpUnavailable();
        return;
    }
    if (error.severity == QLatin1StringView("error") || error.severity == QLatin1StringView("fatal")) {
        if (onCoachingError) onCoachingError(error.code, error.message);
        return;
    }
    m_log.error(
        QStringLiteral("CoachingViewModels error event logged only (severity=%1 code=%2)").arg(error.severity, error.code));
}

// Calling an empty std::function throws, so each callback is tested first; an event whose callback
// is unset has no effect here.
void CoachingViewModels::applySessionEvent(const WSInboundEvent& event) {
    if (const auto* e = std::get_if<CustomerAudioStarved>(&event)) {
        if (onCustomerAudioStarved) onCustomerAudioStarved(e->starved);
    } else if (const auto* e = std::get_if<CallAutoEndWarning>(&event)) {
        if (onAutoEndWarning) onAutoEndWarning(e->reason, e->secondsRemaining);
    } else if (const auto* e = std::get_if<CallAutoEndCleared>(&event)) {
        if (onAutoEndCleared) onAutoEndCleared(e->reason);
    } else if (const auto* e = std::get_if<CallEnded>(&event)) {
        if (onCallEndedByServer) onCallEndedByServer(e->reason);
    }
}

void CoachingViewModels::logUnrendered(const WSInboundEvent& event) {
    m_log.error(QStringLiteral("CoachingViewModels dropped known-but-unrendered event type=%1").arg(eventTypeLabel(event)));
}

// Returns the hub to its state before a call. Callbacks are cleared too, so those for the next
// call must be assigned after this has run.
void CoachingViewModels::resetAllForNewCall() {
    m_chips->resetForNewCall();
    m_transcript->resetForNewCall();
    m_moveCard->resetForNewCall();
    m_breadcrumb->resetForNewCall();
    m_objectionsSignals->resetForNewCall();
    m_discovery->resetForNewCall();
    m_summary->reset();
    m_guidance->resetForNewCall();
    m_intervention->resetForNewCall();
    // Opens the lock again, so that the next call can settle on either engine.
    setEngineMode(EngineSessionMode::Undetermined);
    onCustomerAudioStarved = nullptr;
    onAutoEndWarning = nullptr;
    onAutoEndCleared = nullptr;
    onCallEndedByServer = nullptr;
    onCoachingError = nullptr;
    onInterventionAccepted = nullptr;
    onHelpUnavailable = nullptr;
}

// Emits even when the mode is unchanged, as on a reset before any engine was chosen;
// lockEngineMode calls it only for a real change.
void CoachingViewModels::setEngineMode(EngineSessionMode mode) {
    m_engineMode = mode;
    emit engineModeChanged();
}

}  // namespace tx
