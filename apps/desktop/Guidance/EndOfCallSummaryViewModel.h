/*
 * Holds what the end-of-call screen shows: a list of objections, a list of signals and the latest
 * four chip values. C++ reads the lists through const references, while QML gets pointers to the
 * same list models. Events enter through consume or the apply methods, which take one event type
 * apiece. The chip values travel as a single value struct with its own change signal.
 */
#pragma once

#include "Core/Clocks.h"
#include "Core/Logging.h"
#include "LiveStream/EventRouter.h"
#include "RecordListModel.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace tx {

// QML reads the fields as constants of a value copy, so an edit to a row has to reach the views
// through the list model that holds it.
struct ObjectionEntry {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString tag MEMBER tag CONSTANT)
    Q_PROPERTY(QString category MEMBER category CONSTANT)
    Q_PROPERTY(QDateTime firedAt MEMBER firedAt CONSTANT)
public:
    QString id;
    QString tag;
    QString category;
    QDateTime firedAt;
    bool operator==(const ObjectionEntry&) const = default;
};

struct SignalEntry {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString tag MEMBER tag CONSTANT)
    Q_PROPERTY(double confidence MEMBER confidence CONSTANT)
    Q_PROPERTY(QDateTime firedAt MEMBER firedAt CONSTANT)
public:
    QString id;
    QString tag;
    // The initialiser matters: a plain double would otherwise start with an indeterminate value.
    double confidence = 0;
    QDateTime firedAt;
    bool operator==(const SignalEntry&) const = default;
};

// The last value of each metric chip, each within 0 to 1.
struct ChipSummary {
    Q_GADGET
    Q_PROPERTY(double mood MEMBER mood CONSTANT)
    Q_PROPERTY(double engagement MEMBER engagement CONSTANT)
    Q_PROPERTY(double interest MEMBER interest CONSTANT)
    Q_PROPERTY(double direction MEMBER direction CONSTANT)
public:
    // The four scales start halfway between 0 and 1, so a call without chip updates reads as
    // neutral rather than poor.
    double mood = 0.5;
    double engagement = 0.5;
    double interest = 0.5;
    double direction = 0.5;
    bool operator==(const ChipSummary&) const = default;
};

// Running tallies of a call for the end-of-call screen, and the call's
// live quality estimate.
class EndOfCallSummaryViewModel : public QObject, public EventConsuming {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the guidance hub")
    Q_PROPERTY(tx::RecordListModel* objectionsHandled READ objectionList CONSTANT)
    Q_PROPERTY(tx::RecordListModel* signalsFired READ signalList CONSTANT)
    Q_PROPERTY(tx::ChipSummary chipSnapshot READ chipSnapshot NOTIFY chipSnapshotChanged)
public:
    explicit EndOfCallSummaryViewModel(WallClock now = systemWallClock(), QObject* parent = nullptr);

    const QList<ObjectionEntry>& objectionsHandled() const { return m_objections.rows(); }
    const QList<SignalEntry>& signalsFired() const { return m_signals.rows(); }
    // Points at a member, so this object keeps ownership and the pointer dies with it. The
    // property can be CONSTANT because the rows change, not the pointer.
    RecordList<ObjectionEntry>* objectionList() { return &m_objections; }
    RecordList<SignalEntry>* signalList() { return &m_signals; }
    const ChipSummary& chipSnapshot() const { return m_chipSnapshot; }

    void reset();
    void applyObjectionFire(const ObjectionFire& event);
    void applySignalFire(const SignalFire& event);
    void applyChipUpdate(const ChipUpdate& event);
    // Takes the event by value, so the coroutine keeps its own copy across suspensions.
    QCoro::Task<> consume(WSInboundEvent event) override;

    // 0 to 100; a ratio that is not finite counts as 0.
    Q_INVOKABLE int qualityScore(double phasesDoneRatio, double discoveryRatio) const;

signals:
    void chipSnapshotChanged();

private:
    void setChipSnapshot(ChipSummary snapshot);

    RecordList<ObjectionEntry> m_objections;
    RecordList<SignalEntry> m_signals;
    ChipSummary m_chipSnapshot;
    WallClock m_now;
    Logger m_log{"summary-vm"};
};

}  // namespace tx

// Has to stand outside the namespace and after the complete type.
Q_DECLARE_METATYPE(tx::ObjectionEntry)
Q_DECLARE_METATYPE(tx::SignalEntry)
Q_DECLARE_METATYPE(tx::ChipSummary)
