/*
 * Tracks which discovery items a call has covered. loadRubric fills the list with unticked items,
 * and applyDiscoveryTick, called directly or through consume, ticks them by id. Each change to the
 * rows is followed by itemsAssigned, since the count and completeness are computed from the rows
 * and have no signal of their own.
 */
#include "DiscoveryViewModel.h"

#include "Core/SerialExecutor.h"

#include <algorithm>

namespace tx {

DiscoveryViewModel::DiscoveryViewModel(WallClock now, QObject* parent) : QObject(parent), m_now(std::move(now)) {}

int DiscoveryViewModel::checkedCount() const {
    return int(std::count_if(items().cbegin(), items().cend(), [](const Item& item) { return item.isChecked; }));
}

void DiscoveryViewModel::loadRubric(const QList<RubricEntry>& rubric) {
    QList<Item> items;
    items.reserve(rubric.size());
    for (const auto& [id, name] : rubric) items.append({id, name, false, std::nullopt, QString()});
    m_items.assign(std::move(items));
    itemsAssigned();
    setCompletedAt(std::nullopt);
}

void DiscoveryViewModel::applyDiscoveryTick(const DiscoveryTick& tick) {
    const auto found = std::find_if(items().cbegin(), items().cend(), [&](const Item& item) { return item.id == tick.itemId; });
    if (found != items().cend()) {
        // A repeated tick is ignored, so the time and quote of the first one stand.
        if (found->isChecked) return;
        // items() gives read-only rows, so the change is made on a copy that then replaces the row
        // at the same index.
        Item ticked = *found;
        ticked.isChecked = true;
        ticked.tickedAt = m_now();
        ticked.quote = tick.quote;
        m_items.replace(found - items().cbegin(), std::move(ticked));
    } else {
        // An item outside the rubric is added already ticked, so it raises both the count and the
        // total.
        m_items.append({tick.itemId, tick.itemName, true, m_now(), tick.quote});
    }
    itemsAssigned();
    if (isComplete()) setCompletedAt(m_now());
}

void DiscoveryViewModel::resetForNewCall() {
    m_items.clear();
    itemsAssigned();
    setCompletedAt(std::nullopt);
}

QCoro::Task<> DiscoveryViewModel::consume(WSInboundEvent event) {
    const auto* tick = std::get_if<DiscoveryTick>(&event);
    if (!tick) co_return;
    auto applying = invokeOn(this, [this, tick] { applyDiscoveryTick(*tick); });
    co_await applying;
}

void DiscoveryViewModel::itemsAssigned() {
    emit checkedCountChanged();
    emit isCompleteChanged();
}

void DiscoveryViewModel::setCompletedAt(std::optional<QDateTime> at) {
    m_completedAt = std::move(at);
    emit completedAtChanged();
}

}  // namespace tx
