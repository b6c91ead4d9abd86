#include "CaptureTargetViewModel.h"

#include "Design/AppMenuIcon.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>

namespace tx {

namespace CaptureTargetResolution {

std::optional<AudioProcessGroup> resolve(const PersistedCaptureTarget& target, const QList<AudioProcessGroup>& groups) {
    if (target.kind == PersistedCaptureTarget::Kind::MicOnly) return std::nullopt;
    return AudioProcessGroup::find(groups, target.appBundlePath, target.bundleID, target.displayName);
}

}  // namespace CaptureTargetResolution

bool isApplicationRunning(const std::optional<QString>& bundleID) {
    if (!bundleID || bundleID->isEmpty()) return false;
    // systemd escapes "-" inside an application ID as "\x2d".
    QString escaped = *bundleID;
    escaped.replace(QLatin1Char('-'), QLatin1String("\\x2d"));
    const QRegularExpression unit(QStringLiteral("app-(?:[^/]*-)?%1(?:-[^/-]+\\.scope|@[^/]*\\.service|\\.service)")
                                      .arg(QRegularExpression::escape(escaped)));
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool numeric = false;
        pid.toInt(&numeric);
        if (!numeric) continue;
        QFile cgroup(QStringLiteral("/proc/%1/cgroup").arg(pid));
        if (cgroup.open(QIODevice::ReadOnly) && unit.match(QString::fromUtf8(cgroup.readAll())).hasMatch()) return true;
    }
    return false;
}

CaptureTargetViewModel::CaptureTargetViewModel(PreferencesStoring& preferences, ProcessList processList,
                                               BundleRunning isBundleRunning, std::chrono::milliseconds pollCadence,
                                               SleepFunction sleep, QObject* parent)
    : QObject(parent),
      m_preferences(preferences),
      m_processList(processList ? std::move(processList) : [] { return ProcessAudioFinder::runningAudioProcesses(false); }),
      m_isBundleRunning(isBundleRunning ? std::move(isBundleRunning) : &isApplicationRunning),
      m_pollCadence(pollCadence),
      m_sleep(std::move(sleep)),
      m_listingContext(new QObject) {
    m_listingContext->moveToThread(m_listingThread->thread());
}

CaptureTargetViewModel::~CaptureTargetViewModel() {
    // Goes on its own thread, after a listing in hand; the thread then ends.
    QObject* context = m_listingContext;
    QMetaObject::invokeMethod(context, [context] { delete context; });
}

void CaptureTargetViewModel::setShowAllSources(bool show) {
    const bool changed = m_showAllSources != show;
    m_showAllSources = show;
    if (changed) emit showAllSourcesChanged();
    refresh();
}

void CaptureTargetViewModel::select(const AudioProcessGroup& group) {
    m_preferences.setCaptureTarget(PersistedCaptureTarget::app(group.bundleIdentifier, group.name, group.appBundlePath));
    refresh();
}

void CaptureTargetViewModel::selectPickerApp(int index) {
    if (index < 0 || index >= m_pickerApps.size()) return;
    select(m_pickerApps.at(index));
}

void CaptureTargetViewModel::selectMicOnly() {
    m_preferences.setCaptureTarget(PersistedCaptureTarget::micOnly());
    refresh();
}

void CaptureTargetViewModel::refresh() { apply(m_processList()); }

QCoro::Task<> CaptureTargetViewModel::refreshInBackground() {
    QPointer<CaptureTargetViewModel> self(this);
    auto listing = invokeOn<QList<AudioProcess>>(m_listingContext, m_processList);
    const QList<AudioProcess> running = co_await listing;
    if (self) self->apply(running);
}

void CaptureTargetViewModel::apply(const QList<AudioProcess>& running) {
    // One listing serves both: the picker filters it, the status resolves in all of it.
    m_pickerApps = AudioProcessGroup::grouped(m_showAllSources ? running : ProcessAudioFinder::callApplications(running));
    emit pickerAppsChanged();
    recomputeStatus(running);
}

void CaptureTargetViewModel::recomputeStatus(const QList<AudioProcess>& running) {
    const auto target = m_preferences.captureTarget();
    if (!target) {
        m_status = CaptureStatus::noneChosen();
    } else if (target->kind == PersistedCaptureTarget::Kind::MicOnly) {
        m_status = CaptureStatus::micOnly();
    } else if (auto group = CaptureTargetResolution::resolve(*target, AudioProcessGroup::grouped(running))) {
        m_status = CaptureStatus::ready(std::move(*group));
    } else if (m_isBundleRunning(target->bundleID)) {
        m_status = CaptureStatus::runningNoAudio(target->displayName);
    } else {
        m_status = CaptureStatus::notRunning(target->displayName);
    }
    emit statusChanged();
}

QCoro::Task<> CaptureTargetViewModel::pollLoop(CancelToken cancel) {
    QPointer<CaptureTargetViewModel> self(this);
    while (self && !cancel.isCancelled()) {
        auto ticking = self->refreshInBackground();
        co_await ticking;
        if (!self || cancel.isCancelled()) co_return;
        auto sleeping = self->m_sleep(self->m_pollCadence, cancel);
        co_await sleeping;
    }
}

QVariantList CaptureTargetViewModel::pickerAppsValue() const {
    QVariantList list;
    for (const AudioProcessGroup& group : m_pickerApps)
        list.append(QVariantMap{
            {QStringLiteral("id"), group.id()},
            {QStringLiteral("name"), group.name},
            {QStringLiteral("bundleIdentifier"), group.bundleIdentifier.value_or(QString())},
            {QStringLiteral("appBundlePath"), group.appBundlePath.value_or(QString())},
            {QStringLiteral("iconSource"), AppMenuIcon::iconSource(group.bundleIdentifier.value_or(QString()), group.name)}});
    return list;
}

}  // namespace tx
