#include "Logging.h"

#include <QHash>
#include <QMutexLocker>
#include <QVariant>

#include <atomic>
#include <memory>

namespace tx {
namespace {

struct Registry {
    QMutex mutex;
    QHash<QString, std::shared_ptr<QLoggingCategory>> categories;
    QList<LogCapture*> captures;
    // Qt keeps a pointer to the category name, so the bytes must live as long.
    QList<std::shared_ptr<QByteArray>> names;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::atomic<int> privateState{-1};  // -1 unknown, 0 off, 1 on

}  // namespace

Logger::Logger(const char* category) : m_category(QString::fromUtf8(category)) {
    auto& r = registry();
    QMutexLocker lock(&r.mutex);
    auto it = r.categories.find(m_category);
    if (it == r.categories.end()) {
        auto name = std::make_shared<QByteArray>(QByteArray(Log::kSubsystem) + '.' + category);
        r.names.append(name);
        it = r.categories.insert(m_category, std::make_shared<QLoggingCategory>(name->constData()));
    }
    m_qt = it->get();
}

void Logger::write(LogLevel level, const QString& message) const {
    {
        auto& r = registry();
        QMutexLocker lock(&r.mutex);
        for (LogCapture* capture : std::as_const(r.captures))
            capture->append({m_category, level, message});
    }
    switch (level) {
    case LogLevel::Debug:
        qCDebug((*m_qt)).noquote() << message;
        break;
    case LogLevel::Info:
    case LogLevel::Default:
        qCInfo((*m_qt)).noquote() << message;
        break;
    case LogLevel::Error:
        qCCritical((*m_qt)).noquote() << message;
        break;
    }
}

namespace Log {

bool privateLoggingEnabled() {
    int state = privateState.load();
    if (state < 0) {
        state = qEnvironmentVariableIntValue("TALVORANEX_LOG_PRIVATE") == 1 ? 1 : 0;
        privateState.store(state);
    }
    return state == 1;
}

void setPrivateLoggingEnabled(bool enabled) { privateState.store(enabled ? 1 : 0); }

QString priv(const QString& value) {
    return privateLoggingEnabled() ? value : QStringLiteral("<private>");
}

}  // namespace Log

LogCapture::LogCapture() {
    auto& r = registry();
    QMutexLocker lock(&r.mutex);
    r.captures.append(this);
}

LogCapture::~LogCapture() {
    auto& r = registry();
    QMutexLocker lock(&r.mutex);
    r.captures.removeAll(this);
}

void LogCapture::append(const LogRecord& record) {
    QMutexLocker lock(&m_mutex);
    m_records.append(record);
}

QList<LogRecord> LogCapture::records() const {
    QMutexLocker lock(&m_mutex);
    return m_records;
}

QList<LogRecord> LogCapture::records(const QString& category) const {
    QMutexLocker lock(&m_mutex);
    QList<LogRecord> out;
    for (const auto& r : m_records)
        if (r.category == category) out.append(r);
    return out;
}

QStringList LogCapture::messages(const QString& category) const {
    QStringList out;
    for (const auto& r : records(category)) out.append(r.message);
    return out;
}

bool LogCapture::contains(const QString& category, LogLevel level, const QString& message) const {
    return records().contains(LogRecord{category, level, message});
}

void LogCapture::clear() {
    QMutexLocker lock(&m_mutex);
    m_records.clear();
}

}  // namespace tx
