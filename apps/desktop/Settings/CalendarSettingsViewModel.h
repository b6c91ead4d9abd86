#pragma once

#include "Backend/CalcomConnection.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace tx {

// The Calendar pane's model: reads the Cal.com connection, checks a key,
// offers the account's event types, saves the choice and disconnects. The key
// lives only here, in memory. Main thread only; operations overlap freely and
// the one that finishes last decides the state.
class CalendarSettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings window")
    Q_PROPERTY(StateKind stateKind READ stateKind NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(ErrorKind errorKind READ errorKindOrGeneric NOTIFY stateChanged)
    // The options of the event-type choice: [{eventTypeID, name}], in the answer's order.
    Q_PROPERTY(QVariantList options READ optionsForView NOTIFY stateChanged)
    Q_PROPERTY(QString connectedSublabel READ connectedSublabelText NOTIFY stateChanged)
    Q_PROPERTY(QString apiKey READ apiKey WRITE setApiKey NOTIFY apiKeyChanged)
    Q_PROPERTY(bool canValidate READ canValidate NOTIFY apiKeyChanged)
    // The selected event type's ID, or null.
    Q_PROPERTY(QVariant selectedEventTypeID READ selectedForView NOTIFY selectedEventTypeIDChanged)
public:
    enum class StateKind { Loading, NotConnected, Validating, PickingEventType, NoEventTypes, Saving, Connected, Error };
    Q_ENUM(StateKind)
    enum class ErrorKind { InvalidKey, InvalidEventType, Unavailable, Generic };
    Q_ENUM(ErrorKind)

    struct State {
        StateKind kind = StateKind::Loading;
        QList<CalcomEventTypeOption> options;  // PickingEventType
        std::optional<ErrorKind> error;        // PickingEventType (maybe), Error (always)
        CalcomConnectionStatus status;         // Connected

        static State of(StateKind kind) { return {kind, {}, {}, {}}; }
        static State picking(QList<CalcomEventTypeOption> options, std::optional<ErrorKind> error) {
            return {StateKind::PickingEventType, std::move(options), error, {}};
        }
        static State connected(CalcomConnectionStatus status) { return {StateKind::Connected, {}, {}, std::move(status)}; }
        static State failed(ErrorKind error) { return {StateKind::Error, {}, error, {}}; }
        bool operator==(const State&) const = default;
    };

    explicit CalendarSettingsViewModel(CalcomConnectionServicing& service, QObject* parent = nullptr);

    const State& state() const { return m_state; }
    StateKind stateKind() const { return m_state.kind; }
    bool hasError() const { return m_state.error.has_value(); }
    ErrorKind errorKindOrGeneric() const { return m_state.error.value_or(ErrorKind::Generic); }
    QVariantList optionsForView() const;
    QString connectedSublabelText() const { return connectedSublabel(m_state.status); }

    const QString& apiKey() const { return m_apiKey; }
    void setApiKey(const QString& key);
    bool canValidate() const { return !trimmedKey().isEmpty(); }

    const std::optional<qint64>& selectedEventTypeID() const { return m_selectedEventTypeID; }
    QVariant selectedForView() const;
    Q_INVOKABLE void selectEventType(qint64 eventTypeID);
    // The dropdown's text: the selected option's name among `options`, else "Choose an event type".
    Q_INVOKABLE QString eventTypeTitle() const;

    QCoro::Task<> load();
    QCoro::Task<> validate();
    QCoro::Task<> save();
    QCoro::Task<> disconnect();
    Q_INVOKABLE void startOver();

    // The pane's actions: each starts the operation and lets it run to its end.
    Q_INVOKABLE void startValidate();
    Q_INVOKABLE void startSave();
    Q_INVOKABLE void startDisconnect();
    // The pane's own connection check: started whenever the pane is shown,
    // dropped (its result unused) when the pane goes away.
    Q_INVOKABLE void paneShown();
    Q_INVOKABLE void paneHidden();

    // Another user signed in, or nobody is: nothing of the previous user's
    // flow survives, and no operation started for them applies its result.
    void resetForUserChange();

    static ErrorKind errorKind(const CalcomFailure& failure);
    static QString connectedSublabel(const CalcomConnectionStatus& status);
    static QString bannerText(ErrorKind kind);
    Q_INVOKABLE static QString bannerTextFor(tx::CalendarSettingsViewModel::ErrorKind kind) { return bannerText(kind); }

signals:
    void stateChanged();
    void apiKeyChanged();
    void selectedEventTypeIDChanged();

private:
    QString trimmedKey() const { return m_apiKey.trimmed(); }
    void setState(State state);
    void setSelection(std::optional<qint64> id);

    CalcomConnectionServicing& m_service;
    State m_state;
    QString m_apiKey;
    std::optional<qint64> m_selectedEventTypeID;
    QList<CalcomEventTypeOption> m_pendingOptions;
    quint64 m_userEpoch = 0;  // results of an earlier user's operations are dropped
    quint64 m_paneCheck = 0;  // the pane's current connection check
    bool m_paneShown = false;
};

}  // namespace tx
