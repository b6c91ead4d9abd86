/*
 * Declares the card, chip and candidate records and the view model that maintains them for QML.
 * Events arrive through consume, which applies fires directly and turns candidate events into
 * chips first. Inside, the card is a variant of idle, objection or signal, and displayCard
 * flattens it for the views. The card has one hold timer and each listed candidate its own fade
 * timer, while signal chips have none and stay until a new call.
 */
#pragma once

#include "Core/Clocks.h"
#include "Core/Logging.h"
#include "DisplayTimer.h"
#include "GuidanceTypes.h"
#include "LiveStream/EventRouter.h"
#include "OptionalValue.h"
#include "RecordListModel.h"

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QObject>

#include <memory>
#include <variant>

namespace tx {

// Content of a fired objection. Equality over all three texts lets a repeated fire pass without a
// redraw.
struct ObjectionContent {
    QString tag;
    QString quote;
    QString responseStrategy;
    bool operator==(const ObjectionContent&) const = default;
};

// Same shape as ObjectionContent but a type of its own, which is how the variant tells the two
// kinds apart.
struct SignalContent {
    QString tag;
    QString quote;
    QString guidance;
    bool operator==(const SignalContent&) const = default;
};

// Has no data, so two idle states are equal and going idle twice sends one signal at most.
struct IdleCard {
    bool operator==(const IdleCard&) const = default;
};

// The card as the views read it: idle, or the kind and texts shown.
struct ObjectionsSignalsCard {
    Q_GADGET
    Q_PROPERTY(bool isIdle MEMBER isIdle CONSTANT)
    Q_PROPERTY(tx::Coaching::CardKind kind MEMBER kind CONSTANT)
    Q_PROPERTY(QString tag MEMBER tag CONSTANT)
    Q_PROPERTY(QString quote MEMBER quote CONSTANT)
    // The objection's response strategy, or the signal's guidance.
    Q_PROPERTY(QString advice MEMBER advice CONSTANT)
public:
    // Check this first: the other members hold defaults while it is true.
    bool isIdle = true;
    CardKind kind = CardKind::Objection;
    QString tag;
    QString quote;
    // Empty for a signal that was fired without guidance.
    QString advice;
    bool operator==(const ObjectionsSignalsCard&) const = default;
};

// A buying signal seen during the call, keyed by its signal id.
struct SignalChip {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString tag MEMBER tag CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(tx::Coaching::SignalChipState state MEMBER state CONSTANT)
    Q_PROPERTY(double confidence MEMBER confidence CONSTANT)
public:
    // The signal id from the event, and the key by which a later fire or demotion finds this chip.
    QString id;
    QString tag;
    // Made from the tag when the chip is built, so it is not looked up again on reading.
    QString label;
    // Starts as Active for a new chip; a demotion marks it Demoted instead of removing it, and a
    // later active fire sets it back.
    Coaching::SignalChipState state = Coaching::SignalChipState::Active;
    // Taken from the latest fire or demotion of this signal.
    double confidence = 0;
    bool operator==(const SignalChip&) const = default;
};

// A short-lived candidate: a phrase that matched an objection or signal.
struct CandidateChip {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(tx::Coaching::CardKind kind MEMBER kind CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString matchedPhrase MEMBER matchedPhrase CONSTANT)
public:
    // Also the key of the fade timer, and what a fire uses to remove the candidate.
    QString id;  // the candidate's tag
    CardKind kind = CardKind::Objection;
    // The raw tag for an objection, the display label for a signal.
    QString label;
    QString matchedPhrase;
    bool operator==(const CandidateChip&) const = default;
};

// The objection-or-signal card of a card-engine call (held for a while
// after each fire), the strip of signal chips and at most two candidates.
class ObjectionsSignalsViewModel : public QObject, public EventConsuming {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the guidance hub")
    Q_PROPERTY(tx::ObjectionsSignalsCard displayState READ displayCard NOTIFY displayStateChanged)
    Q_PROPERTY(QVariant lastFireAt READ lastFireAtValue NOTIFY lastFireAtChanged)
    Q_PROPERTY(tx::RecordListModel* signalChips READ signalChipList CONSTANT)
    Q_PROPERTY(tx::RecordListModel* candidateChips READ candidateChipList CONSTANT)
public:
    using DisplayState = std::variant<IdleCard, ObjectionContent, SignalContent>;
    using SignalChipState = Coaching::SignalChipState;

    // A further candidate pushes out the oldest one.
    static constexpr qsizetype kMaximumCandidates = 2;

    // By default the card is held for 8 s after a fire and a candidate fades after 10 s. Both are
    // in seconds and stay fixed for the life of the object.
    explicit ObjectionsSignalsViewModel(WallClock now = systemWallClock(), double holdDurationSeconds = 8,
                                        double candidateFadeDurationSeconds = 10, SleepFunction sleep = systemSleep(),
                                        QObject* parent = nullptr);

    const DisplayState& displayState() const { return m_displayState; }
    ObjectionsSignalsCard displayCard() const;
    // Time of the last objection or active signal, empty after a reset. Demotions and candidates
    // do not move it.
    const std::optional<QDateTime>& lastFireAt() const { return m_lastFireAt; }
    QVariant lastFireAtValue() const { return optionalToVariant(m_lastFireAt); }
    const QList<SignalChip>& signalChips() const { return m_signalChips.rows(); }
    const QList<CandidateChip>& candidateChips() const { return m_candidateChips.rows(); }
    // Points to a member of this object, so it must not be deleted by the caller or used after the
    // view model is gone.
    RecordList<SignalChip>* signalChipList() { return &m_signalChips; }
    RecordList<CandidateChip>* candidateChipList() { return &m_candidateChips; }

    void applyObjectionFire(const ObjectionFire& fire);
    void applySignalFire(const SignalFire& fire);
    // Adds a candidate and arms its fade, unless one with the same id is already listed.
    void insertCandidate(const CandidateChip& chip);
    // Stops the timers and empties the card, chips, candidates and lastFireAt.
    void resetForNewCall();
    QCoro::Task<> consume(WSInboundEvent event) override;

    // The chips the hub makes of candidate events.
    static CandidateChip candidate(const ObjectionCandidate& candidate);
    static CandidateChip candidate(const SignalCandidate& candidate);
    // Display label of a signal tag: a short label for known tags, else the
    // tag title-cased.
    static QString label(const QString& tag);
    // Splits on underscores and joins the words with spaces.
    static QString titleCased(const QString& text);

signals:
    void displayStateChanged();
    void lastFireAtChanged();

private:
    // Cancels the fade and removes the row. Used by a fire as well as by the fade itself, and
    // harmless for an id that is not listed.
    void removeCandidate(const QString& id);
    void upsertSignalChip(const SignalFire& payload, SignalChipState state);
    void resetClearTimer();
    // Gives the id a fresh timer, cancelling one that is still stored under it.
    void armCandidateFade(const QString& id);
    // Sends its signal only when the content really differs.
    void setDisplayState(DisplayState state);
    void setLastFireAt(std::optional<QDateTime> at);

    DisplayState m_displayState = IdleCard{};
    std::optional<QDateTime> m_lastFireAt;
    RecordList<SignalChip> m_signalChips;
    RecordList<CandidateChip> m_candidateChips;
    WallClock m_now;
    double m_holdDurationSeconds;
    double m_candidateFadeDurationSeconds;
    SleepFunction m_sleep;
    // One timer for the card, whichever kind it shows.
    DisplayTimer m_clearTask;
    // Fade timers by candidate id, with an entry for each listed candidate. The shared pointer
    // makes the values copyable, as the hash needs, and lets a timer be taken out before it is
    // cancelled.
    QHash<QString, std::shared_ptr<DisplayTimer>> m_candidateFadeTasks;
    Logger m_log{"objections-signals-vm"};
};

}  // namespace tx

// Allows the three records to be stored in a QVariant; the macros must stand at global scope.
Q_DECLARE_METATYPE(tx::ObjectionsSignalsCard)
Q_DECLARE_METATYPE(tx::SignalChip)
Q_DECLARE_METATYPE(tx::CandidateChip)
