#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>

#include <QQuickItem>

namespace tx {

// Spoken announcements. Qt has no announcement event, so the text is set as
// the name of a live-region item and an alert is raised on it, which screen
// readers speak. Every announcement is also kept in `spoken`.
class SummaryAnnouncer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList spoken READ spoken NOTIFY spokenChanged)
public:
    using QObject::QObject;

    QStringList spoken() const { return m_spoken; }
    Q_INVOKABLE void announce(QQuickItem* liveRegion, const QString& text);

signals:
    void spokenChanged();

private:
    QStringList m_spoken;
};

}  // namespace tx
