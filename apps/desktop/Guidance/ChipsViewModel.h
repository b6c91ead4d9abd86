#pragma once

#include "Core/Logging.h"
#include "GuidanceTypes.h"
#include "LiveStream/EventRouter.h"

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QVariantMap>

namespace tx {

// One metric chip as shown.
struct ChipDisplay {
    Q_GADGET
    Q_PROPERTY(tx::Coaching::ChipKind kind MEMBER kind CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(tx::Coaching::ChipVisualState visualState MEMBER visualState CONSTANT)
    Q_PROPERTY(double value MEMBER value CONSTANT)
    Q_PROPERTY(QDateTime updatedAt MEMBER updatedAt CONSTANT)
public:
    ChipKind kind = ChipKind::Mood;
    QString label;
    ChipVisualState visualState = ChipVisualState::Unknown;
    double value = 0;  // as received: neither clamped nor rounded
    QDateTime updatedAt;

    bool operator==(const ChipDisplay&) const = default;
};

using ChipMap = QMap<ChipKind, ChipDisplay>;

// The current chip of each metric scale of a card-engine call.
class ChipsViewModel : public QObject, public EventConsuming {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the guidance hub")
    // Keyed by the kind's wire name ("mood", …).
    Q_PROPERTY(QVariantMap chips READ chipsForViews NOTIFY chipsChanged)
public:
    static const ChipMap& defaultSeedChips();

    explicit ChipsViewModel(ChipMap initialChips = defaultSeedChips(), QObject* parent = nullptr);

    const ChipMap& chips() const { return m_chips; }
    QVariantMap chipsForViews() const;
    // The kind's chip, else its seed chip.
    Q_INVOKABLE tx::ChipDisplay chip(tx::Coaching::ChipKind kind) const;

    void applyChipUpdate(const ChipUpdate& update);
    void resetForNewCall();
    QCoro::Task<> consume(WSInboundEvent event) override;

    // The look of a label: lower-cased, trimmed, spaces as underscores.
    static ChipVisualState visualState(const QString& label);

signals:
    void chipsChanged();

private:
    void setChips(ChipMap chips);

    ChipMap m_chips;
    Logger m_log{"chips-vm"};
};

}  // namespace tx

Q_DECLARE_METATYPE(tx::ChipDisplay)
