#include "Logging.h"

#include <QHash>
#include <QMutexLocker>
#include <QVariant>

#include <algorithm>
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
        for (LogCapture* capture : std::as_const(r.captures)) capture->append({m_category, level, message});
    }
    switch (level) {
        case LogLevel::Debug: qCDebug((*m_qt)).noquote() << message; break;
        case LogLevel::Info:
        case LogLevel::Default: qCInfo((*m_qt)).noquote() << message; break;
        case LogLevel::Error: qCCritical((*m_qt)).noquote() << message; break;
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

namespace {

// The escape of one UTF-16 unit, or an empty text when it stays as it is.
QString escaped(char16_t unit) {
    switch (unit) {
        case u'\n': return QStringLiteral("\\n");
        case u'\r': return QStringLiteral("\\r");
        case u'\t': return QStringLiteral("\\t");
        case u'\\': return QStringLiteral("\\\\");
        default: break;
    }
    // C0, DEL, C1, and the Unicode line and paragraph separators.
    const bool control = unit < 0x20 || (unit >= 0x7f && unit <= 0x9f) || unit == 0x2028 || unit == 0x2029;
    if (!control) return {};
    return QStringLiteral("\\u%1").arg(static_cast<uint>(unit), 4, 16, QLatin1Char('0'));
}

// The escaped start of `text` that fits the limit; `cut` tells whether some was left out.
QString escapedHead(QStringView text, bool& cut) {
    QString out;
    out.reserve(std::min(text.size(), kOutsideTextLimit) + 8);
    qsizetype taken = 0;
    for (; taken < text.size(); ++taken) {
        const char16_t unit = text[taken].unicode();
        const QString escape = escaped(unit);
        const qsizetype width = escape.isEmpty() ? 1 : escape.size();
        // A surrogate pair stays whole: cut before its first half when both do not fit.
        const bool pairStart = QChar::isHighSurrogate(unit) && taken + 1 < text.size();
        if (out.size() + width + (pairStart ? 1 : 0) > kOutsideTextLimit) break;
        if (escape.isEmpty())
            out.append(QChar(unit));
        else
            out.append(escape);
    }
    cut = taken < text.size();
    return out;
}

}  // namespace

QString outside(QStringView text) {
    bool cut = false;
    QString out = escapedHead(text, cut);
    if (cut) out.append(QStringLiteral("…[%1 characters]").arg(text.size()));
    return out;
}

QString outside(QByteArrayView utf8) {
    // Only the start is decoded: a huge body costs no more than a short one.
    constexpr qsizetype kDecoded = kOutsideTextLimit * 4;
    const QString head = QString::fromUtf8(utf8.first(std::min(utf8.size(), kDecoded)));
    bool cut = false;
    QString out = escapedHead(head, cut);
    if (cut || utf8.size() > kDecoded) out.append(QStringLiteral("…[%1 bytes]").arg(utf8.size()));
    return out;
}

QString priv(const QString& value) { return privateLoggingEnabled() ? value : QStringLiteral("<private>"); }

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
