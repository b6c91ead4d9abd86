/*
 * Keeps the latest guidance update and derives the panel's texts from it. An update replaces
 * direction, status, stage and goals together, and the goals are labelled and sorted by the
 * rubric. Rubric and updates may arrive in either order, because loading a rubric reworks goals
 * already held. The receipt ID of the current update links a later drawing report back to it.
 */
#include "GuidanceViewModel.h"

#include "GuidanceCopy.h"

#include <algorithm>

namespace tx {

GuidanceViewModel::GuidanceViewModel(QObject* parent) : QObject(parent) {}

// Of the derived texts just the direction label depends on the language; goal labels come from the
// rubric and stay as they are.
void GuidanceViewModel::setLanguage(GuidanceLanguage language) {
    m_language = language;
    emit languageChanged();
    emit directionLabelChanged();
}

std::optional<QString> GuidanceViewModel::directionLabel() const {
    if (!m_direction) return std::nullopt;
    return GuidanceCopy::text(GuidanceCopy::directionLabels(), m_direction->kind, m_language)
        .value_or(GuidanceCopy::humanised(m_direction->kind));
}

std::optional<QString> GuidanceViewModel::directionDetail() const {
    if (!m_direction || m_direction->detail.isEmpty()) return std::nullopt;
    return m_direction->detail;
}

// An absent target and an empty one both count as no target. A key outside the rubric is shown
// humanised.
std::optional<QString> GuidanceViewModel::directionTarget() const {
    if (!m_direction || !m_direction->target || m_direction->target->isEmpty()) return std::nullopt;
    const QString& target = *m_direction->target;
    return m_rubricLabels.value(target, GuidanceCopy::humanised(target));
}

int GuidanceViewModel::answeredCount() const {
    return int(std::count_if(goals().cbegin(), goals().cend(),
                             [](const Goal& goal) { return goal.status == QLatin1StringView("answered"); }));
}

QString GuidanceViewModel::labelFor(const QString& key) const {
    const auto label = m_rubricLabels.constFind(key);
    return label != m_rubricLabels.cend() ? *label : GuidanceCopy::humanised(key);
}

// Sorts goals by rubric position; without a rubric the sent order stands.
QList<GuidanceGoalItem> GuidanceViewModel::ordered(QList<Goal> goals) const {
    if (m_rubricOrder.isEmpty()) return goals;
    QList<std::pair<qsizetype, Goal>> ranked;
    ranked.reserve(goals.size());
    for (qsizetype position = 0; position < goals.size(); ++position) {
        const auto order = m_rubricOrder.constFind(goals[position].key);
        // Goals outside the rubric are ranked after its size. With rubric keys a, b and goals x,
        // b, a the ranks are 2, 1, 0, giving a, b, x.
        const qsizetype rank = order != m_rubricOrder.cend() ? *order : position + m_rubricOrder.size();
        ranked.append({rank, std::move(goals[position])});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<Goal> result;
    result.reserve(ranked.size());
    for (auto& [rank, goal] : ranked) result.append(std::move(goal));
    return result;
}

void GuidanceViewModel::loadRubric(const QList<RubricEntry>& rubric) {
    QHash<QString, QString> labels;
    QHash<QString, qsizetype> order;
    for (qsizetype position = 0; position < rubric.size(); ++position) {
        const auto& [key, label] = rubric[position];
        // For a repeated key the first entry wins, for both label and position.
        if (!labels.contains(key)) labels.insert(key, label);
        if (!order.contains(key)) order.insert(key, position);
    }
    setRubricLabels(std::move(labels));
    m_rubricOrder = std::move(order);
    if (goals().isEmpty()) return;
    QList<Goal> relabelled = goals();
    // Goals that came before the rubric carry humanised keys as labels, so they are relabelled
    // before sorting.
    for (Goal& goal : relabelled) goal.label = labelFor(goal.key);
    setGoals(ordered(std::move(relabelled)));
}

void GuidanceViewModel::applyGuidanceUpdate(const GuidanceUpdate& update, const QDateTime& receivedAt, const QUuid& receiptID) {
    setDirection(update.direction);
    m_status = update.status;
    emit statusChanged();
    m_stage = update.stage;
    emit stageChanged();
    QList<Goal> goals;
    goals.reserve(update.goals.size());
    for (const GuidanceGoal& goal : update.goals) goals.append({goal.key, labelFor(goal.key), goal.status, goal.value});
    setGoals(ordered(std::move(goals)));
    m_lastUpdateAt = receivedAt;
    emit lastUpdateAtChanged();
    // Set last, when the content it stands for is already in place; noteRendered compares against
    // it.
    m_receiptID = receiptID;
    emit receiptIDChanged();
}

void GuidanceViewModel::noteRendered(const std::optional<QUuid>& receiptID, const QDateTime& at) {
    // A report for an update that has since been replaced is dropped. A report without an ID
    // passes and is credited to the current receipt, if there is one.
    if (receiptID && (!m_receiptID || *receiptID != *m_receiptID)) return;
    if (onRendered) onRendered(QStringLiteral("guidance.update"), std::nullopt, at);
    if (m_receiptID && onReceiptRendered) onReceiptRendered(*m_receiptID, at);
}

// Clears the rubric as well, so the next call needs its own loadRubric. The language and the two
// callbacks are kept.
void GuidanceViewModel::resetForNewCall() {
    setDirection(std::nullopt);
    m_status.reset();
    emit statusChanged();
    m_stage.reset();
    emit stageChanged();
    setGoals({});
    m_lastUpdateAt.reset();
    emit lastUpdateAtChanged();
    m_receiptID.reset();
    emit receiptIDChanged();
    setRubricLabels({});
    m_rubricOrder.clear();
}

void GuidanceViewModel::setDirection(std::optional<GuidanceDirection> direction) {
    m_direction = std::move(direction);
    emit directionChanged();
    // Label, detail and target are computed from the direction, so their signals must accompany
    // each change of it.
    emit directionLabelChanged();
    emit directionDetailChanged();
    emit directionTargetChanged();
}

void GuidanceViewModel::setGoals(QList<Goal> goals) {
    m_goals.assign(std::move(goals));
    emit answeredCountChanged();
}

void GuidanceViewModel::setRubricLabels(QHash<QString, QString> labels) {
    m_rubricLabels = std::move(labels);
    // The target's text is looked up in these labels, so it can change while the direction stays
    // the same.
    emit directionTargetChanged();
}

}  // namespace tx
