/*
 * Declares an object for QML with one writable property, the guidance hub, and read-only figures
 * derived from it. The figures share a single change signal, so a change in one model makes
 * bindings read all of them again.
 */
#pragma once

#include "Guidance/CoachingViewModels.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QStringList>

namespace tx {

// The call's figures as the summary shows them, recomputed from the guidance
// hub whenever one of its models changes.
class SummaryFigures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tx::CoachingViewModels* viewModels READ viewModels WRITE setViewModels NOTIFY viewModelsChanged)
    Q_PROPERTY(int phasesCompleted READ phasesCompleted NOTIFY figuresChanged)
    Q_PROPERTY(int phaseCount READ phaseCount NOTIFY figuresChanged)
    Q_PROPERTY(double phasesDoneRatio READ phasesDoneRatio NOTIFY figuresChanged)
    Q_PROPERTY(int discoveryCovered READ discoveryCovered NOTIFY figuresChanged)
    Q_PROPERTY(int discoveryTotal READ discoveryTotal NOTIFY figuresChanged)
    Q_PROPERTY(int objections READ objections NOTIFY figuresChanged)
    Q_PROPERTY(int signalCount READ signalCount NOTIFY figuresChanged)
    Q_PROPERTY(int score READ score NOTIFY figuresChanged)
    Q_PROPERTY(bool isV2 READ isV2 NOTIFY figuresChanged)
    Q_PROPERTY(QStringList visibleMetrics READ visibleMetrics NOTIFY figuresChanged)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel NOTIFY figuresChanged)

public:
    explicit SummaryFigures(QObject* parent = nullptr);

    CoachingViewModels* viewModels() const { return m_viewModels; }
    // Takes no ownership; null is allowed and detaches the figures from a hub.
    void setViewModels(CoachingViewModels* viewModels);

    int phasesCompleted() const;
    int phaseCount() const;
    // Between 0 and 1; it reaches 1 only when every phase is done.
    double phasesDoneRatio() const;
    int discoveryCovered() const;
    int discoveryTotal() const;
    int objections() const;
    int signalCount() const;
    int score() const;
    bool isV2() const;
    QStringList visibleMetrics() const;
    QString accessibilityLabel() const;
    // The value and total of a metric cell; total -1 when the cell has none.
    Q_INVOKABLE int value(const QString& metric) const;
    Q_INVOKABLE int total(const QString& metric) const;

signals:
    void viewModelsChanged();
    void figuresChanged();

private:
    // The one source for isV2, visibleMetrics and accessibilityLabel, so these agree on the mode.
    Coaching::EngineSessionMode mode() const;

    // Becomes null by itself when the hub is destroyed first, which the getters test before use.
    QPointer<CoachingViewModels> m_viewModels;
};

}  // namespace tx
