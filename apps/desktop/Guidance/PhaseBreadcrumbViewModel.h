/*
 * Declares the breadcrumb of call phases that QML reads: a row model of phase records and the
 * moment of the last transition. Transition events enter through consume() and change the rows in
 * place, while the root view replaces the whole list at call start. Both paths write the same row
 * model, so views keep one model object throughout.
 */
#pragma once

#include "Core/Clocks.h"
#include "Core/Logging.h"
#include "GuidanceTypes.h"
#include "LiveStream/EventRouter.h"
#include "OptionalValue.h"
#include "RecordListModel.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace tx {

// One phase of the breadcrumb; its id is the phase name.
struct PhaseBreadcrumbItem {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(tx::Coaching::PhaseState state MEMBER state CONSTANT)
public:
    QString id;
    QString name;
    Coaching::PhaseState state = Coaching::PhaseState::Muted;

    // RecordList::assign() relies on this to leave rows that did not change unsignalled.
    bool operator==(const PhaseBreadcrumbItem&) const = default;
};

// The script's phases during a call: behind the call, current, ahead.
class PhaseBreadcrumbViewModel : public QObject, public EventConsuming {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the guidance hub")
    Q_PROPERTY(tx::RecordListModel* phases READ phaseList CONSTANT)
    Q_PROPERTY(QVariant lastTransitionAt READ lastTransitionAtValue NOTIFY lastTransitionAtChanged)
public:
    using PhaseItem = PhaseBreadcrumbItem;
    using PhaseState = Coaching::PhaseState;

    explicit PhaseBreadcrumbViewModel(const QStringList& phaseNames = {}, WallClock now = systemWallClock(),
                                      QObject* parent = nullptr);

    // The first phase active, the others muted.
    static QList<PhaseItem> itemsFromNames(const QStringList& names);

    const QList<PhaseItem>& phases() const { return m_phases.rows(); }
    // Points to a member, so it stays the same object for the life of this view model and must not
    // be deleted by the caller.
    RecordList<PhaseItem>* phaseList() { return &m_phases; }
    const std::optional<QDateTime>& lastTransitionAt() const { return m_lastTransitionAt; }
    QVariant lastTransitionAtValue() const { return optionalToVariant(m_lastTransitionAt); }

    // Written by the live-call root view at call start.
    void setPhases(QList<PhaseItem> phases);
    void setLastTransitionAt(std::optional<QDateTime> at);

    // The indexes count from zero; one out of range is not an error as long as the other or the
    // phase name finds a row.
    void applyPhaseTransition(const QString& toPhase, qint64 phaseIndex, std::optional<qint64> orderIndex);
    void resetForNewCall();
    QCoro::Task<> consume(WSInboundEvent event) override;

signals:
    void lastTransitionAtChanged();

private:
    RecordList<PhaseItem> m_phases;
    // Empty until a transition has been applied, and again after a reset; QML then reads
    // undefined.
    std::optional<QDateTime> m_lastTransitionAt;
    WallClock m_now;
    Logger m_log{"breadcrumb-vm"};
};

}  // namespace tx

// Stands outside the namespace, as the macro specialises a template of Qt's global namespace.
Q_DECLARE_METATYPE(tx::PhaseBreadcrumbItem)
