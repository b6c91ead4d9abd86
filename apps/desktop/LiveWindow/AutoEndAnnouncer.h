#pragma once

#include "Session/CoachingSessionState.h"

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>

namespace tx {

// The auto-end banner's task: once per warning value (reason and end time)
// it acknowledges the warning through the controller and announces the
// countdown sentence as of the real clock, never per redraw. The sentence is
// posted as an alert from `alertItem`, which the banner names with it.
class AutoEndAnnouncer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tx::CoachingSessionState* session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(QVariant warning READ warning WRITE setWarning NOTIFY warningChanged)
    Q_PROPERTY(QObject* alertItem READ alertItem WRITE setAlertItem NOTIFY alertItemChanged)
    Q_PROPERTY(QString announcement READ announcement NOTIFY announcementChanged)

public:
    using Clock = std::function<QDateTime()>;

    explicit AutoEndAnnouncer(QObject* parent = nullptr);

    CoachingSessionState* session() const { return m_session; }
    void setSession(CoachingSessionState* session);
    QVariant warning() const { return m_warning; }
    void setWarning(const QVariant& value);
    QObject* alertItem() const { return m_alertItem; }
    void setAlertItem(QObject* item);
    QString announcement() const { return m_announcement; }
    void setClock(Clock clock) { m_clock = std::move(clock); }

signals:
    void sessionChanged();
    void warningChanged();
    void alertItemChanged();
    void announcementChanged();
    // Once per announced warning, with its sentence.
    void announced(const QString& sentence);

private:
    void schedule();
    void run(quint64 generation);

    QPointer<CoachingSessionState> m_session;
    QVariant m_warning;
    QPointer<QObject> m_alertItem;
    QString m_announcement;
    Clock m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    // A new warning cancels the run still queued for the previous one.
    quint64 m_generation = 0;
};

}  // namespace tx
