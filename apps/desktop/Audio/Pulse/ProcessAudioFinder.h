#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tx {

// One running process that is a client of the sound server.
struct AudioProcess {
    qint32 pid = 0;
    QString name;
    std::optional<QString> bundleIdentifier;  // its desktop entry's ID, else its Flatpak or systemd application ID
    std::optional<QString> executablePath;
    bool hasDesktopEntry = false;  // named by an installed desktop entry

    bool operator==(const AudioProcess&) const = default;
};

// The audio processes of one application: an application directory (its
// "bundle") with its helper processes, or a process of its own.
struct AudioProcessGroup {
    // Throws std::invalid_argument for an empty process list.
    AudioProcessGroup(QString name, std::optional<QString> bundleIdentifier, std::optional<QString> appBundlePath,
                      QList<AudioProcess> processes);
    // A group of one process, with its name, bundle identifier and the bundle
    // path derived from its executable.
    static AudioProcessGroup solo(const AudioProcess& process);

    QString name;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> appBundlePath;
    QList<AudioProcess> processes;  // never empty

    // Identity in pickers: the bundle path, else "pid-" and the first PID.
    QString id() const;
    const AudioProcess& primary() const { return processes.first(); }
    QList<qint32> pids() const;

    bool operator==(const AudioProcessGroup&) const = default;

    // One group per application directory, else per desktop entry, else per
    // process, in the order of each group's first process; named after the
    // desktop entry of its processes, else its directory, else its process.
    static QList<AudioProcessGroup> grouped(const QList<AudioProcess>& processes);
    // The application directory holding an executable: the first directory
    // below an application root. None for a path outside every root.
    static std::optional<QString> appBundlePathFromExecutable(const std::optional<QString>& executablePath);
    // A remembered application among `groups`: by its directory, then its
    // identifier, then a group's name, then any process's name.
    static std::optional<AudioProcessGroup> find(const QList<AudioProcessGroup>& groups,
                                                 const std::optional<QString>& appBundlePath,
                                                 const std::optional<QString>& bundleIdentifier, const QString& name);
};

// An installed application's desktop entry, as far as naming a process goes.
struct DesktopEntry {
    QString id;               // the file's desktop ID, "org.example.App"
    QString name;             // Name, localized when the entry has the user's language
    QString icon;             // Icon
    QStringList programPaths;  // the Exec program as written and with links resolved
    QString startupWMClass;   // StartupWMClass
    QString flatpakID;        // X-Flatpak

    bool operator==(const DesktopEntry&) const = default;
};

// What the system tells of a sound-server client's process.
struct ProcessRecord {
    qint32 pid = 0;
    QString clientName;  // the client's application.name
    QString processName;  // /proc/<pid>/comm
    std::optional<QString> executablePath;
    std::optional<QString> flatpakID;        // from the sandbox's .flatpak-info
    std::optional<QString> systemdAppID;     // from the systemd scope or service
};

// The installed desktop entries of the applications directories (the user's
// first, then the system's, Snap's and Flatpak's exports). Parsed once and
// again only after one of those folders changed. Thread-safe.
class DesktopEntries {
public:
    DesktopEntries() = delete;
    static QStringList directories();
    static QList<DesktopEntry> installed();
    // The entries of `directories`, an earlier directory's ID hiding a later one's.
    static QList<DesktopEntry> parse(const QStringList& directories);
    // The entry that names a process: by Flatpak ID, then the executable, then
    // StartupWMClass, then an entry whose program lies beside the executable
    // or in its application directory. None for a process of no application.
    static std::optional<DesktopEntry> match(const ProcessRecord& process, const QList<DesktopEntry>& entries);
};

// Lists the processes that the sound server knows as clients. Synchronous,
// callable from any thread except the sound-server connection's own.
class ProcessAudioFinder {
public:
    ProcessAudioFinder() = delete;

    // Sorted by name (case-insensitive, in the user's locale); empty when the
    // server cannot be asked. With the filter: only selectable call applications.
    // Never this application's own processes.
    static QList<AudioProcess> runningAudioProcesses(bool applyCallAppFilter);
    static QList<AudioProcessGroup> runningAudioProcessGroups(bool applyCallAppFilter);
    // The sound-server client of a process, or none.
    static std::optional<quint32> audioObjectID(qint32 pid);

    // A process as the pickers show it: named and identified by its desktop
    // entry when it has one, else by its client name, then its process name.
    static AudioProcess describe(const ProcessRecord& process, const QList<DesktopEntry>& entries);
    // A call application: one with a desktop entry wherever it is installed,
    // or a program in an application directory; never this application.
    static bool isSelectableCallApp(const AudioProcess& process, const QString& selfBundlePath);
    static QList<AudioProcess> callApplications(const QList<AudioProcess>& processes);

    // The roots below which each directory is one application: /opt, /usr/lib,
    // /usr/lib64, /usr/share, /usr/local/lib, ~/.local/share, /snap, then the
    // roots added here (tests add their own). Thread-safe.
    static QStringList applicationRoots();
    static void addApplicationRoot(const QString& root);

    // The executable of a process (/proc/<pid>/exe), or none.
    static std::optional<QString> executablePath(qint32 pid);
    // The application directory of this application's own executable.
    static QString selfBundlePath();
};

}  // namespace tx
