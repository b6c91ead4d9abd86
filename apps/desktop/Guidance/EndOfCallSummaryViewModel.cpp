/*
 * Collects the objections, signals and latest chip values of a call and turns them into a quality
 * score from 0 to 100. Events arrive through consume or by direct calls to the apply methods, and
 * reset empties the tallies for another call. qualityScore only reads this state, and takes the
 * phase and discovery ratios from its caller.
 */
#include "EndOfCallSummaryViewModel.h"

#include "Core/SerialExecutor.h"

#include <algorithm>
#include <cmath>

namespace tx {
namespace {

// Within 0 to 1; a value that is not a number counts as 0.
double unitClamped(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); }

}  // namespace

EndOfCallSummaryViewModel::EndOfCallSummaryViewModel(WallClock now, QObject* parent) : QObject(parent), m_now(std::move(now)) {}

void EndOfCallSummaryViewModel::reset() {
    m_objections.clear();
    m_signals.clear();
    setChipSnapshot({});
}

// Each objection id is recorded once, at its first firing; a repeat changes neither the entry nor
// its time.
void EndOfCallSummaryViewModel::applyObjectionFire(const ObjectionFire& event) {
    for (const ObjectionEntry& entry : objectionsHandled())
        if (entry.id == event.objectionId) return;
    m_objections.append({event.objectionId, event.tag, event.category, m_now()});
}

void EndOfCallSummaryViewModel::applySignalFire(const SignalFire& event) {
    for (const SignalEntry& entry : signalsFired())
        if (entry.id == event.signalId) return;
    m_signals.append({event.signalId, event.tag, event.confidence, m_now()});
}

void EndOfCallSummaryViewModel::applyChipUpdate(const ChipUpdate& event) {
    ChipSummary snapshot = m_chipSnapshot;
    // Points into the local copy, so an unknown kind returns with the stored snapshot unchanged
    // and no signal sent.
    double* field = nullptr;
    if (event.chip == QLatin1StringView("mood"))
        field = &snapshot.mood;
    else if (event.chip == QLatin1StringView("engagement"))
        field = &snapshot.engagement;
    else if (event.chip == QLatin1StringView("interest"))
        field = &snapshot.interest;
    else if (event.chip == QLatin1StringView("direction"))
        field = &snapshot.direction;
    if (!field) {
        m_log.error(QStringLiteral("EndOfCallSummaryViewModel ignoring unknown chip kind=%1").arg(event.chip));
        return;
    }
    *field = unitClamped(event.value);
    setChipSnapshot(snapshot);
}

QCoro::Task<> EndOfCallSummaryViewModel::consume(WSInboundEvent event) {
    const bool mine = std::holds_alternative<ObjectionFire>(event) || std::holds_alternative<SignalFire>(event) ||
                      std::holds_alternative<ChipUpdate>(event);
    if (!mine) co_return;
    auto applying = invokeOn(this, [this, &event] {
        if (const auto* fire = std::get_if<ObjectionFire>(&event)) applyObjectionFire(*fire);
        if (const auto* fire = std::get_if<SignalFire>(&event)) applySignalFire(*fire);
        if (const auto* update = std::get_if<ChipUpdate>(&event)) applyChipUpdate(*update);
    });
    co_await applying;
}

// The weights add up to 1: discovery 0.2, phases 0.3, objections up to 0.2, signals 0.15 and chips
// 0.15. With discovery 0.75, phases 0.5, no objections, 2 signals and all chips at 0.6, the sum is
// 0.15 + 0.15 + 0.1 + 0.06 + 0.09 = 0.55, which gives 55.
int EndOfCallSummaryViewModel::qualityScore(double phasesDoneRatio, double discoveryRatio) const {
    const ChipSummary& chips = m_chipSnapshot;
    const double c = (chips.mood + chips.engagement + chips.interest + chips.direction) * 0.25;
    // Signals count up to five: 2 give 0.4, and 5 or more give 1.
    const double s = double(std::min<qsizetype>(signalsFired().size(), 5)) / 5;
    // A NaN would pass through std::clamp and make the later cast to int undefined, so a ratio
    // that is not finite counts as 0.
    const double p = std::isfinite(phasesDoneRatio) ? std::clamp(phasesDoneRatio, 0.0, 1.0) : 0.0;
    const double d = std::isfinite(discoveryRatio) ? std::clamp(discoveryRatio, 0.0, 1.0) : 0.0;
    const double o = objectionsHandled().isEmpty() ? 0.1 : 0.2;
    const double r = (0.2 * d + 0.3 * p + o + 0.15 * s + 0.15 * c) * 100;
    return std::clamp(int(std::round(r)), 0, 100);
}

void EndOfCallSummaryViewModel::setChipSnapshot(ChipSummary snapshot) {
    m_chipSnapshot = snapshot;
    emit chipSnapshotChanged();
}

}  // namespace tx
