/*
 * Declares a discovery item and the model that exposes a list of them to QML. The rows are the
 * only record of progress: checkedCount and isComplete are worked out from them at each read,
 * while completedAt is stored separately. Code that changes the rows must therefore call
 * itemsAssigned, or bindings keep showing old values.
 */
#pragma once

#include "Core/Clocks.h"
#include "LiveStream/EventRouter.h"
#include "OptionalValue.h"
#include "RecordListModel.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <utility>

namespace tx {

// One discovery rubric item and whether the call has covered it.
struct DiscoveryItem {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(bool isChecked MEMBER isChecked CONSTANT)
    Q_PROPERTY(QVariant tickedAt READ tickedAtValue CONSTANT)
    Q_PROPERTY(QString quote MEMBER quote CONSTANT)
public:
    QString id;
    QString name;
    bool isChecked = false;
    // Empty until the item is ticked; QML reads it through tickedAtValue, as a QVariant.
    std::optional<QDateTime> tickedAt;
    QString quote;

    bool operator==(const DiscoveryItem&) const = default;
    QVariant tickedAtValue() const { return optionalToVariant(tickedAt); }
};

// Discovery coverage of a card-engine call: the script's rubric items,
// ticked as the conversation covers them.
class DiscoveryViewModel : public QObject, public EventConsuming {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the guidance hub")
    Q_PROPERTY(tx::RecordListModel* items READ itemList CONSTANT)
    Q_PROPERTY(QVariant completedAt READ completedAtValue NOTIFY completedAtChanged)
    Q_PROPERTY(int checkedCount READ checkedCount NOTIFY checkedCountChanged)
    Q_PROPERTY(bool isComplete READ isComplete NOTIFY isCompleteChanged)
public:
    using Item = DiscoveryItem;
    // (id, name) of one rubric entry.
    using RubricEntry = std::pair<QString, QString>;

    explicit DiscoveryViewModel(WallClock now = systemWallClock(), QObject* parent = nullptr);

    const QList<Item>& items() const { return m_items.rows(); }
    // The list stays owned by this model, and the same pointer is returned for its whole life.
    RecordList<Item>* itemList() { return &m_items; }
    const std::optional<QDateTime>& completedAt() const { return m_completedAt; }
    QVariant completedAtValue() const { return optionalToVariant(m_completedAt); }
    int checkedCount() const;
    // An empty list is not complete, although 0 of 0 items are ticked; with 3 items it takes 3
    // ticks.
    bool isComplete() const { return !items().isEmpty() && checkedCount() == items().size(); }

    void loadRubric(const QList<RubricEntry>& rubric);
    void applyDiscoveryTick(const DiscoveryTick& tick);
    void resetForNewCall();
    QCoro::Task<> consume(WSInboundEvent event) override;

signals:
    void completedAtChanged();
    void checkedCountChanged();
    void isCompleteChanged();

private:
    // Emits the signals of both derived properties; call it after the rows have changed, not
    // before.
    void itemsAssigned();
    void setCompletedAt(std::optional<QDateTime> at);

    RecordList<Item> m_items;
    // Set when a tick leaves every item checked, and emptied by loadRubric and resetForNewCall.
    std::optional<QDateTime> m_completedAt;
    WallClock m_now;
};

}  // namespace tx

Q_DECLARE_METATYPE(tx::DiscoveryItem)
