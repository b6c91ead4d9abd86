#include "Audio/Pulse/ProcessAudioFinder.h"

#include "Audio/Pulse/PaConnection.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <stdexcept>

#include <unistd.h>

namespace tx {

namespace {

QMutex rootsMutex;
QStringList& addedRoots() {
    static QStringList roots;
    return roots;
}

std::optional<QString> readProcText(qint32 pid, const char* entry) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(entry)));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

// /proc/<pid>/comm: the kernel's short process name.
std::optional<QString> processName(qint32 pid) {
    auto name = readProcText(pid, "comm");
    if (!name) return std::nullopt;
    const QString trimmed = name->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// The application ID of the process's systemd scope or service, named
// app[-<launcher>]-<ID>-<random>.scope or app[-<launcher>]-<ID>[@<random>].service.
std::optional<QString> systemdScopeAppID(qint32 pid) {
    const auto cgroups = readProcText(pid, "cgroup");
    if (!cgroups) return std::nullopt;
    QString path;
    for (const QString& line : cgroups->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("0::"))) {
            path = line.mid(3);
            break;
        }
        path = line.section(QLatin1Char(':'), 2);
    }
    QString unit = path.section(QLatin1Char('/'), -1);
    if (!unit.startsWith(QLatin1String("app-"))) return std::nullopt;
    const bool isScope = unit.endsWith(QLatin1String(".scope"));
    if (!isScope && !unit.endsWith(QLatin1String(".service"))) return std::nullopt;
    unit.chop(isScope ? 6 : 8);
    if (!isScope) unit = unit.section(QLatin1Char('@'), 0, 0);
    QStringList parts = unit.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    parts.removeFirst();                                  // "app"
    if (isScope && !parts.isEmpty()) parts.removeLast();  // the random suffix
    if (parts.isEmpty()) return std::nullopt;
    QString id = parts.last();
    id.replace(QLatin1String("\\x2d"), QLatin1String("-"));
    return id;
}

// The desktop entries installed for this user, read once per listing.
class DesktopEntries {
public:
    std::optional<RunningApplication> forDirectory(const QString& appDirectory) {
        load();
        const QString prefix = appDirectory + QLatin1Char('/');
        for (const Entry& entry : m_entries)
            for (const QString& program : entry.programPaths)
                if (program.startsWith(prefix)) return RunningApplication{entry.name, entry.id};
        return std::nullopt;
    }

private:
    struct Entry {
        QString id;
        QString name;
        QStringList programPaths;  // as written and with links resolved
    };

    void load() {
        if (m_loaded) return;
        m_loaded = true;
        QStringList directories = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
        const QString snaps = QStringLiteral("/var/lib/snapd/desktop/applications");
        if (!directories.contains(snaps)) directories.append(snaps);
        QSet<QString> seen;
        for (const QString& directory : directories) {
            QStringList files;
            QDirIterator it(directory, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) files.append(it.next());
            files.sort();
            for (const QString& file : files) {
                QString id = QDir(directory).relativeFilePath(file);
                id.chop(8);  // ".desktop"
                id.replace(QLatin1Char('/'), QLatin1Char('-'));
                if (seen.contains(id)) continue;  // an earlier directory overrides
                seen.insert(id);
                if (auto entry = parse(file, id)) m_entries.append(*entry);
            }
        }
    }

    static QStringList splitCommand(const QString& command) {
        QStringList tokens;
        QString current;
        bool quoted = false;
        bool hasToken = false;
        for (int i = 0; i < command.size(); ++i) {
            const QChar c = command.at(i);
            if (c == QLatin1Char('"')) {
                quoted = !quoted;
                hasToken = true;
            } else if (quoted && c == QLatin1Char('\\') && i + 1 < command.size()) {
                current.append(command.at(++i));
            } else if (!quoted && c.isSpace()) {
                if (hasToken) tokens.append(current);
                current.clear();
                hasToken = false;
            } else {
                current.append(c);
                hasToken = true;
            }
        }
        if (hasToken) tokens.append(current);
        return tokens;
    }

    static std::optional<Entry> parse(const QString& file, const QString& id) {
        QFile input(file);
        if (!input.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
        const QString locale = QLocale().name();  // "de_DE"
        const QString language = locale.section(QLatin1Char('_'), 0, 0);
        QHash<QString, QString> values;
        bool inMainGroup = false;
        while (!input.atEnd()) {
            const QString line = QString::fromUtf8(input.readLine()).trimmed();
            if (line.startsWith(QLatin1Char('['))) {
                inMainGroup = line == QLatin1String("[Desktop Entry]");
                continue;
            }
            if (!inMainGroup || line.startsWith(QLatin1Char('#'))) continue;
            const int equals = line.indexOf(QLatin1Char('='));
            if (equals <= 0) continue;
            values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
        }
        if (values.value(QStringLiteral("Hidden")) == QLatin1String("true")) return std::nullopt;
        QStringList command = splitCommand(values.value(QStringLiteral("Exec")));
        while (!command.isEmpty() && (command.first() == QLatin1String("env") || command.first().contains(QLatin1Char('='))))
            command.removeFirst();
        if (command.isEmpty()) return std::nullopt;
        QString program = command.first();
        if (!QDir::isAbsolutePath(program)) program = QStandardPaths::findExecutable(program);
        if (program.isEmpty()) return std::nullopt;
        Entry entry{id, {}, {QDir::cleanPath(program)}};
        const QString resolved = QFileInfo(program).canonicalFilePath();
        if (!resolved.isEmpty() && resolved != entry.programPaths.first()) entry.programPaths.append(resolved);
        for (const QString& key :
             {QStringLiteral("Name[%1]").arg(locale), QStringLiteral("Name[%1]").arg(language), QStringLiteral("Name")}) {
            if (!values.value(key).isEmpty()) {
                entry.name = values.value(key);
                break;
            }
        }
        return entry;
    }

    bool m_loaded = false;
    QList<Entry> m_entries;
};

// Desktop entry of the process's application directory, else the systemd
// scope's application ID with the client's own name.
std::optional<RunningApplication> runningApplication(qint32 pid, const std::optional<QString>& executable,
                                                     const QString& clientName, DesktopEntries& entries) {
    if (const auto directory = AudioProcessGroup::appBundlePathFromExecutable(executable))
        if (auto app = entries.forDirectory(*directory)) return app;
    const auto scopeID = systemdScopeAppID(pid);
    if (clientName.isEmpty() && !scopeID) return std::nullopt;
    return RunningApplication{clientName, scopeID};
}

}  // namespace

AudioProcessGroup::AudioProcessGroup(QString name, std::optional<QString> bundleIdentifier, std::optional<QString> appBundlePath,
                                     QList<AudioProcess> processes)
    : name(std::move(name)),
      bundleIdentifier(std::move(bundleIdentifier)),
      appBundlePath(std::move(appBundlePath)),
      processes(std::move(processes)) {
    if (this->processes.isEmpty()) throw std::invalid_argument("AudioProcessGroup needs at least one process");
}

AudioProcessGroup AudioProcessGroup::solo(const AudioProcess& process) {
    return AudioProcessGroup(process.name, process.bundleIdentifier, appBundlePathFromExecutable(process.executablePath),
                             {process});
}

QString AudioProcessGroup::id() const { return appBundlePath ? *appBundlePath : QStringLiteral("pid-%1").arg(primary().pid); }

QList<qint32> AudioProcessGroup::pids() const {
    QList<qint32> result;
    for (const AudioProcess& process : processes) result.append(process.pid);
    return result;
}

std::optional<QString> AudioProcessGroup::appBundlePathFromExecutable(const std::optional<QString>& executablePath) {
    if (!executablePath) return std::nullopt;
    QStringList roots = ProcessAudioFinder::applicationRoots();
    std::stable_sort(roots.begin(), roots.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& root : roots) {
        if (!executablePath->startsWith(root + QLatin1Char('/'))) continue;
        const QString rest = executablePath->mid(root.size() + 1);
        const int slash = rest.indexOf(QLatin1Char('/'));
        // A file directly in the root, or in a bin directory, belongs to no application.
        if (slash <= 0 || rest.left(slash) == QLatin1String("bin")) return std::nullopt;
        return root + QLatin1Char('/') + rest.left(slash);
    }
    return std::nullopt;
}

QList<AudioProcessGroup> AudioProcessGroup::grouped(const QList<AudioProcess>& processes) {
    QStringList keys;
    QHash<QString, QList<AudioProcess>> members;
    QHash<QString, QString> bundlePaths;
    for (const AudioProcess& process : processes) {
        const auto bundle = appBundlePathFromExecutable(process.executablePath);
        const QString key = bundle ? *bundle : QStringLiteral("pid-%1").arg(process.pid);
        if (!members.contains(key)) keys.append(key);
        members[key].append(process);
        if (bundle) bundlePaths.insert(key, *bundle);
    }
    DesktopEntries entries;
    QList<AudioProcessGroup> groups;
    for (const QString& key : keys) {
        const QList<AudioProcess>& list = members.value(key);
        const std::optional<QString> bundle =
            bundlePaths.contains(key) ? std::optional<QString>(bundlePaths.value(key)) : std::nullopt;
        std::optional<QString> identifier;
        for (const AudioProcess& process : list) {
            if (process.bundleIdentifier) {
                identifier = process.bundleIdentifier;
                break;
            }
        }
        if (!identifier && bundle)
            if (auto app = entries.forDirectory(*bundle)) identifier = app->bundleIdentifier;
        const QString name = bundle ? bundle->section(QLatin1Char('/'), -1) : list.first().name;
        groups.append(AudioProcessGroup(name, identifier, bundle, list));
    }
    return groups;
}

QStringList ProcessAudioFinder::applicationRoots() {
    QStringList roots{QStringLiteral("/opt"),           QStringLiteral("/usr/lib"),
                      QStringLiteral("/usr/lib64"),     QStringLiteral("/usr/share"),
                      QStringLiteral("/usr/local/lib"), QDir::homePath() + QStringLiteral("/.local/share"),
                      QStringLiteral("/snap")};
    QMutexLocker lock(&rootsMutex);
    roots.append(addedRoots());
    return roots;
}

void ProcessAudioFinder::addApplicationRoot(const QString& root) {
    QMutexLocker lock(&rootsMutex);
    const QString clean = QDir::cleanPath(root);
    if (!addedRoots().contains(clean)) addedRoots().append(clean);
}

std::optional<QString> ProcessAudioFinder::executablePath(qint32 pid) {
    if (pid <= 0) return std::nullopt;
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (target.isEmpty()) return std::nullopt;
    // A program replaced on disk while it runs (an update) still runs from its path.
    const QLatin1String deleted(" (deleted)");
    if (target.endsWith(deleted)) target.chop(deleted.size());
    return target;
}

QString ProcessAudioFinder::selfBundlePath() {
    const auto self = executablePath(static_cast<qint32>(::getpid()));
    if (!self) return {};
    if (auto bundle = AudioProcessGroup::appBundlePathFromExecutable(self)) return *bundle;
    return QFileInfo(*self).absolutePath();
}

QString ProcessAudioFinder::bestEffortName(qint32 pid, const std::optional<RunningApplication>& app) {
    if (app && !app->localizedName.isEmpty()) return app->localizedName;
    if (auto name = processName(pid)) return *name;
    return QStringLiteral("PID %1").arg(pid);
}

bool ProcessAudioFinder::isSelectableCallApp(const QString& name, const std::optional<QString>& executablePath,
                                             const QString& selfBundlePath) {
    if (!executablePath) return false;
    if (!selfBundlePath.isEmpty() && executablePath->startsWith(selfBundlePath + QLatin1Char('/'))) return false;
    if (name.startsWith(QLatin1String("PID "))) return false;
    return AudioProcessGroup::appBundlePathFromExecutable(executablePath).has_value();
}

QList<AudioProcess> ProcessAudioFinder::runningAudioProcesses(bool applyCallAppFilter) {
    const auto clients = PaConnection::shared().clients();
    if (!clients) return {};
    const QString self = selfBundlePath();
    DesktopEntries entries;
    QSet<qint32> seen;
    QList<AudioProcess> result;
    for (const PaClientInfo& client : *clients) {
        if (!client.pid || *client.pid <= 0 || seen.contains(*client.pid)) continue;
        const qint32 pid = *client.pid;
        seen.insert(pid);
        const auto executable = executablePath(pid);
        const auto app = runningApplication(pid, executable, client.applicationName, entries);
        AudioProcess process{pid, bestEffortName(pid, app), app ? app->bundleIdentifier : std::nullopt, executable};
        if (applyCallAppFilter && !isSelectableCallApp(process.name, process.executablePath, self)) continue;
        result.append(process);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(result.begin(), result.end(),
                     [&collator](const AudioProcess& a, const AudioProcess& b) { return collator.compare(a.name, b.name) < 0; });
    return result;
}

QList<AudioProcessGroup> ProcessAudioFinder::runningAudioProcessGroups(bool applyCallAppFilter) {
    return AudioProcessGroup::grouped(runningAudioProcesses(applyCallAppFilter));
}

std::optional<quint32> ProcessAudioFinder::audioObjectID(qint32 pid) {
    const auto clients = PaConnection::shared().clients();
    if (!clients) return std::nullopt;
    for (const PaClientInfo& client : *clients)
        if (client.pid == pid) return client.index;
    return std::nullopt;
}

}  // namespace tx
