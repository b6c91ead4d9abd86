/*
 * Holds one display record per chip kind and tells the views when the set changes. An event goes
 * from consume to applyChipUpdate through invokeOn, where its wire name becomes a kind and its
 * label a visual state. Updates and resets both hand a whole map to setChips, which swaps it in
 * before emitting chipsChanged, so a listener reads the new state.
 */
#include "ChipsViewModel.h"

#include "Core/SerialExecutor.h"

#include <QTimeZone>

namespace tx {

const ChipMap& ChipsViewModel::defaultSeedChips() {
    static const ChipMap seed = [] {
        // Year 1 marks a chip that no update has touched yet; an ordinary update time is later
        // than it.
        const QDateTime distantPast(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
        ChipMap chips;
        chips.insert(ChipKind::Mood, {ChipKind::Mood, QStringLiteral("Neutral"), ChipVisualState::Neutral, 0.5, distantPast});
        chips.insert(ChipKind::Engagement,
                     {ChipKind::Engagement, QStringLiteral("Medium"), ChipVisualState::Medium, 0.5, distantPast});
        chips.insert(ChipKind::Interest,
                     {ChipKind::Interest, QStringLiteral("Medium"), ChipVisualState::Medium, 0.5, distantPast});
        chips.insert(ChipKind::Direction,
                     {ChipKind::Direction, QStringLiteral("On track"), ChipVisualState::OnTrack, 0.5, distantPast});
        return chips;
    }();
    return seed;
}

ChipsViewModel::ChipsViewModel(ChipMap initialChips, QObject* parent) : QObject(parent), m_chips(std::move(initialChips)) {}

QVariantMap ChipsViewModel::chipsForViews() const {
    QVariantMap map;
    for (auto it = m_chips.cbegin(); it != m_chips.cend(); ++it) map.insert(toWire(it.key()), QVariant::fromValue(*it));
    return map;
}

ChipDisplay ChipsViewModel::chip(ChipKind kind) const { return m_chips.value(kind, defaultSeedChips().value(kind)); }

ChipVisualState ChipsViewModel::visualState(const QString& label) {
    // "On Track " becomes "on track " and then "on track", and ends as "on_track". Trimming has to
    // come before the replacement, or the trailing space would turn into an underscore.
    const QString key = label.toLower().trimmed().replace(QLatin1Char(' '), QLatin1Char('_'));
    return chipVisualStateFromWire(key).value_or(ChipVisualState::Unknown);
}

void ChipsViewModel::applyChipUpdate(const ChipUpdate& update) {
    const std::optional<ChipKind> kind = chipKindFromWire(update.chip.toLower());
    if (!kind) {
        m_log.error(QStringLiteral("ChipsViewModel ignoring unknown chip kind=%1").arg(update.chip));
        return;
    }
    ChipMap chips = m_chips;
    chips.insert(*kind, {*kind, update.label, visualState(update.label), update.value, update.timestamp});
    setChips(std::move(chips));
}

void ChipsViewModel::resetForNewCall() { setChips(defaultSeedChips()); }

QCoro::Task<> ChipsViewModel::consume(WSInboundEvent event) {
    const auto* update = std::get_if<ChipUpdate>(&event);
    if (!update) co_return;
    // The captured pointer refers into the event in this coroutine's frame, which stays alive
    // until the await below has finished.
    auto applying = invokeOn(this, [this, update] { applyChipUpdate(*update); });
    co_await applying;
}

void ChipsViewModel::setChips(ChipMap chips) {
    m_chips = std::move(chips);
    emit chipsChanged();
}

}  // namespace tx
