#include "CallAppPicker.h"

#include "Design/AppMenuIcon.h"

#include <QUrl>

namespace tx {

CallAppPicker::CallAppPicker(QObject* parent) : QObject(parent) {
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { readNow(m_timerFilter); });
}

void CallAppPicker::setState(PreFlightState* state) {
    m_state = state;
    emit stateChanged();
}

void CallAppPicker::setSelectedGroupID(const QString& id) {
    m_selectedGroupID = id.isEmpty() ? std::nullopt : std::optional(id);
    emit selectedGroupIDChanged();
}

QString CallAppPicker::processLine(const AudioProcessGroup& group) {
    if (group.processes.size() == 1) return QStringLiteral("PID %1").arg(group.primary().pid);
    return QStringLiteral("%1 processes").arg(group.processes.size());
}

QString CallAppPicker::iconSource(const AudioProcessGroup& group) {
    return AppMenuIcon::iconSource(group.bundleIdentifier.value_or(QString()), group.name);
}

QVariantList CallAppPicker::processes() const {
    QVariantList rows;
    for (const AudioProcessGroup& group : m_groups)
        rows.append(QVariantMap{{QStringLiteral("id"), group.id()},
                                {QStringLiteral("name"), group.name},
                                {QStringLiteral("processLine"), processLine(group)},
                                {QStringLiteral("iconSource"), iconSource(group)}});
    return rows;
}

void CallAppPicker::refreshProcesses() {
    if (!m_state) return;
    m_timerFilter = !m_showAllSources;
    readNow(m_timerFilter);
    m_refreshTimer.start(m_state->seams().pickerRefreshInterval);
}

void CallAppPicker::readNow(bool applyCallAppFilter) {
    if (m_state) applyProcessList(m_state->seams().listProcessGroups(applyCallAppFilter));
}

void CallAppPicker::applyProcessList(QList<AudioProcessGroup> groups) {
    // An unchanged list keeps its rows: remade, they would drop the keyboard focus.
    if (groups != m_groups) {
        m_groups = std::move(groups);
        emit processesChanged();
    }
    if (m_selectedGroupID &&
        std::none_of(m_groups.cbegin(), m_groups.cend(), [this](const auto& g) { return g.id() == *m_selectedGroupID; }))
        setSelectedGroupID({});
    // The application chosen on Home is the likely answer once it plays.
    if (m_selectedGroupID || !m_state) return;
    const auto chosen = m_state->preferencesStore().captureTarget();
    if (!chosen || chosen->kind != PersistedCaptureTarget::Kind::App) return;
    if (const auto group = AudioProcessGroup::find(m_groups, chosen->appBundlePath, chosen->bundleID, chosen->displayName))
        setSelectedGroupID(group->id());
}

void CallAppPicker::toggleFilter() {
    m_showAllSources = !m_showAllSources;
    emit showAllSourcesChanged();
    refreshProcesses();
}

void CallAppPicker::continueWithSelection() {
    if (!m_state || !m_selectedGroupID) return;
    for (const AudioProcessGroup& group : std::as_const(m_groups)) {
        if (group.id() != *m_selectedGroupID) continue;
        m_state->selectProcess(group.primary().pid, group.name, group.bundleIdentifier, group.pids(), group.appBundlePath);
        return;
    }
}

}  // namespace tx
