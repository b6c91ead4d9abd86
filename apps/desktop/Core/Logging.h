#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <QString>
#include <QVariant>

namespace tx {

// Log levels of the system log: debug < info < default < error.
enum class LogLevel { Debug, Info, Default, Error };

struct LogRecord {
    QString category;  // e.g. "audio-pipeline"
    LogLevel level;
    QString message;
    bool operator==(const LogRecord&) const = default;
};

// One logger per component category under the subsystem "com.talvoranex.app".
// Messages are formatted by the caller; wrap secrets and outside texts in
// Log::priv() so they are redacted unless private logging is switched on.
class Logger {
public:
    explicit Logger(const char* category);

    void debug(const QString& message) const { write(LogLevel::Debug, message); }
    void info(const QString& message) const { write(LogLevel::Info, message); }
    void error(const QString& message) const { write(LogLevel::Error, message); }

    QString category() const { return m_category; }
    const QLoggingCategory& qtCategory() const { return *m_qt; }

private:
    void write(LogLevel level, const QString& message) const;

    QString m_category;
    const QLoggingCategory* m_qt;
};

namespace Log {
inline constexpr const char* kSubsystem = "com.talvoranex.app";

// The private-argument marker: the value itself only when private logging is on
// (environment TALVORANEX_LOG_PRIVATE=1, or setPrivateLoggingEnabled), else "<private>".
QString priv(const QString& value);
template <typename T>
QString priv(const T& value) {
    return priv(QVariant::fromValue(value).toString());
}

// Longest run of outside text a log line takes, in UTF-16 units after escaping.
inline constexpr qsizetype kOutsideTextLimit = 200;

// Text a server or another program supplied (an event type, a close reason,
// an error body), made fit for one log line: control characters escaped (a
// newline cannot forge a second line) and cut to kOutsideTextLimit with the
// full length noted. Invalid UTF-8 shows as replacement characters.
QString outside(QStringView text);
QString outside(QByteArrayView utf8);

void setPrivateLoggingEnabled(bool enabled);
bool privateLoggingEnabled();
}  // namespace Log

// Collects every record written while it exists (tests assert exact log lines).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QList<LogRecord> records() const;
    QList<LogRecord> records(const QString& category) const;
    QStringList messages(const QString& category) const;
    bool contains(const QString& category, LogLevel level, const QString& message) const;
    void clear();

private:
    friend class Logger;
    void append(const LogRecord& record);

    mutable QMutex m_mutex;
    QList<LogRecord> m_records;
};

}  // namespace tx
