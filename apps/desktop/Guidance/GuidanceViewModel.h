/*
 * Declares the goal record and the view model behind the guidance panel. A script's rubric comes
 * in through loadRubric and engine updates through applyGuidanceUpdate; the private setters store
 * the results and emit the signals that QML bindings follow. Optional state has two kinds of
 * getter, a std::optional for C++ and a QVariant for the properties. After drawing, noteRendered
 * passes the report on to the callbacks.
 */
#pragma once

#include "GuidanceTypes.h"
#include "LiveStream/InboundRecords.h"
#include "OptionalValue.h"
#include "RecordListModel.h"

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>
#include <utility>

namespace tx {

// One goal of the guidance panel, labelled from the script's rubric.
struct GuidanceGoalItem {
    Q_GADGET
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString status MEMBER status CONSTANT)
    Q_PROPERTY(QString value MEMBER value CONSTANT)
public:
    QString key;
    // Filled in on this side from the rubric or the humanised key; the other three fields are
    // copied from the update.
    QString label;
    QString status;  // "answered", "open" or "unavailable", as sent
    QString value;

    // Compares the label too, so a goal differs after relabelling even if the engine sent nothing
    // new.
    bool operator==(const GuidanceGoalItem&) const = default;
};

// The guidance panel of a guidance-engine call: the latest direction,
// status, stage and goals, with texts in the call's language.
class GuidanceViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the guidance hub")
    // The direction's machine key; the panel shows directionLabel.
    Q_PROPERTY(QVariant directionKind READ directionKindValue NOTIFY directionChanged)
    Q_PROPERTY(QVariant status READ statusValue NOTIFY statusChanged)
    Q_PROPERTY(QVariant stage READ stageValue NOTIFY stageChanged)
    Q_PROPERTY(tx::RecordListModel* goals READ goalList CONSTANT)
    Q_PROPERTY(QVariant lastUpdateAt READ lastUpdateAtValue NOTIFY lastUpdateAtChanged)
    Q_PROPERTY(QVariant receiptID READ receiptIDValue NOTIFY receiptIDChanged)
    Q_PROPERTY(tx::Coaching::GuidanceLanguage language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QVariant directionLabel READ directionLabelValue NOTIFY directionLabelChanged)
    Q_PROPERTY(QVariant directionDetail READ directionDetailValue NOTIFY directionDetailChanged)
    Q_PROPERTY(QVariant directionTarget READ directionTargetValue NOTIFY directionTargetChanged)
    Q_PROPERTY(int answeredCount READ answeredCount NOTIFY answeredCountChanged)
public:
    using Goal = GuidanceGoalItem;
    // (key, label) of one rubric entry.
    using RubricEntry = std::pair<QString, QString>;

    explicit GuidanceViewModel(QObject* parent = nullptr);

    const std::optional<GuidanceDirection>& direction() const { return m_direction; }
    const std::optional<QString>& status() const { return m_status; }
    const std::optional<QString>& stage() const { return m_stage; }
    // Refers to the live rows, which setGoals replaces; copy the list to keep or modify it, as
    // loadRubric does.
    const QList<Goal>& goals() const { return m_goals.rows(); }
    // The model object is a member and stays the same for this object's lifetime, hence the
    // CONSTANT property; the pointer must not be deleted.
    RecordList<Goal>* goalList() { return &m_goals; }
    const std::optional<QDateTime>& lastUpdateAt() const { return m_lastUpdateAt; }
    const std::optional<QUuid>& receiptID() const { return m_receiptID; }
    GuidanceLanguage language() const { return m_language; }
    void setLanguage(GuidanceLanguage language);

    // Computed on each read from the direction and language, so nothing has to be refreshed when
    // either changes, but the change signal must be sent.
    std::optional<QString> directionLabel() const;
    std::optional<QString> directionDetail() const;
    std::optional<QString> directionTarget() const;
    // Counts goals whose status is exactly "answered"; "open" and "unavailable" do not add to it.
    int answeredCount() const;

    // Reports that an update was drawn; nothing in the application listens yet.
    std::function<void(const QString& eventType, std::optional<qint64> sequence, const QDateTime& at)> onRendered;
    // May be left empty; it is called when a report is accepted and a current receipt exists, and
    // gets that receipt's ID.
    std::function<void(const QUuid& receiptID, const QDateTime& at)> onReceiptRendered;

    // Replaces the previous rubric entirely. Goals on display are relabelled and sorted at once.
    void loadRubric(const QList<RubricEntry>& rubric);
    // An update is a full replacement, not a merge: a goal or direction it lacks disappears from
    // the panel.
    void applyGuidanceUpdate(const GuidanceUpdate& update, const QDateTime& receivedAt, const QUuid& receiptID);
    // Pass the ID that was current when drawing began, so that a late report is not credited to a
    // newer update.
    void noteRendered(const std::optional<QUuid>& receiptID, const QDateTime& at);
    void resetForNewCall();

    // An invalid QVariant stands for no direction, which QML sees as undefined.
    QVariant directionKindValue() const { return m_direction ? QVariant(m_direction->kind) : QVariant(); }
    QVariant statusValue() const { return optionalToVariant(m_status); }
    QVariant stageValue() const { return optionalToVariant(m_stage); }
    QVariant lastUpdateAtValue() const { return optionalToVariant(m_lastUpdateAt); }
    QVariant receiptIDValue() const { return optionalToVariant(m_receiptID); }
    QVariant directionLabelValue() const { return optionalToVariant(directionLabel()); }
    QVariant directionDetailValue() const { return optionalToVariant(directionDetail()); }
    QVariant directionTargetValue() const { return optionalToVariant(directionTarget()); }

signals:
    void directionChanged();
    void statusChanged();
    void stageChanged();
    void lastUpdateAtChanged();
    void receiptIDChanged();
    void languageChanged();
    // Sent for a new direction and for a new language.
    void directionLabelChanged();
    void directionDetailChanged();
    // Sent for a new direction and for new rubric labels.
    void directionTargetChanged();
    void answeredCountChanged();

private:
    QString labelFor(const QString& key) const;
    // Takes the list by value so that the goals can be moved through the sort instead of copied.
    QList<Goal> ordered(QList<Goal> goals) const;
    void setDirection(std::optional<GuidanceDirection> direction);
    void setGoals(QList<Goal> goals);
    void setRubricLabels(QHash<QString, QString> labels);

    std::optional<GuidanceDirection> m_direction;
    std::optional<QString> m_status;
    std::optional<QString> m_stage;
    RecordList<Goal> m_goals;
    std::optional<QDateTime> m_lastUpdateAt;
    std::optional<QUuid> m_receiptID;
    // English until setLanguage is called; a reset for a new call leaves it alone.
    GuidanceLanguage m_language = GuidanceLanguage::En;
    // Key to label. Changed through setRubricLabels so that the target text is announced.
    QHash<QString, QString> m_rubricLabels;
    // Key to its first position in the rubric, counted from 0. It has to be replaced together with
    // the labels, or goals would be sorted by another script.
    QHash<QString, qsizetype> m_rubricOrder;
};

}  // namespace tx

Q_DECLARE_METATYPE(tx::GuidanceGoalItem)
