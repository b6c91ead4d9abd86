#pragma once

#include <QString>
#include <QStringList>

#include <tl/expected.hpp>

#include <optional>

namespace tx::platform {

// The application's login item as a freedesktop autostart entry. The user's
// entry ($XDG_CONFIG_HOME/autostart) overrides a system-wide entry of the same
// name ($XDG_CONFIG_DIRS/autostart). Nothing is cached: every status is read
// from the files.
class AutostartEntry {
public:
    static constexpr const char* kFileName = "com.talvoranex.app.desktop";

    enum class Status { Enabled, NotRegistered };

    struct Locations {
        QString userDirectory;          // the autostart folder entries are written to
        QStringList systemDirectories;  // read only, most important first
    };
    // The folders of the base-directory rules, read from the environment now;
    // relative paths there are ignored, as the rules say.
    static Locations locationsFromEnvironment();

    // `executable` is what the entry starts (default: the running executable).
    explicit AutostartEntry(std::optional<QString> executable = std::nullopt, Locations locations = locationsFromEnvironment());

    // Writes the user entry atomically. The error is a description for the log.
    tl::expected<void, QString> registerEntry() const;
    // Removes the user entry; where a system entry of the name exists, leaves a
    // hidden user entry in its place so the system one no longer starts.
    tl::expected<void, QString> unregisterEntry() const;
    // On only when the deciding entry (the user's, else the first system one)
    // parses, is neither hidden nor disabled, and its program resolves.
    Status status() const;

    QString userEntryPath() const;
    // The entry written by registerEntry().
    QString entryText() const;

    // One argument of an Exec line: always quoted, with the quoting and
    // string escapes of the Desktop Entry rules ("%" as "%%").
    static QString execArgument(const QString& argument);
    // The arguments of an Exec value (string escapes already undone); none when malformed.
    static std::optional<QStringList> splitExec(const QString& exec);

private:
    QString m_executable;
    Locations m_locations;
};

}  // namespace tx::platform
