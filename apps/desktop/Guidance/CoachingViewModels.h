#pragma once

#include "ChipsViewModel.h"
#include "Core/Clocks.h"
#include "Core/Logging.h"
#include "DiscoveryViewModel.h"
#include "EndOfCallSummaryViewModel.h"
#include "GuidanceTypes.h"
#include "GuidanceViewModel.h"
#include "InterventionViewModel.h"
#include "LiveStream/EventRouter.h"
#include "MoveCardViewModel.h"
#include "ObjectionsSignalsViewModel.h"
#include "PhaseBreadcrumbViewModel.h"
#include "TranscriptViewModel.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <functional>
#include <memory>

namespace tx {

// Models for the hub to use instead of its defaults; it adopts those
// without a parent.
struct CoachingModels {
    ChipsViewModel* chips = nullptr;
    TranscriptViewModel* transcript = nullptr;
    MoveCardViewModel* moveCard = nullptr;
    PhaseBreadcrumbViewModel* breadcrumb = nullptr;
    ObjectionsSignalsViewModel* objectionsSignals = nullptr;
    DiscoveryViewModel* discovery = nullptr;
    EndOfCallSummaryViewModel* summary = nullptr;
    GuidanceViewModel* guidance = nullptr;
    InterventionViewModel* intervention = nullptr;
};

// The guidance hub: turns each live event of a call into the state of the
// live window. It locks the call to one engine generation, hands every
// event to the model that owns it and raises the session callbacks. Lives
// on the GUI thread; `consume` may be awaited from any thread.
class CoachingViewModels : public QObject, public EventConsuming {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the live-call root view")
    Q_PROPERTY(tx::ChipsViewModel* chips READ chips CONSTANT)
    Q_PROPERTY(tx::TranscriptViewModel* transcript READ transcript CONSTANT)
    Q_PROPERTY(tx::MoveCardViewModel* moveCard READ moveCard CONSTANT)
    Q_PROPERTY(tx::PhaseBreadcrumbViewModel* breadcrumb READ breadcrumb CONSTANT)
    Q_PROPERTY(tx::ObjectionsSignalsViewModel* objectionsSignals READ objectionsSignals CONSTANT)
    Q_PROPERTY(tx::DiscoveryViewModel* discovery READ discovery CONSTANT)
    Q_PROPERTY(tx::EndOfCallSummaryViewModel* summary READ summary CONSTANT)
    Q_PROPERTY(tx::GuidanceViewModel* guidance READ guidance CONSTANT)
    Q_PROPERTY(tx::InterventionViewModel* intervention READ intervention CONSTANT)
    Q_PROPERTY(tx::Coaching::EngineSessionMode engineMode READ engineMode NOTIFY engineModeChanged)
public:
    using Models = CoachingModels;

    // `now` stamps the receipt of guidance and intervention updates.
    explicit CoachingViewModels(Models models = {}, WallClock now = systemWallClock(), QObject* parent = nullptr);
    ~CoachingViewModels() override;

    // A hub to share with an event router: whichever owner lets go last,
    // the hub is deleted on its own thread.
    static std::shared_ptr<CoachingViewModels> create(Models models = {}, WallClock now = systemWallClock());

    ChipsViewModel* chips() const { return m_chips; }
    TranscriptViewModel* transcript() const { return m_transcript; }
    MoveCardViewModel* moveCard() const { return m_moveCard; }
    PhaseBreadcrumbViewModel* breadcrumb() const { return m_breadcrumb; }
    ObjectionsSignalsViewModel* objectionsSignals() const { return m_objectionsSignals; }
    DiscoveryViewModel* discovery() const { return m_discovery; }
    EndOfCallSummaryViewModel* summary() const { return m_summary; }
    GuidanceViewModel* guidance() const { return m_guidance; }
    InterventionViewModel* intervention() const { return m_intervention; }
    EngineSessionMode engineMode() const { return m_engineMode; }

    // Session callbacks, assigned by the root view at call start; each is
    // called on the GUI thread while the hub handles the event.
    std::function<void(bool starved)> onCustomerAudioStarved;
    std::function<void(const QString& reason, qint64 secondsRemaining)> onAutoEndWarning;
    std::function<void(const QString& reason)> onAutoEndCleared;
    std::function<void(const QString& reason)> onCallEndedByServer;
    std::function<void(const QString& code, const QString& message)> onCoachingError;
    std::function<void()> onInterventionAccepted;
    std::function<void()> onHelpUnavailable;

    QCoro::Task<> consume(WSInboundEvent event) override;
    Q_INVOKABLE void resetAllForNewCall();

    static EngineEventFamily eventFamily(const WSInboundEvent& event);
    static QString eventTypeLabel(const WSInboundEvent& event);

signals:
    void engineModeChanged();

private:
    bool lockEngineMode(const WSInboundEvent& event);
    // Applies the event's first (or only) action; true when the end-of-call
    // tallies take the same record in a step of their own.
    bool route(const WSInboundEvent& event);
    void applyToSummary(const WSInboundEvent& event);
    void applyGuidanceUpdate(const GuidanceUpdate& update);
    void applyInterventionUpdate(const InterventionUpdate& update);
    void applyError(const WSError& error);
    void applySessionEvent(const WSInboundEvent& event);
    void logUnrendered(const WSInboundEvent& event);
    void setEngineMode(EngineSessionMode mode);

    ChipsViewModel* m_chips;
    TranscriptViewModel* m_transcript;
    MoveCardViewModel* m_moveCard;
    PhaseBreadcrumbViewModel* m_breadcrumb;
    ObjectionsSignalsViewModel* m_objectionsSignals;
    DiscoveryViewModel* m_discovery;
    EndOfCallSummaryViewModel* m_summary;
    GuidanceViewModel* m_guidance;
    InterventionViewModel* m_intervention;
    EngineSessionMode m_engineMode = EngineSessionMode::Undetermined;
    WallClock m_now;
    Logger m_log{"coaching-vms"};
};

}  // namespace tx
