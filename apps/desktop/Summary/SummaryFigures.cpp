/*
 * Works out the figures of a call at each read from the models of the guidance hub, keeping no
 * copies. setViewModels ties the models' change signals to figuresChanged, which makes bindings
 * read the getters again. The session mode decides where the discovery figures come from, and
 * score combines them with the phase ratio. Without a hub the counts are 0 and the mode is
 * Undetermined.
 */
#include "SummaryFigures.h"
#include "SummaryRules.h"

#include "Guidance/DiscoveryViewModel.h"
#include "Guidance/EndOfCallSummaryViewModel.h"
#include "Guidance/GuidanceViewModel.h"
#include "Guidance/PhaseBreadcrumbViewModel.h"

#include <algorithm>

namespace tx {

SummaryFigures::SummaryFigures(QObject* parent) : QObject(parent) {}

void SummaryFigures::setViewModels(CoachingViewModels* viewModels) {
    if (m_viewModels == viewModels) return;
    if (m_viewModels) m_viewModels->disconnect(this);
    m_viewModels = viewModels;
    if (viewModels) {
        // One handler serves every source, since a single change can move several figures at once,
        // the score among them.
        const auto changed = [this] { emit figuresChanged(); };
        const QList<QAbstractItemModel*> lists{viewModels->breadcrumb()->phaseList(), viewModels->discovery()->itemList(),
                                               viewModels->guidance()->goalList(), viewModels->summary()->objectionList(),
                                               viewModels->summary()->signalList()};
        for (QAbstractItemModel* list : lists) {
            connect(list, &QAbstractItemModel::rowsInserted, this, changed);
            connect(list, &QAbstractItemModel::rowsRemoved, this, changed);
            connect(list, &QAbstractItemModel::modelReset, this, changed);
            connect(list, &QAbstractItemModel::dataChanged, this, changed);
        }
        connect(viewModels, &CoachingViewModels::engineModeChanged, this, changed);
        connect(viewModels->summary(), &EndOfCallSummaryViewModel::chipSnapshotChanged, this, changed);
        // Qt clears QPointers before it emits destroyed, so getters read in response already see
        // no hub and return their defaults.
        connect(viewModels, &QObject::destroyed, this, changed);
    }
    emit viewModelsChanged();
    // Emitted for a null hub as well, so that the figures shown fall back to their defaults.
    emit figuresChanged();
}

Coaching::EngineSessionMode SummaryFigures::mode() const {
    return m_viewModels ? m_viewModels->engineMode() : Coaching::EngineSessionMode::Undetermined;
}

int SummaryFigures::phasesCompleted() const {
    if (!m_viewModels) return 0;
    const auto& phases = m_viewModels->breadcrumb()->phases();
    return int(std::count_if(phases.begin(), phases.end(), [](const auto& p) { return p.state == Coaching::PhaseState::Done; }));
}

int SummaryFigures::phaseCount() const { return m_viewModels ? int(m_viewModels->breadcrumb()->phases().size()) : 0; }

double SummaryFigures::phasesDoneRatio() const {
    // Guards the division and also covers a missing hub, whose phase count is 0, so the pointer
    // can be used below.
    if (phaseCount() == 0) return 0;
    const auto& phases = m_viewModels->breadcrumb()->phases();
    const bool anyActive =
        std::any_of(phases.begin(), phases.end(), [](const auto& p) { return p.state == Coaching::PhaseState::Active; });
    // An active phase counts as half, and only once however many are active: 2 of 5 done with one
    // active gives (2 + 0.5) / 5 = 0.5.
    return (phasesCompleted() + (anyActive ? 0.5 : 0.0)) / phaseCount();
}

int SummaryFigures::discoveryCovered() const {
    if (!m_viewModels) return 0;
    // In V2 mode the answered goals count, otherwise the checked items. discoveryTotal must switch
    // on the same test, or the ratio in score would mix two sources.
    if (isV2()) return m_viewModels->guidance()->answeredCount();
    const auto& items = m_viewModels->discovery()->items();
    return int(std::count_if(items.begin(), items.end(), [](const auto& item) { return item.isChecked; }));
}

int SummaryFigures::discoveryTotal() const {
    if (!m_viewModels) return 0;
    return isV2() ? int(m_viewModels->guidance()->goals().size()) : int(m_viewModels->discovery()->items().size());
}

int SummaryFigures::objections() const { return m_viewModels ? int(m_viewModels->summary()->objectionsHandled().size()) : 0; }
int SummaryFigures::signalCount() const { return m_viewModels ? int(m_viewModels->summary()->signalsFired().size()) : 0; }

int SummaryFigures::score() const {
    if (!m_viewModels) return 0;
    // The cast keeps the fraction: 3 of 4 gives 0.75, where integer division would give 0. With
    // nothing to discover the ratio is 0, not a division by zero.
    const double discoveryRatio = discoveryTotal() >= 1 ? double(discoveryCovered()) / discoveryTotal() : 0.0;
    return m_viewModels->summary()->qualityScore(phasesDoneRatio(), discoveryRatio);
}

bool SummaryFigures::isV2() const { return mode() == Coaching::EngineSessionMode::V2; }
QStringList SummaryFigures::visibleMetrics() const { return summary::visibleMetrics(mode()); }
QString SummaryFigures::accessibilityLabel() const { return summary::accessibilityLabel(mode(), score()); }

// The names are matched exactly, case included; an unknown one gives 0, the same as a metric that
// has counted nothing.
int SummaryFigures::value(const QString& metric) const {
    if (metric == u"phases") return phasesCompleted();
    if (metric == u"objections") return objections();
    if (metric == u"signals") return signalCount();
    if (metric == u"discovery") return discoveryCovered();
    return 0;
}

int SummaryFigures::total(const QString& metric) const {
    if (metric == u"phases") return phaseCount();
    if (metric == u"discovery") return discoveryTotal();
    // Not 0, because 0 is a real total, as for a call without phases. Unknown names end here as
    // well.
    return -1;
}

}  // namespace tx
