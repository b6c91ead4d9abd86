#include "CaptureTargetViewModel.h"

#include "Design/AppMenuIcon.h"

#include <QPointer>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace tx {

namespace CaptureTargetResolution {

std::optional<AudioProcessGroup> resolve(const PersistedCaptureTarget& target, const QList<AudioProcessGroup>& groups) {
    if (target.kind == PersistedCaptureTarget::Kind::MicOnly) return std::nullopt;
    return AudioProcessGroup::find(groups, target.appBundlePath, target.bundleID, target.displayName);
}

}  // namespace CaptureTargetResolution

namespace {

// A process's /proc/<pid>/cgroup, in as few calls as it takes: the scan
// below reads it for every process, and each call into the kernel counts.
QByteArray readCgroupFile(const char* pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/cgroup", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    QByteArray text;
    char chunk[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0) {
        text.append(chunk, got);
        if (got < ssize_t(sizeof chunk)) break;  // a short read is the whole file
    }
    ::close(fd);
    return text;
}

}  // namespace

bool isApplicationRunning(const std::optional<QString>& bundleID) {
    if (!bundleID || bundleID->isEmpty()) return false;
    // systemd escapes "-" inside an application ID as "\x2d".
    QString escaped = *bundleID;
    escaped.replace(QLatin1Char('-'), QLatin1String("\\x2d"));
    const QRegularExpression unit(QStringLiteral("app-(?:[^/]*-)?%1(?:-[^/-]+\\.scope|@[^/]*\\.service|\\.service)")
                                      .arg(QRegularExpression::escape(escaped)));
    // Most processes are ruled out by a byte search, without the expression.
    const QByteArray needle = escaped.toUtf8();
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), &::closedir);
    if (!proc) return false;
    while (const dirent* entry = ::readdir(proc.get())) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;  // not a process
        const QByteArray cgroup = readCgroupFile(entry->d_name);
        if (cgroup.contains(needle) && unit.match(QString::fromUtf8(cgroup)).hasMatch()) return true;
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

void CaptureTargetViewModel::refresh() {
    apply(read(m_processList(), m_showAllSources, m_preferences.captureTarget(), m_isBundleRunning));
}

QCoro::Task<> CaptureTargetViewModel::refreshInBackground() {
    QPointer<CaptureTargetViewModel> self(this);
    // Grouping and resolving run with the listing: looking for a remembered
    // application that is not playing reads every process's cgroup.
    auto listing = invokeOn<Reading>(m_listingContext, [list = m_processList, showAll = m_showAllSources,
                                                        target = m_preferences.captureTarget(), isRunning = m_isBundleRunning] {
        return read(list(), showAll, target, isRunning);
    });
    Reading reading = co_await listing;
    // A choice made meanwhile refreshed at once: this reading is of the one before.
    if (!self || reading.showAllSources != self->m_showAllSources || reading.target != self->m_preferences.captureTarget())
        co_return;
    self->apply(std::move(reading));
}

CaptureTargetViewModel::Reading CaptureTargetViewModel::read(const QList<AudioProcess>& running, bool showAllSources,
                                                             std::optional<PersistedCaptureTarget> target,
                                                             const BundleRunning& isBundleRunning) {
    // One listing serves both: the picker filters it, the status resolves in all of it.
    Reading reading{showAllSources, std::move(target),
                    AudioProcessGroup::grouped(showAllSources ? running : ProcessAudioFinder::callApplications(running)), {}};
    const auto& chosen = reading.target;
    if (!chosen) {
        reading.status = CaptureStatus::noneChosen();
    } else if (chosen->kind == PersistedCaptureTarget::Kind::MicOnly) {
        reading.status = CaptureStatus::micOnly();
    } else if (auto group = CaptureTargetResolution::resolve(*chosen, AudioProcessGroup::grouped(running))) {
        reading.status = CaptureStatus::ready(std::move(*group));
    } else if (isBundleRunning(chosen->bundleID)) {
        reading.status = CaptureStatus::runningNoAudio(chosen->displayName);
    } else {
        reading.status = CaptureStatus::notRunning(chosen->displayName);
    }
    return reading;
}

void CaptureTargetViewModel::apply(Reading reading) {
    // A tick that finds what the last one found says nothing: each change
    // signal re-evaluates Home's bindings.
    if (reading.pickerApps != m_pickerApps) {
        m_pickerApps = std::move(reading.pickerApps);
        emit pickerAppsChanged();
    }
    if (reading.status != m_status) {
        m_status = std::move(reading.status);
        emit statusChanged();
    }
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
