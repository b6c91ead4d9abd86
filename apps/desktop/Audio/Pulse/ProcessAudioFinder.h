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
    std::optional<QString> bundleIdentifier;
    std::optional<QString> executablePath;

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

    // One group per application directory (or per process without one), in
    // the order of each group's first process.
    static QList<AudioProcessGroup> grouped(const QList<AudioProcess>& processes);
    // The application directory holding an executable: the first directory
    // below an application root. None for a path outside every root.
    static std::optional<QString> appBundlePathFromExecutable(const std::optional<QString>& executablePath);
};

// What the desktop knows of the application a process belongs to.
struct RunningApplication {
    QString localizedName;
    std::optional<QString> bundleIdentifier;
};

// Lists the processes that the sound server knows as clients. Synchronous,
// callable from any thread except the sound-server connection's own.
class ProcessAudioFinder {
public:
    ProcessAudioFinder() = delete;

    // Sorted by name (case-insensitive, in the user's locale); empty when the
    // server cannot be asked. With the filter: only selectable call applications.
    static QList<AudioProcess> runningAudioProcesses(bool applyCallAppFilter);
    static QList<AudioProcessGroup> runningAudioProcessGroups(bool applyCallAppFilter);
    // The sound-server client of a process, or none.
    static std::optional<quint32> audioObjectID(qint32 pid);

    static QString bestEffortName(qint32 pid, const std::optional<RunningApplication>& app);
    static bool isSelectableCallApp(const QString& name, const std::optional<QString>& executablePath,
                                    const QString& selfBundlePath);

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
