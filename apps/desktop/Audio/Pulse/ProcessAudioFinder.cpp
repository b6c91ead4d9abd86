/*
 * Turns the sound server's client list into named applications. For each client PID, processRecord
 * gathers facts from /proc, DesktopEntries::match looks for the installed desktop entry behind
 * them, and describe picks a name and identifier. The results are filtered on request, sorted by
 * name and, for pickers of whole applications, grouped by directory, desktop entry or PID. Threads
 * share two pieces of state, each under its own mutex: the added application roots and the cache
 * of parsed desktop entries.
 */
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

#include <sys/stat.h>
#include <unistd.h>

namespace tx {

namespace {

// Guards the list behind addedRoots, which returns a plain reference: callers hold this mutex for
// as long as they use it.
QMutex rootsMutex;
QStringList& addedRoots() {
    static QStringList roots;
    return roots;
}

// None when the file cannot be opened, for instance because the process has exited since the
// server listed it.
std::optional<QString> readProcText(qint32 pid, const char* entry) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(entry)));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

// /proc/<pid>/comm: the kernel's short process name.
std::optional<QString> processName(qint32 pid) {
    auto name = readProcText(pid, "comm");
    if (!name) return std::nullopt;
    // The kernel ends the name with a newline, which would spoil later comparisons.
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
    // The unified hierarchy's line starts with "0::" and wins at once. Without one, each line
    // overwrites the path, so the last hierarchy listed is used; its path is everything after the
    // second colon.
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
    // Dashes separate the parts of a unit name, so systemd writes a dash inside an ID as \x2d. It
    // is turned back only after the split; earlier, my\x2dapp would have been torn into two parts.
    id.replace(QLatin1String("\\x2d"), QLatin1String("-"));
    return id;
}

// /proc/<pid>/root/.flatpak-info: the sandbox's application ID.
std::optional<QString> flatpakAppID(qint32 pid) {
    // Going through the process's own root shows the file as the sandbox sees it; outside a
    // Flatpak there is normally none, and the result is empty.
    QFile file(QStringLiteral("/proc/%1/root/.flatpak-info").arg(pid));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    bool inApplication = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Each group header switches the flag, so a name= line counts only inside [Application].
        if (line.startsWith(QLatin1Char('[')))
            inApplication = line == QLatin1String("[Application]");
        else if (inApplication && line.startsWith(QLatin1String("name=")))
            return line.mid(5);
    }
    return std::nullopt;
}

// Splits an Exec line at white space outside double quotes. A backslash escapes the next character
// only inside quotes, and an unclosed quote runs to the end. For example "/opt/My App/run" --new
// gives two tokens, /opt/My App/run and --new.
QStringList splitCommand(const QString& command) {
    QStringList tokens;
    QString current;
    bool quoted = false;
    // Kept apart from whether current is empty, so that a pair of quotes with nothing between them
    // still yields an empty token.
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

// Reads the main group into a table first and judges it afterwards, so the order of keys in the
// file does not matter; a repeated key keeps its last value. None for a file that cannot be read,
// is hidden, is not an application or has no name.
std::optional<DesktopEntry> parseEntry(const QString& file, const QString& id) {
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
    if (values.value(QStringLiteral("Type"), QStringLiteral("Application")) != QLatin1String("Application")) return std::nullopt;
    // The values follow the field order of DesktopEntry. The two empty ones, name and
    // programPaths, are filled in below.
    DesktopEntry entry{id, {}, values.value(QStringLiteral("Icon")), {}, values.value(QStringLiteral("StartupWMClass")),
                       values.value(QStringLiteral("X-Flatpak"))};
    // From most to least specific: with de_DE the keys are Name[de_DE], Name[de] and Name. An
    // empty value counts as missing and falls through to the next.
    for (const QString& key :
         {QStringLiteral("Name[%1]").arg(locale), QStringLiteral("Name[%1]").arg(language), QStringLiteral("Name")}) {
        if (!values.value(key).isEmpty()) {
            entry.name = values.value(key);
            break;
        }
    }
    if (entry.name.isEmpty()) return std::nullopt;
    // A Flatpak entry runs the flatpak launcher, whose program names nothing.
    QStringList command = splitCommand(values.value(QStringLiteral("Exec")));
    // Skips an env prefix and its assignments to reach the real program: env LANG=C /opt/app/run
    // %U leaves /opt/app/run first.
    while (!command.isEmpty() && (command.first() == QLatin1String("env") || command.first().contains(QLatin1Char('='))))
        command.removeFirst();
    if (entry.flatpakID.isEmpty() && !command.isEmpty()) {
        QString program = command.first();
        // A bare program name is looked up in PATH. If it is not found, the entry stays without
        // program paths and can still match by ID or window class.
        if (!QDir::isAbsolutePath(program)) program = QStandardPaths::findExecutable(program);
        if (!program.isEmpty()) {
            entry.programPaths.append(QDir::cleanPath(program));
            // /proc/<pid>/exe names the file behind the links, so a launcher such as /usr/bin/app
            // that links to /opt/app/app is matched only through its resolved path.
            const QString resolved = QFileInfo(program).canonicalFilePath();
            if (!resolved.isEmpty() && resolved != entry.programPaths.first()) entry.programPaths.append(resolved);
        }
    }
    return entry;
}

// The modification times of the applications folders and their subfolders,
// in nanoseconds: adding, removing or replacing an entry changes its folder's.
QList<std::pair<QString, qint64>> folderStamps(const QStringList& directories) {
    const auto stamp = [](const QString& path) -> qint64 {
        struct stat info {};
        // A missing folder gets -1 rather than being left out, so its later creation changes the
        // list and triggers a new parse.
        if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
        return qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    };
    QList<std::pair<QString, qint64>> stamps;
    for (const QString& directory : directories) {
        stamps.append({directory, stamp(directory)});
        QDirIterator it(directory, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString sub = it.next();
            stamps.append({sub, stamp(sub)});
        }
    }
    return stamps;
}

// The stamps belong to the folder state from which the entries were parsed; both are read and
// replaced together under the mutex.
struct EntryCache {
    QMutex mutex;
    QList<std::pair<QString, qint64>> stamps;
    QList<DesktopEntry> entries;
};

EntryCache& entryCache() {
    static EntryCache cache;
    return cache;
}

// What the system tells of a client's process, read from /proc.
ProcessRecord processRecord(qint32 pid, const QString& clientName) {
    // Each fact is read on its own and may be missing, as the process can exit in between or deny
    // access; an unreadable process name becomes empty.
    ProcessRecord record{pid, clientName, processName(pid).value_or(QString()), ProcessAudioFinder::executablePath(pid),
                         flatpakAppID(pid), std::nullopt};
    // The Flatpak ID takes precedence, so the systemd unit is consulted only without one.
    if (!record.flatpakID) record.systemdAppID = systemdScopeAppID(pid);
    return record;
}

}  // namespace

AudioProcessGroup::AudioProcessGroup(QString name, std::optional<QString> bundleIdentifier, std::optional<QString> appBundlePath,
                                     QList<AudioProcess> processes)
    : name(std::move(name)),
      bundleIdentifier(std::move(bundleIdentifier)),
      appBundlePath(std::move(appBundlePath)),
      processes(std::move(processes)) {
    // The parameter of the same name has been moved from by now, so the check must look at the
    // member. It upholds the rule that primary() relies on when it takes the first process.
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
    // Longer roots come first so that a nested root wins. With /opt and an added /opt/apps,
    // /opt/apps/foo/run belongs to /opt/apps/foo, not to /opt/apps.
    std::stable_sort(roots.begin(), roots.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& root : roots) {
        // The added slash keeps /usr/lib from claiming paths below /usr/lib64.
        if (!executablePath->startsWith(root + QLatin1Char('/'))) continue;
        // For /usr/lib/foo/helpers/run the rest is foo/helpers/run, which gives /usr/lib/foo
        // however deep the executable lies.
        const QString rest = executablePath->mid(root.size() + 1);
        const int slash = rest.indexOf(QLatin1Char('/'));
        // A file directly in the root, or in a bin directory, belongs to no application.
        if (slash <= 0 || rest.left(slash) == QLatin1String("bin")) return std::nullopt;
        return root + QLatin1Char('/') + rest.left(slash);
    }
    return std::nullopt;
}

QList<AudioProcessGroup> AudioProcessGroup::grouped(const QList<AudioProcess>& processes) {
    // A QHash has no useful order, so the keys are also listed as they first appear. A list sorted
    // by name therefore yields groups in the order of their first members.
    QStringList keys;
    QHash<QString, QList<AudioProcess>> members;
    QHash<QString, QString> bundlePaths;
    for (const AudioProcess& process : processes) {
        const auto bundle = appBundlePathFromExecutable(process.executablePath);
        // The prefixes keep the kinds of key apart. A process with only a Flatpak or systemd ID,
        // but no desktop entry and no application directory, stays alone under its PID.
        const QString key = bundle                                                   ? *bundle
                            : process.hasDesktopEntry && process.bundleIdentifier ? QStringLiteral("entry:") + *process.bundleIdentifier
                                                                                   : QStringLiteral("pid-%1").arg(process.pid);
        if (!members.contains(key)) keys.append(key);
        members[key].append(process);
        if (bundle) bundlePaths.insert(key, *bundle);
    }
    QList<AudioProcessGroup> groups;
    for (const QString& key : keys) {
        const QList<AudioProcess>& list = members.value(key);
        const std::optional<QString> bundle =
            bundlePaths.contains(key) ? std::optional<QString>(bundlePaths.value(key)) : std::nullopt;
        std::optional<QString> identifier;
        // Fallback for a group without a desktop entry: the first identifier that one of its
        // processes has.
        for (const AudioProcess& process : list) {
            if (process.bundleIdentifier) {
                identifier = process.bundleIdentifier;
                break;
            }
        }
        // The first process with a desktop entry supplies both name and identifier, even if a
        // helper with another identifier comes before it. Otherwise a group in /opt/foo is called
        // foo.
        const auto named = std::find_if(list.begin(), list.end(), [](const AudioProcess& p) { return p.hasDesktopEntry; });
        const QString name = named != list.end() ? named->name : bundle ? bundle->section(QLatin1Char('/'), -1) : list.first().name;
        groups.append(AudioProcessGroup(name, named != list.end() ? named->bundleIdentifier : identifier, bundle, list));
    }
    return groups;
}

// Each criterion is tried over all groups before the next, weaker one, so a group with the right
// directory beats an earlier one that merely shares the name. A given directory or identifier
// without a match does not end the search.
std::optional<AudioProcessGroup> AudioProcessGroup::find(const QList<AudioProcessGroup>& groups,
                                                         const std::optional<QString>& appBundlePath,
                                                         const std::optional<QString>& bundleIdentifier, const QString& name) {
    const auto first = [&](auto matches) -> std::optional<AudioProcessGroup> {
        const auto found = std::find_if(groups.begin(), groups.end(), matches);
        return found != groups.end() ? std::optional(*found) : std::nullopt;
    };
    if (appBundlePath)
        if (auto g = first([&](const AudioProcessGroup& x) { return x.appBundlePath == appBundlePath; })) return g;
    if (bundleIdentifier)
        if (auto g = first([&](const AudioProcessGroup& x) { return x.bundleIdentifier == bundleIdentifier; })) return g;
    if (auto g = first([&](const AudioProcessGroup& x) { return x.name == name; })) return g;
    return first([&](const AudioProcessGroup& x) {
        return std::any_of(x.processes.begin(), x.processes.end(), [&](const AudioProcess& p) { return p.name == name; });
    });
}

QStringList DesktopEntries::directories() {
    QStringList directories = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    // These folders may be absent from the standard locations when the session's environment does
    // not list them; those already there are not added twice.
    for (const QString& extra : {QDir::homePath() + QStringLiteral("/.local/share/flatpak/exports/share/applications"),
                                 QStringLiteral("/var/lib/flatpak/exports/share/applications"),
                                 QStringLiteral("/var/lib/snapd/desktop/applications")})
        if (!directories.contains(extra)) directories.append(extra);
    return directories;
}

QList<DesktopEntry> DesktopEntries::parse(const QStringList& directories) {
    QList<DesktopEntry> entries;
    QSet<QString> seen;
    for (const QString& directory : directories) {
        QStringList files;
        QDirIterator it(directory, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) files.append(it.next());
        // Directory iteration has no fixed order. Sorting makes the result repeatable, which
        // matters because match takes the first entry that fits.
        files.sort();
        for (const QString& file : files) {
            // The ID comes from the path below the directory: kde/viewer.desktop becomes
            // kde-viewer.
            QString id = QDir(directory).relativeFilePath(file);
            id.chop(8);  // ".desktop"
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id)) continue;  // an earlier directory overrides
            // Marked before parsing, so a hidden or unusable file in an earlier directory still
            // suppresses the same ID in later ones.
            seen.insert(id);
            if (auto entry = parseEntry(file, id)) entries.append(*entry);
        }
    }
    return entries;
}

QList<DesktopEntry> DesktopEntries::installed() {
    const QStringList folders = directories();
    // Taken before parsing: a change made during the parse is missing from these stamps, so the
    // next call sees a difference and parses again.
    auto stamps = folderStamps(folders);
    EntryCache& cache = entryCache();
    QMutexLocker lock(&cache.mutex);
    // The first call always parses, since the cached stamps start empty while the folder list has
    // at least the fixed extra directories. Parsing under the lock makes other threads wait for
    // the result instead of repeating the work.
    if (stamps != cache.stamps) {
        cache.entries = parse(folders);
        cache.stamps = std::move(stamps);
    }
    return cache.entries;
}

// Goes from the strongest evidence to the weakest and stops at the first hit; within one step the
// earlier entry wins, which favours earlier directories.
std::optional<DesktopEntry> DesktopEntries::match(const ProcessRecord& process, const QList<DesktopEntry>& entries) {
    const auto first = [&](auto matches) -> std::optional<DesktopEntry> {
        const auto found = std::find_if(entries.begin(), entries.end(), matches);
        return found != entries.end() ? std::optional(*found) : std::nullopt;
    };
    for (const auto& appID : {process.flatpakID, process.systemdAppID}) {
        if (!appID || appID->isEmpty()) continue;
        // An exported entry may be named differently from the application, so its X-Flatpak value
        // is compared as well as its file ID.
        if (auto entry = first([&](const DesktopEntry& e) { return e.id == *appID || e.flatpakID == *appID; })) return entry;
    }
    const QString executable = process.executablePath.value_or(QString());
    if (!executable.isEmpty())
        if (auto entry = first([&](const DesktopEntry& e) { return e.programPaths.contains(executable); })) return entry;
    // The kernel cuts process names to 15 characters, so the executable's file name is compared
    // too. Entries without a class are skipped below; otherwise an empty class would match a
    // client with an empty name.
    const QStringList windowClasses{process.processName, process.clientName, executable.section(QLatin1Char('/'), -1)};
    if (auto entry = first([&](const DesktopEntry& e) {
            return !e.startupWMClass.isEmpty() && windowClasses.contains(e.startupWMClass, Qt::CaseInsensitive);
        }))
        return entry;
    // A helper of an application installed in a folder of its own (a browser's
    // renderer, say) is named by the entry that starts a program from that folder.
    if (const auto bundle = AudioProcessGroup::appBundlePathFromExecutable(process.executablePath)) {
        // With the slash, /opt/foo/ does not match programs in /opt/foobar. A helper
        // /opt/foo/renderer thus finds the entry that starts /opt/foo/foo.
        const QString prefix = *bundle + QLatin1Char('/');
        return first([&](const DesktopEntry& e) {
            return std::any_of(e.programPaths.begin(), e.programPaths.end(),
                               [&](const QString& program) { return program.startsWith(prefix); });
        });
    }
    return std::nullopt;
}

QStringList ProcessAudioFinder::applicationRoots() {
    QStringList roots{QStringLiteral("/opt"),           QStringLiteral("/usr/lib"),
                      QStringLiteral("/usr/lib64"),     QStringLiteral("/usr/share"),
                      QStringLiteral("/usr/local/lib"), QDir::homePath() + QStringLiteral("/.local/share"),
                      QStringLiteral("/snap")};
    // Only the added roots are shared, so the lock starts here; the caller gets a list of its own.
    QMutexLocker lock(&rootsMutex);
    roots.append(addedRoots());
    return roots;
}

void ProcessAudioFinder::addApplicationRoot(const QString& root) {
    QMutexLocker lock(&rootsMutex);
    // Cleaning removes a trailing slash, which appBundlePathFromExecutable depends on when it
    // appends its own before comparing.
    const QString clean = QDir::cleanPath(root);
    if (!addedRoots().contains(clean)) addedRoots().append(clean);
}

std::optional<QString> ProcessAudioFinder::executablePath(qint32 pid) {
    if (pid <= 0) return std::nullopt;
    // Empty when the process is gone or the link may not be read, as with many processes of other
    // users.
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
    // An executable outside the application directories, such as one in /usr/bin, is represented
    // by the folder it lies in.
    if (auto bundle = AudioProcessGroup::appBundlePathFromExecutable(self)) return *bundle;
    return QFileInfo(*self).absolutePath();
}

AudioProcess ProcessAudioFinder::describe(const ProcessRecord& process, const QList<DesktopEntry>& entries) {
    if (const auto entry = DesktopEntries::match(process, entries))
        return AudioProcess{process.pid, entry->name, entry->id, process.executablePath, true};
    // The last resort, such as "PID 1234", is recognized by its prefix in isSelectableCallApp;
    // change the two together.
    const QString name = !process.clientName.isEmpty()    ? process.clientName
                         : !process.processName.isEmpty() ? process.processName
                                                           : QStringLiteral("PID %1").arg(process.pid);
    return AudioProcess{process.pid, name, process.flatpakID ? process.flatpakID : process.systemdAppID, process.executablePath,
                        false};
}

bool ProcessAudioFinder::isSelectableCallApp(const AudioProcess& process, const QString& selfBundlePath) {
    if (process.pid == static_cast<qint32>(::getpid())) return false;
    const auto& executable = process.executablePath;
    // An empty path must be ruled out first: the prefix would then be a lone slash and exclude
    // every absolute path. This test precedes the desktop entry test, so this application's
    // helpers stay out even when an entry names them.
    if (executable && !selfBundlePath.isEmpty() && executable->startsWith(selfBundlePath + QLatin1Char('/'))) return false;
    if (process.hasDesktopEntry) return true;
    // Without a desktop entry, a process needs a known executable and a real name before its
    // location is considered.
    if (!executable || process.name.startsWith(QLatin1String("PID "))) return false;
    return AudioProcessGroup::appBundlePathFromExecutable(executable).has_value();
}

QList<AudioProcess> ProcessAudioFinder::callApplications(const QList<AudioProcess>& processes) {
    // Worked out once here rather than for each process, as it reads /proc and sorts the roots.
    const QString self = selfBundlePath();
    QList<AudioProcess> apps;
    std::copy_if(processes.begin(), processes.end(), std::back_inserter(apps),
                 [&](const AudioProcess& p) { return isSelectableCallApp(p, self); });
    return apps;
}

QList<AudioProcess> ProcessAudioFinder::runningAudioProcesses(bool applyCallAppFilter) {
    const auto clients = PaConnection::shared().clients();
    if (!clients) return {};
    const QList<DesktopEntry> entries = DesktopEntries::installed();
    // Also drops repeats: a process with several connections is listed once, under the name of its
    // first client.
    QSet<qint32> seen{static_cast<qint32>(::getpid())};  // never this application itself
    QList<AudioProcess> result;
    for (const PaClientInfo& client : *clients) {
        if (!client.pid || *client.pid <= 0 || seen.contains(*client.pid)) continue;
        seen.insert(*client.pid);
        result.append(describe(processRecord(*client.pid, client.applicationName), entries));
    }
    if (applyCallAppFilter) result = callApplications(result);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that compare equal, such as two processes of one application, keep the server's order.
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
