#pragma once

#include "Guidance/GuidanceTypes.h"
#include "Session/AnalysisRequestViewModel.h"

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimeZone>
#include <QVariant>

#include <optional>

namespace tx::summary {

// The bar waits, then fills; the animation clock stops a little after it is full.
inline constexpr double kFillDelaySeconds = 0.4;
inline constexpr double kFillSeconds = 1.1;
inline constexpr double kAnimationSeconds = 1.6;

// "Rep · Discovery call · 12:34": the name always, then the script and the duration when known.
QString subtitle(const QString& repName, const std::optional<QString>& scriptName, std::optional<double> duration);
// The metric cells shown, by wire name, in order.
QStringList visibleMetrics(Coaching::EngineSessionMode mode);
// How far the quality bar has filled at `now`, 0 to 1; 0 before the screen appeared.
double fillProgress(const QDateTime& now, const QDateTime& appearedAt);
// A fixed moment far enough past the pinned appearance draws the finished bar with no clock running.
bool startsComplete(const QDateTime& frozenNow, const QDateTime& pinnedAppearedAt);
QString accessibilityLabel(Coaching::EngineSessionMode mode, int score);
QString metricLabel(const QString& metric);

// The analysis section's texts.
QString reasonText(const QString& reason);
QString localTime(const QDateTime& instant, const QTimeZone& zone = QTimeZone::systemTimeZone());
std::optional<QString> note(const AnalysisRequestViewModel::State& state, const QTimeZone& zone = QTimeZone::systemTimeZone());
std::optional<QString> confirmation(AnalysisRequestViewModel::Kind kind);
std::optional<QString> announcement(const AnalysisRequestViewModel::State& state,
                                    const QTimeZone& zone = QTimeZone::systemTimeZone());
QString sendButtonLabel(AnalysisRequestViewModel::Kind kind);

// The rules above for the views.
class SummaryRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE QString subtitle(const QString& repName, const QVariant& scriptName, const QVariant& duration) const;
    Q_INVOKABLE QStringList visibleMetrics(tx::Coaching::EngineSessionMode mode) const;
    Q_INVOKABLE double fillProgress(const QDateTime& now, const QDateTime& appearedAt) const;
    Q_INVOKABLE bool startsComplete(const QDateTime& frozenNow, const QDateTime& pinnedAppearedAt) const;
    Q_INVOKABLE QString accessibilityLabel(tx::Coaching::EngineSessionMode mode, int score) const;
    Q_INVOKABLE QString metricLabel(const QString& metric) const;
    // The analysis section, from its model's observed fields; empty when there is no such text.
    Q_INVOKABLE QString analysisNote(tx::AnalysisRequestViewModel* model) const;
    Q_INVOKABLE QString analysisConfirmation(tx::AnalysisRequestViewModel* model) const;
    Q_INVOKABLE QString analysisAnnouncement(tx::AnalysisRequestViewModel* model) const;
    Q_INVOKABLE QString analysisButtonLabel(tx::AnalysisRequestViewModel* model) const;
};

}  // namespace tx::summary
