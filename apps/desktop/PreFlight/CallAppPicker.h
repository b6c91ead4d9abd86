#pragma once

#include "PreFlight/PreFlightState.h"

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQmlParserStatus>
#include <QTimer>
#include <QVariantList>

namespace tx {

// The call-app picker's list: the audio applications now running, grouped
// per application and re-read on a timer while the view that makes it
// exists; the choice goes to the model.
class CallAppPicker : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(tx::PreFlightState* state READ state WRITE setState NOTIFY stateChanged)
    // One map per group: id, name, processLine, iconSource.
    Q_PROPERTY(QVariantList processes READ processes NOTIFY processesChanged)
    Q_PROPERTY(bool showAllSources READ showAllSources NOTIFY showAllSourcesChanged)
    Q_PROPERTY(QString selectedGroupID READ selectedGroupID WRITE setSelectedGroupID NOTIFY selectedGroupIDChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedGroupIDChanged)

public:
    explicit CallAppPicker(QObject* parent = nullptr);

    PreFlightState* state() const { return m_state; }
    void setState(PreFlightState* state);
    QVariantList processes() const;
    bool showAllSources() const { return m_showAllSources; }
    QString selectedGroupID() const { return m_selectedGroupID.value_or(QString()); }
    void setSelectedGroupID(const QString& id);
    bool hasSelection() const { return m_selectedGroupID.has_value(); }
    const QList<AudioProcessGroup>& groups() const { return m_groups; }

    void classBegin() override {}
    void componentComplete() override { refreshProcesses(); }

    Q_INVOKABLE void refreshProcesses();
    Q_INVOKABLE void toggleFilter();
    Q_INVOKABLE void continueWithSelection();

    // "PID 812" for one process, "3 processes" for more.
    static QString processLine(const AudioProcessGroup& group);
    // The group's icon for QML: its desktop entry's icon, else a letter tile.
    static QString iconSource(const AudioProcessGroup& group);

signals:
    void stateChanged();
    void processesChanged();
    void showAllSourcesChanged();
    void selectedGroupIDChanged();

private:
    void applyProcessList(QList<AudioProcessGroup> groups);
    void readNow(bool applyCallAppFilter);

    QPointer<PreFlightState> m_state;
    QList<AudioProcessGroup> m_groups;
    QTimer m_refreshTimer;
    bool m_showAllSources = false;
    bool m_timerFilter = true;
    std::optional<QString> m_selectedGroupID;
};

}  // namespace tx
