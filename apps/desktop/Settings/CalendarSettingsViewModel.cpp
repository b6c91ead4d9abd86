/*
 * Drives the calendar connection as a small state machine whose whole state is one value, replaced
 * through setState. Each operation shows a busy state, awaits the service, and applies the answer
 * only if the object still exists and the user has not changed. A successful validate stores the
 * options and preselects one; save then sends the key with that selection and falls back on the
 * stored options when it fails. Disconnecting, starting over or a change of user clears key,
 * selection and options together.
 */
#include "Settings/CalendarSettingsViewModel.h"

#include "Core/SerialExecutor.h"

#include <QPointer>
#include <QStringList>

namespace tx {

CalendarSettingsViewModel::CalendarSettingsViewModel(CalcomConnectionServicing& service, QObject* parent)
    : QObject(parent), m_service(service) {}

QVariantList CalendarSettingsViewModel::optionsForView() const {
    QVariantList options;
    for (const CalcomEventTypeOption& option : m_state.options)
        options.append(QVariantMap{{QStringLiteral("eventTypeID"), option.eventTypeID}, {QStringLiteral("name"), option.name}});
    return options;
}

void CalendarSettingsViewModel::setApiKey(const QString& key) {
    if (key == m_apiKey) return;
    m_apiKey = key;
    emit apiKeyChanged();
}

QVariant CalendarSettingsViewModel::selectedForView() const {
    return m_selectedEventTypeID ? QVariant::fromValue(*m_selectedEventTypeID) : QVariant();
}

void CalendarSettingsViewModel::selectEventType(qint64 eventTypeID) { setSelection(eventTypeID); }

QString CalendarSettingsViewModel::eventTypeTitle() const {
    for (const CalcomEventTypeOption& option : m_state.options) {
        // An empty selection equals no ID, so with nothing selected the loop finds no match and
        // the prompt is returned.
        if (option.eventTypeID == m_selectedEventTypeID) return option.name;
    }
    return QStringLiteral("Choose an event type");
}

void CalendarSettingsViewModel::setState(State state) {
    // States are compared field by field, so the signal fires only for a real difference, for
    // example when the same options come back with a new error.
    if (state == m_state) return;
    m_state = std::move(state);
    emit stateChanged();
}

void CalendarSettingsViewModel::setSelection(std::optional<qint64> id) {
    if (id == m_selectedEventTypeID) return;
    m_selectedEventTypeID = id;
    emit selectedEventTypeIDChanged();
}

QCoro::Task<> CalendarSettingsViewModel::load() {
    setState(State::of(StateKind::Loading));
    const quint64 epoch = m_userEpoch;
    // Unlike the other operations, the check is also tied to the pane: hiding it or showing it
    // again changes the counter and drops this answer.
    const quint64 paneCheck = m_paneCheck;
    QPointer self(this);
    auto task = m_service.fetchCalcomConnection();
    const auto result = co_await task;
    // The guarded pointer must be tested first: the object may have been destroyed during the
    // wait, and the counters after it are members.
    if (!self || epoch != m_userEpoch || paneCheck != m_paneCheck) co_return;
    // A failed check reads as no connection; the status texts of a
    // disconnected answer are not shown.
    setState(result && result->connected ? State::connected(*result) : State::of(StateKind::NotConnected));
}

QCoro::Task<> CalendarSettingsViewModel::validate() {
    const QString key = trimmedKey();
    if (key.isEmpty()) co_return;
    setState(State::of(StateKind::Validating));
    const quint64 epoch = m_userEpoch;
    QPointer self(this);
    auto task = m_service.validateCalcomKey(key);
    const auto result = co_await task;
    if (!self || epoch != m_userEpoch) co_return;
    if (!result) {
        setState(State::failed(errorKind(result.error())));
        co_return;
    }
    // Kept outside the state because Saving replaces the state, and a failed save needs the
    // options again.
    m_pendingOptions = *result;
    if (result->isEmpty()) {
        setSelection(std::nullopt);
        setState(State::of(StateKind::NoEventTypes));
    } else {
        // The first option is preselected, so save can run without a further choice.
        setSelection(result->first().eventTypeID);
        setState(State::picking(*result, std::nullopt));
    }
}

QCoro::Task<> CalendarSettingsViewModel::save() {
    // Saving needs a selection; without one the state stays as it is.
    if (!m_selectedEventTypeID) co_return;
    setState(State::of(StateKind::Saving));
    const quint64 epoch = m_userEpoch;
    QPointer self(this);
    auto task = m_service.saveCalcomConnection(trimmedKey(), *m_selectedEventTypeID);
    const auto result = co_await task;
    if (!self || epoch != m_userEpoch) co_return;
    if (result) {
        // Once the connection is saved the key has done its work and is not kept in memory.
        setApiKey({});
        m_pendingOptions.clear();
        setState(State::connected(*result));
        co_return;
    }
    const ErrorKind kind = errorKind(result.error());
    // A failure that leaves the key usable returns to the choice: InvalidEventType with two stored
    // options shows both again with the error. A rejected key, or no stored options, ends in the
    // Error state instead.
    if (kind != ErrorKind::InvalidKey && !m_pendingOptions.isEmpty())
        setState(State::picking(m_pendingOptions, kind));
    else
        setState(State::failed(kind));
}

QCoro::Task<> CalendarSettingsViewModel::disconnect() {
    setState(State::of(StateKind::Saving));
    const quint64 epoch = m_userEpoch;
    QPointer self(this);
    auto task = m_service.disconnectCalcom();
    const auto result = co_await task;
    if (!self || epoch != m_userEpoch) co_return;
    if (!result) {
        // Every failure to disconnect reads as Generic, whatever its cause, and key, selection and
        // options are left untouched.
        setState(State::failed(ErrorKind::Generic));
        co_return;
    }
    setApiKey({});
    setSelection(std::nullopt);
    m_pendingOptions.clear();
    setState(State::of(StateKind::NotConnected));
}

void CalendarSettingsViewModel::startOver() {
    setApiKey({});
    setSelection(std::nullopt);
    m_pendingOptions.clear();
    setState(State::of(StateKind::NotConnected));
}

void CalendarSettingsViewModel::startValidate() { startDetached(validate()); }
void CalendarSettingsViewModel::startSave() { startDetached(save()); }
void CalendarSettingsViewModel::startDisconnect() { startDetached(disconnect()); }

void CalendarSettingsViewModel::paneShown() {
    m_paneShown = true;
    // Raised before load() reads it, so the new check carries the new number: going from 3 to 4
    // drops a check still waiting with 3.
    ++m_paneCheck;
    startDetached(load());
}

void CalendarSettingsViewModel::paneHidden() {
    m_paneShown = false;
    ++m_paneCheck;
}

void CalendarSettingsViewModel::resetForUserChange() {
    // The epoch moves first, so that operations still waiting for the previous user find a
    // different number and apply nothing.
    ++m_userEpoch;
    startOver();
    // Replaces the NotConnected that startOver() leaves, as nothing is known yet about the new
    // user. A visible pane checks at once; a hidden one stays at Loading until it is shown.
    setState(State::of(StateKind::Loading));
    if (m_paneShown) paneShown();
}

CalendarSettingsViewModel::ErrorKind CalendarSettingsViewModel::errorKind(const CalcomFailure& failure) {
    const auto* error = std::get_if<CalcomConnectionError>(&failure);
    // A failure of another kind than a connection error carries no reason the pane can name, so it
    // becomes Generic.
    if (!error) return ErrorKind::Generic;
    switch (error->kind) {
        case CalcomConnectionError::Kind::InvalidKey: return ErrorKind::InvalidKey;
        case CalcomConnectionError::Kind::InvalidEventType: return ErrorKind::InvalidEventType;
        case CalcomConnectionError::Kind::Unavailable: return ErrorKind::Unavailable;
        default: return ErrorKind::Generic;
    }
}

QString CalendarSettingsViewModel::connectedSublabel(const CalcomConnectionStatus& status) {
    QStringList parts;
    // Missing and empty parts are both left out: "sales" with "Intro call" gives "@sales · Intro
    // call", and the username alone gives "@sales".
    if (status.calcomUsername && !status.calcomUsername->isEmpty()) parts.append(u'@' + *status.calcomUsername);
    if (status.eventTypeName && !status.eventTypeName->isEmpty()) parts.append(*status.eventTypeName);
    return parts.isEmpty() ? QStringLiteral("Your account") : parts.join(QStringLiteral(" \u00B7 "));
}

QString CalendarSettingsViewModel::bannerText(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::InvalidKey: return QStringLiteral("That key was rejected. Check you pasted the full cal_live_ key.");
        case ErrorKind::InvalidEventType:
            return QStringLiteral("That event type isn't on this account. Pick another and try again.");
        case ErrorKind::Unavailable: return QStringLiteral("Cal.com isn't reachable right now. Please try again in a moment.");
        case ErrorKind::Generic: break;
    }
    return QStringLiteral("Something went wrong. Please try again.");
}

}  // namespace tx
