/*
 * Keeps the phase list and the time of the last transition for one call, and moves the active
 * phase as transition events arrive. consume() picks the transitions out of the event stream and
 * hands each to applyPhaseTransition(), which settles on one target row and then rewrites the
 * state of the rows around it. The list must be filled before a transition can land: after
 * resetForNewCall() it is empty, so transitions are logged and dropped until setPhases() runs.
 */
#include "PhaseBreadcrumbViewModel.h"

#include "Core/SerialExecutor.h"

namespace tx {

PhaseBreadcrumbViewModel::PhaseBreadcrumbViewModel(const QStringList& phaseNames, WallClock now, QObject* parent)
    : QObject(parent), m_now(std::move(now)) {
    m_phases.assign(itemsFromNames(phaseNames));
}

QList<PhaseBreadcrumbItem> PhaseBreadcrumbViewModel::itemsFromNames(const QStringList& names) {
    QList<PhaseItem> items;
    items.reserve(names.size());
    // The list is still empty only while the first name is handled, so that item alone becomes
    // active. A repeated name gives two items with one id.
    for (const QString& name : names) items.append({name, name, items.isEmpty() ? PhaseState::Active : PhaseState::Muted});
    return items;
}

void PhaseBreadcrumbViewModel::setPhases(QList<PhaseItem> phases) { m_phases.assign(std::move(phases)); }

void PhaseBreadcrumbViewModel::setLastTransitionAt(std::optional<QDateTime> at) {
    m_lastTransitionAt = std::move(at);
    emit lastTransitionAtChanged();
}

// A position in bounds wins over the name, orderIndex before phaseIndex. With 4 phases, orderIndex
// 7 and phaseIndex 2 give row 2; with phaseIndex 9 the first row whose id is toPhase is taken.
void PhaseBreadcrumbViewModel::applyPhaseTransition(const QString& toPhase, qint64 phaseIndex, std::optional<qint64> orderIndex) {
    const qint64 n = phases().size();
    const auto inBounds = [n](qint64 position) { return position >= 0 && position < n; };
    qint64 target = -1;
    if (orderIndex && inBounds(*orderIndex)) {
        target = *orderIndex;
    } else if (inBounds(phaseIndex)) {
        target = phaseIndex;
    } else {
        const QString order = orderIndex ? QString::number(*orderIndex) : QStringLiteral("nil");
        for (qint64 i = 0; i < n && target < 0; ++i)
            if (phases().at(i).id == toPhase) target = i;
        if (target < 0) {
            m_log.error(QStringLiteral("Phase transition ignored: orderIndex %1 + phaseIndex %2 not in bounds and "
                                       "toPhase '%3' unknown")
                            .arg(Log::priv(order))
                            .arg(phaseIndex)
                            .arg(Log::priv(toPhase)));
            return;
        }
        m_log.error(QStringLiteral("Phase transition: orderIndex %1 + phaseIndex %2 not in bounds; using id %3 → index %4")
                        .arg(Log::priv(order))
                        .arg(phaseIndex)
                        .arg(Log::priv(toPhase))
                        .arg(target));
    }
    // Comes after the target is settled, so an ignored transition leaves the old time standing.
    setLastTransitionAt(m_now());
    for (qint64 i = 0; i < n; ++i) {
        PhaseItem item = phases().at(i);
        item.state = i < target ? PhaseState::Done : (i == target ? PhaseState::Active : PhaseState::Muted);
        m_phases.replace(i, std::move(item));
    }
    m_log.info(QStringLiteral("Phase transition → %1 (index %2)").arg(Log::priv(toPhase)).arg(target));
}

void PhaseBreadcrumbViewModel::resetForNewCall() {
    m_phases.clear();
    setLastTransitionAt(std::nullopt);
}

QCoro::Task<> PhaseBreadcrumbViewModel::consume(WSInboundEvent event) {
    // Points into the event held by this coroutine's frame; awaiting the call below keeps it alive
    // while the lambda reads it.
    const auto* transition = std::get_if<PhaseTransition>(&event);
    if (!transition) co_return;
    auto applying = invokeOn(
        this, [this, transition] { applyPhaseTransition(transition->toPhase, transition->phaseIndex, transition->orderIndex); });
    co_await applying;
}

}  // namespace tx
