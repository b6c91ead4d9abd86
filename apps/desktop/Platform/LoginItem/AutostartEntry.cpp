/*
 * Turns the login item on and off by writing and removing one desktop file, and reads its state
 * back from the same folders. Writing goes through entryText(), which quotes the program with
 * execArgument(), and ends in writeAtomically(). Reading runs the other way: status() picks the
 * deciding file, parseEntry() undoes the string escapes, splitExec() undoes the quoting, and
 * programResolves() checks the result. The two escape layers must stay mirror images, or an entry
 * written here would no longer read back as the same program.
 */
#include "Platform/LoginItem/AutostartEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <map>

namespace tx::platform {
namespace {

// Relative and unset paths both come back empty, so callers need a single test before using their
// fallback.
QString absoluteOrEmpty(const QString& path) { return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString(); }

// Undoes the escapes of a Desktop Entry string value (\s \n \t \r \\).
QString unescapeString(QStringView value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash that ends the value has nothing to escape and is kept as it is.
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        switch (value[++i].unicode()) {
            case 's': out += u' '; break;
            case 'n': out += u'\n'; break;
            case 't': out += u'\t'; break;
            case 'r': out += u'\r'; break;
            case '\\': out += u'\\'; break;
            // An unknown escape keeps both characters, so "\$" survives for splitExec() to handle.
            default:
                out += u'\\';
                out += value[i];
                break;
        }
    }
    return out;
}

// Covers the escapes that unescapeString() undoes, except "\s": spaces are written plainly.
QString escapeString(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
            case '\\': out += QLatin1String("\\\\"); break;
            case '\n': out += QLatin1String("\\n"); break;
            case '\t': out += QLatin1String("\\t"); break;
            case '\r': out += QLatin1String("\\r"); break;
            default: out += c; break;
        }
    }
    return out;
}

// The keys of the [Desktop Entry] group, string escapes undone; none when the
// file holds no such group or a line that is neither a key, a comment nor a group.
std::optional<std::map<QString, QString>> parseEntry(const QByteArray& data) {
    std::map<QString, QString> keys;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    for (const QByteArray& rawLine : data.split('\n')) {
        // Trimming also drops the carriage return of a file with CRLF line ends.
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']')) return std::nullopt;
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Rejects a line without "=" and one with an empty key. This applies in the other groups
        // too, although their keys are not kept.
        if (equals <= 0) return std::nullopt;
        // try_emplace keeps the first value when a key is repeated.
        if (inMainGroup)
            keys.try_emplace(line.left(equals).trimmed(), unescapeString(QStringView(line).mid(equals + 1).trimmed()));
    }
    if (!sawMainGroup) return std::nullopt;
    return keys;
}

// An absolute path must be an executable file, and a bare name is searched for in PATH. A relative
// path with a slash, such as "bin/app", is refused.
bool programResolves(const QString& program) {
    if (program.isEmpty()) return false;
    if (QDir::isAbsolutePath(program)) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    return !program.contains(u'/') && !QStandardPaths::findExecutable(program).isEmpty();
}

bool entryIsActive(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const auto keys = parseEntry(file.readAll());
    if (!keys) return false;
    // A missing key gives an empty optional, which compares unequal to every string. So an entry
    // without Type is inactive, while one without Hidden or the GNOME key passes those tests.
    const auto value = [&](const char* key) {
        const auto it = keys->find(QLatin1String(key));
        return it == keys->end() ? std::optional<QString>() : std::optional(it->second);
    };
    if (value("Type") != QLatin1String("Application") || value("Hidden") == QLatin1String("true") ||
        value("X-GNOME-Autostart-enabled") == QLatin1String("false"))
        return false;
    // TryExec counts only when present; an empty value then fails to resolve and makes the entry
    // inactive.
    if (const auto tryExec = value("TryExec"); tryExec && !programResolves(*tryExec)) return false;
    const auto exec = value("Exec");
    const auto arguments = exec ? AutostartEntry::splitExec(*exec) : std::nullopt;
    return arguments && !arguments->isEmpty() && programResolves(arguments->first());
}

// QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write leaves
// an existing entry untouched.
tl::expected<void, QString> writeAtomically(const QString& directory, const QString& path, const QString& text) {
    if (!QDir().mkpath(directory)) return tl::unexpected(QStringLiteral("cannot create the folder %1").arg(directory));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        return tl::unexpected(file.errorString());
    return {};
}

}  // namespace

AutostartEntry::Locations AutostartEntry::locationsFromEnvironment() {
    QString configHome = absoluteOrEmpty(qEnvironmentVariable("XDG_CONFIG_HOME"));
    if (configHome.isEmpty()) configHome = QDir::homePath() + QLatin1String("/.config");
    Locations locations{configHome + QLatin1String("/autostart"), {}};

    QStringList configDirs;
    for (const QString& dir : qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts)) {
        if (const QString absolute = absoluteOrEmpty(dir); !absolute.isEmpty()) configDirs.append(absolute);
    }
    // The fallback also applies when the variable is set but holds only relative paths.
    if (configDirs.isEmpty()) configDirs.append(QStringLiteral("/etc/xdg"));
    for (const QString& dir : configDirs) locations.systemDirectories.append(dir + QLatin1String("/autostart"));
    return locations;
}

// value_or() evaluates its argument even when an executable is given, so the application object
// should exist before an entry is constructed.
AutostartEntry::AutostartEntry(std::optional<QString> executable, Locations locations)
    : m_executable(executable.value_or(QCoreApplication::applicationFilePath())), m_locations(std::move(locations)) {}

QString AutostartEntry::userEntryPath() const { return m_locations.userDirectory + u'/' + QLatin1String(kFileName); }

// Applies the Exec quoting first and the string escapes second, the reverse of reading. For
// /opt/a$b the quoting gives "/opt/a\$b" and the file then holds "/opt/a\\$b"; a single backslash
// in the path ends up as four.
QString AutostartEntry::execArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
        if (c == u'%') quoted += u'%';
    }
    quoted += u'"';
    return escapeString(quoted);
}

// Splits in one pass with two flags: quoted is set between double quotes, and inArgument once an
// argument has begun, even if it is still empty. That is how "" yields an empty argument while a
// run of blanks yields none.
std::optional<QStringList> AutostartEntry::splitExec(const QString& exec) {
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\') {
                if (++i == exec.size()) return std::nullopt;
                current += exec[i];
            } else if (c == u'%') {
                // Inside quotes "%%" becomes one percent sign, and a lone "%" is kept literally
                // instead of being read as a field code.
                if (i + 1 < exec.size() && exec[i + 1] == u'%') ++i;
                current += u'%';
            } else {
                current += c;
            }
            continue;
        }
        if (c == u' ' || c == u'\t') {
            // The exchange hands over the finished argument and empties current for the next one.
            if (inArgument) arguments.append(std::exchange(current, {}));
            inArgument = false;
        } else if (c == u'"') {
            quoted = inArgument = true;
        } else if (c == u'%') {
            // "%%" is a literal percent sign; any other field code expands to
            // nothing when the entry is started at login.
            if (++i == exec.size()) return std::nullopt;
            // A field code leaves inArgument alone, so "app %U" gives just "app" and no empty
            // second argument.
            if (exec[i] == u'%') {
                current += u'%';
                inArgument = true;
            }
        } else {
            // Outside quotes a backslash has no special meaning and lands here like any other
            // character.
            current += c;
            inArgument = true;
        }
    }
    if (quoted) return std::nullopt;
    // The last argument has no blank after it to end it, so it is added here.
    if (inArgument) arguments.append(current);
    return arguments;
}

QString AutostartEntry::entryText() const {
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Talvoranex\n"
               "Exec=%1\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(m_executable));
}

tl::expected<void, QString> AutostartEntry::registerEntry() const {
    return writeAtomically(m_locations.userDirectory, userEntryPath(), entryText());
}

tl::expected<void, QString> AutostartEntry::unregisterEntry() const {
    const QString userPath = userEntryPath();
    // A user entry that is already absent is not an error, so calling this repeatedly is fine.
    if (QFileInfo::exists(userPath) && !QFile::remove(userPath))
        return tl::unexpected(QStringLiteral("cannot remove %1").arg(userPath));
    // Looked at only after the user entry is gone. One system entry is enough, since the hidden
    // user entry overrides the name in all the system folders.
    for (const QString& dir : m_locations.systemDirectories) {
        if (QFileInfo::exists(dir + u'/' + QLatin1String(kFileName)))
            return writeAtomically(m_locations.userDirectory, userPath,
                                   QStringLiteral("[Desktop Entry]\nType=Application\nName=Talvoranex\nHidden=true\n"));
    }
    return {};
}

AutostartEntry::Status AutostartEntry::status() const {
    QStringList directories{m_locations.userDirectory};
    directories += m_locations.systemDirectories;
    for (const QString& dir : directories) {
        const QString path = dir + u'/' + QLatin1String(kFileName);
        // The first file that exists decides, even when it is malformed or hidden; falling through
        // to a later folder would report a system entry that the user's file overrides.
        if (QFileInfo::exists(path)) return entryIsActive(path) ? Status::Enabled : Status::NotRegistered;
    }
    return Status::NotRegistered;
}

}  // namespace tx::platform
