#pragma once

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>

namespace tx::design {

// Seconds since 1 January 2001 00:00 UTC, the epoch the dot pulse counts from.
double secondsSinceReferenceDate(const QDateTime& instant);

// Opacity of dot `index` (0, 1, 2) of the listening strip at time `t` in
// seconds since the reference date: each dot pulses 0.55 → 1 → 0.55 over
// 1.6 s, 0.2 s behind the dot before it.
double listeningDotOpacity(double t, int index);

class ListeningPulse : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE double secondsSinceReferenceDate(const QDateTime& instant) const;
    Q_INVOKABLE double dotOpacity(double t, int index) const;
};

}  // namespace tx::design
