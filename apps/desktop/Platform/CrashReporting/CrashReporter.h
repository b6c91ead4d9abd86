#pragma once

#include "CrashDsn.h"

#include <QDateTime>
#include <QDir>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tx::platform {

struct CrashReporterOptions {
    QString dsn;
    QString environment;
    QString release;  // releaseName(version)
    bool autoSessionTracking = true;
    double tracesSampleRate = 0;  // no performance traces are ever sent
};

// "talvoranex-linux@<version>", "0.0.0" without a version: reports of this
// build must not be merged with those of other platforms.
QString releaseName(const QString& version);

// A crash record as the signal handler left it, read at the next start.
struct CrashRecord {
    int signal = 0;
    qint64 thread = 0;
    QString userID;
    struct Frame {
        quint64 address = 0;
        QString module;  // the mapped file, empty when unknown
        quint64 moduleBase = 0;
    };
    QList<Frame> frames;

    static std::optional<CrashRecord> parse(const QByteArray& text);
};

// Crash and session reporting. Started only with a usable DSN; reports of a
// fatal signal are written by the signal handler, turned into an envelope at
// the next start and sent in the background, with the session updates. Keeps
// at most kMaxPending envelopes on disk; nothing but the user ID identifies
// the user, and no log line or token is ever sent.
class CrashReporter : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPending = 5;

    // Null (and one log line) when the DSN is missing or unusable.
    static std::unique_ptr<CrashReporter> start(const CrashReporterOptions& options, const QDir& storage,
                                                QNetworkAccessManager* network,
                                                std::function<QDateTime()> now = &QDateTime::currentDateTimeUtc);
    ~CrashReporter() override;

    // The report user: the ID only, or none.
    void setUser(const std::optional<QString>& userID);
    // Sends what is pending, one envelope after another, without blocking.
    void sendPending();
    QStringList pendingEnvelopes() const;

signals:
    void sendingFinished();

private:
    CrashReporter(CrashReporterOptions options, CrashDsn dsn, QDir storage, QNetworkAccessManager* network,
                  std::function<QDateTime()> now);
    void collectPreviousRun();
    // Keeps the session where the next run finds it after a crash.
    void saveSession();
    void writeSession(const QString& status, bool init);
    void queueEnvelope(const QList<QPair<QByteArray, QJsonObject>>& items);
    QJsonObject sessionUpdate(const QJsonObject& session, const QString& status, bool init) const;
    QJsonObject crashEvent(const CrashRecord& record, const QDateTime& at) const;
    void sendNext(QStringList files);

    CrashReporterOptions m_options;
    CrashDsn m_dsn;
    QDir m_storage;
    QPointer<QNetworkAccessManager> m_network;
    std::function<QDateTime()> m_now;
    QJsonObject m_session;  // this run's session
    std::optional<QString> m_user;
    bool m_sending = false;
};

}  // namespace tx::platform
