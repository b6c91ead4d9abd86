/*
 * Reports how the previous run ended and delivers those reports over HTTP. Construction first
 * reads the session file the last run left, joins it with the crash record named after that
 * session's ID, and only then opens a session of its own and installs the signal writer. Each
 * report is an envelope file in a pending folder, and sendPending posts these one after another,
 * so reports survive a lack of network. The destructor removes the session file; finding one at
 * the start therefore means that the last run did not end normally.
 */
#include "CrashReporter.h"

#include "Core/Logging.h"
#include "CrashSignalWriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>

#include <csignal>

namespace tx::platform {
namespace {

const Logger& crashLogger() {
    static const Logger log("crash-reporter");
    return log;
}

const QString kSessionFile = QStringLiteral("current.session");
const QString kPendingDir = QStringLiteral("pending");
constexpr auto kClient = "talvoranex-linux/1.0";

// Reports hold the user ID and module paths: only the user may read them,
// whatever the umask.
constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A folder also needs the execute bit, or its owner could not open the files inside it.
constexpr QFileDevice::Permissions kPrivateFolder = kPrivateFile | QFileDevice::ExeOwner;

// The folder is private before any file lands in it, so a file is never
// readable by others even before its own mode is set.
bool writePrivately(const QString& path, const QByteArray& bytes) {
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves an
    // earlier file intact and no reader meets half a file. The result is also false when only
    // setting the mode fails, with the new file already in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) return false;
    return QFile::setPermissions(path, kPrivateFile);
}

// Converting to UTC first makes the text end in "Z" and keeps it independent of the machine's time
// zone.
QString iso(const QDateTime& at) { return at.toUTC().toString(Qt::ISODateWithMs); }
// Id128 gives 32 hexadecimal digits without braces or dashes; the session ID is written with
// dashes instead.
QString hexID(const QUuid& id) { return id.toString(QUuid::Id128); }

// Signals outside the list still get a readable name from their number: 15 gives "SIG15".
QString signalName(int signal) {
    switch (signal) {
        case SIGSEGV: return QStringLiteral("SIGSEGV");
        case SIGABRT: return QStringLiteral("SIGABRT");
        case SIGBUS: return QStringLiteral("SIGBUS");
        case SIGILL: return QStringLiteral("SIGILL");
        case SIGFPE: return QStringLiteral("SIGFPE");
        default: return QStringLiteral("SIG%1").arg(signal);
    }
}

QString hex(quint64 value) { return QStringLiteral("0x") + QString::number(value, 16); }

// A user ID goes into a line of the crash record: no control characters.
QByteArray recordSafe(const QString& userID) {
    // A line break would end the "user=" line and let the rest be parsed as another field: "a\nb"
    // becomes "ab". The cast matters where char is signed, since the bytes of non-ASCII letters
    // would be negative there and fail the first test.
    QByteArray out;
    for (char c : userID.toUtf8())
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out.append(c);
    return out;
}

}  // namespace

QString releaseName(const QString& version) {
    return QStringLiteral("talvoranex-linux@") + (version.trimmed().isEmpty() ? QStringLiteral("0.0.0") : version.trimmed());
}

// Reads "key=value" lines up to a line "maps", and everything after that as a memory map. Frames
// get their modules only after the loop, because the map follows them in the text. Unknown lines
// are ignored.
std::optional<CrashRecord> CrashRecord::parse(const QByteArray& text) {
    CrashRecord record;
    // Covers the addresses from start up to, but not including, end; offset is where in the file
    // the mapping begins.
    struct Mapping {
        quint64 start, end, offset;
        QString path;
    };
    QList<Mapping> maps;
    bool inMaps = false;
    for (const QByteArray& line : text.split('\n')) {
        if (inMaps) {
            // start-end perms offset dev inode [path]
            const QList<QByteArray> parts = line.simplified().split(' ');
            // simplified() folds the padding, so the split yields no empty fields. Anonymous
            // memory has fewer than six fields, and entries such as [stack] do not start with a
            // slash; neither can name a module.
            if (parts.size() < 6 || !parts[5].startsWith('/')) continue;
            const QList<QByteArray> range = parts[0].split('-');
            if (range.size() != 2) continue;
            // The numbers are hexadecimal without a prefix. A path with spaces was split as well,
            // so its pieces are joined again.
            maps.append({range[0].toULongLong(nullptr, 16), range[1].toULongLong(nullptr, 16), parts[2].toULongLong(nullptr, 16),
                         QString::fromLocal8Bit(parts.mid(5).join(' '))});
        } else if (line == "maps") {
            inMaps = true;
        } else if (line.startsWith("signal=")) {
            record.signal = line.mid(7).toInt();
        } else if (line.startsWith("thread=")) {
            record.thread = line.mid(7).toLongLong();
        } else if (line.startsWith("user=")) {
            record.userID = QString::fromUtf8(line.mid(5));
        } else if (line.startsWith("frame=")) {
            record.frames.append({line.mid(6).toULongLong(nullptr, 16), {}, 0});
        }
    }
    // The signal stays 0 when its line is missing or is not a number. Such a record says nothing
    // about a crash, and collectPreviousRun then treats the run as abnormal instead.
    if (record.signal <= 0) return std::nullopt;
    for (Frame& frame : record.frames) {
        for (const Mapping& m : maps) {
            // A frame that no mapping covers keeps an empty module and base 0, and is later
            // reported by its address alone.
            if (frame.address < m.start || frame.address >= m.end) continue;
            frame.module = m.path;
            // The module's load address: its lowest mapping less that mapping's file offset.
            quint64 base = m.start - m.offset;
            // One mapping may not be enough: with one at 0x7000 (offset 0) and one at 0xb000
            // (offset 0x3000), a frame at 0xb010 starts from 0x8000, and the minimum over the path
            // gives 0x7000. Frames of one module thus share one base.
            for (const Mapping& other : maps)
                if (other.path == m.path) base = std::min(base, other.start - other.offset);
            frame.moduleBase = base;
            break;
        }
    }
    return record;
}

// Does the checks that can fail before the object exists, so a reporter that was built has a
// usable DSN and its folders. On failure it logs the cause and returns null, which callers must
// expect.
std::unique_ptr<CrashReporter> CrashReporter::start(const CrashReporterOptions& options, const QDir& storage,
                                                    QNetworkAccessManager* network, std::function<QDateTime()> now) {
    QString reason;
    const auto dsn = CrashDsn::parse(options.dsn, &reason);
    if (!dsn) {
        crashLogger().error(QStringLiteral("Crash reporting not started: the DSN is unusable (%1)").arg(reason));
        return nullptr;
    }
    // mkpath also creates the storage folder itself and succeeds when both folders are already
    // there, so their modes are set again at each start.
    if (!storage.mkpath(kPendingDir) || !QFile::setPermissions(storage.path(), kPrivateFolder) ||
        !QFile::setPermissions(storage.filePath(kPendingDir), kPrivateFolder)) {
        crashLogger().error(QStringLiteral("Crash reporting not started: cannot write %1").arg(Log::priv(storage.path())));
        return nullptr;
    }
    return std::unique_ptr<CrashReporter>(new CrashReporter(options, *dsn, storage, network, std::move(now)));
}

CrashReporter::CrashReporter(CrashReporterOptions options, CrashDsn dsn, QDir storage, QNetworkAccessManager* network,
                             std::function<QDateTime()> now)
    : m_options(std::move(options)),
      m_dsn(std::move(dsn)),
      m_storage(std::move(storage)),
      m_network(network),
      m_now(std::move(now)) {
    // Has to come first: saving this run's session would overwrite the file that describes the
    // previous one.
    collectPreviousRun();
    // The ID goes into the session file and into the crash record's file name, which is how the
    // next start finds the record that belongs to a session.
    const QString sid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_session = QJsonObject{{QStringLiteral("sid"), sid}, {QStringLiteral("started"), iso(m_now())}};
    crash::setCrashUser({});
    crash::installSignalWriter(m_storage.filePath(sid + QStringLiteral(".crash")));
    // The first update of a session carries init true; the later ones for the same ID carry false.
    if (m_options.autoSessionTracking) writeSession(QStringLiteral("ok"), true);
}

// The closing update is only queued here, not sent; a later sendPending delivers it. Removing the
// session file keeps the next start from reporting this run as abnormal.
CrashReporter::~CrashReporter() {
    crash::removeSignalWriter();
    if (m_options.autoSessionTracking) queueEnvelope({{"session", sessionUpdate(m_session, QStringLiteral("exited"), false)}});
    m_storage.remove(kSessionFile);
}

// Without a session file there is nothing to report. With one, a readable crash record makes the
// session "crashed" and adds an event, while a missing or unusable record makes it "abnormal", as
// after a kill or a power cut.
void CrashReporter::collectPreviousRun() {
    QFile file(m_storage.filePath(kSessionFile));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QJsonObject previous = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    const QString crashPath = m_storage.filePath(previous.value(QStringLiteral("sid")).toString() + QStringLiteral(".crash"));
    QFile crashFile(crashPath);
    std::optional<CrashRecord> record;
    if (crashFile.open(QIODevice::ReadOnly)) record = CrashRecord::parse(crashFile.readAll());
    // The crash record's last change is the closest known time of the crash. Without such a file
    // the end is unknown, and the current time stands in.
    const QDateTime endedAt = crashFile.exists() ? crashFile.fileTime(QFileDevice::FileModificationTime).toUTC() : m_now();
    QList<QPair<QByteArray, QJsonObject>> items;
    if (record) items.append({"event", crashEvent(*record, endedAt)});
    QJsonObject session = sessionUpdate(previous, record ? QStringLiteral("crashed") : QStringLiteral("abnormal"), false);
    // Replaces the timestamp that sessionUpdate took from the clock, which would give the time of
    // this start as the end of the old run.
    session.insert(QStringLiteral("timestamp"), iso(endedAt));
    // With session tracking off, a crash still sends its session along with the event, but an
    // abnormal end adds nothing, and queueEnvelope ignores the empty list.
    if (m_options.autoSessionTracking || record) items.append({"session", session});
    queueEnvelope(items);
    // Both files go only after the envelope has been queued. If this run is stopped in between,
    // the next start reports the same end again instead of losing it.
    QFile::remove(crashPath);
    m_storage.remove(kSessionFile);
}

// Works on the session passed in, not on m_session, because collectPreviousRun uses it for a
// session read from disk. Only "crashed" counts as an error, and "did" is left out when no user is
// known.
QJsonObject CrashReporter::sessionUpdate(const QJsonObject& session, const QString& status, bool init) const {
    QJsonObject update{{QStringLiteral("sid"), session.value(QStringLiteral("sid"))},
                       {QStringLiteral("init"), init},
                       {QStringLiteral("started"), session.value(QStringLiteral("started"))},
                       {QStringLiteral("timestamp"), iso(m_now())},
                       {QStringLiteral("status"), status},
                       {QStringLiteral("errors"), status == QStringLiteral("crashed") ? 1 : 0},
                       {QStringLiteral("attrs"), QJsonObject{{QStringLiteral("release"), m_options.release},
                                                             {QStringLiteral("environment"), m_options.environment}}}};
    const QString user = session.value(QStringLiteral("did")).toString();
    if (!user.isEmpty()) update.insert(QStringLiteral("did"), user);
    return update;
}

// The record lists the newest call first and the event wants the oldest first, hence the reverse
// iteration.
QJsonObject CrashReporter::crashEvent(const CrashRecord& record, const QDateTime& at) const {
    QJsonArray frames;  // oldest call first
    QJsonArray images;
    QSet<QString> seen;
    for (auto it = record.frames.crbegin(); it != record.frames.crend(); ++it) {
        QJsonObject frame{{QStringLiteral("instruction_addr"), hex(it->address)}};
        if (!it->module.isEmpty()) {
            frame.insert(QStringLiteral("package"), it->module);
            frame.insert(QStringLiteral("image_addr"), hex(it->moduleBase));
            // Without symbols, module name plus offset serves as the function name: address 0x7123
            // in "/usr/lib/libfoo.so" loaded at 0x7000 gives "libfoo.so+0x123". The offset does
            // not depend on where the module was loaded in that run.
            frame.insert(QStringLiteral("function"),
                         QStringLiteral("%1+%2").arg(it->module.section(u'/', -1), hex(it->address - it->moduleBase)));
            // Several frames usually share a module, but each module is listed as an image only
            // once.
            if (!seen.contains(it->module)) {
                seen.insert(it->module);
                images.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("elf")},
                                          {QStringLiteral("code_file"), it->module},
                                          {QStringLiteral("image_addr"), hex(it->moduleBase)}});
            }
        }
        frames.append(frame);
    }
    const QString name = signalName(record.signal);
    // The thread ID appears both in the exception and in the thread list, which ties the stack to
    // the thread that crashed.
    QJsonObject event{
        {QStringLiteral("event_id"), hexID(QUuid::createUuid())},
        {QStringLiteral("timestamp"), iso(at)},
        {QStringLiteral("platform"), QStringLiteral("native")},
        {QStringLiteral("level"), QStringLiteral("fatal")},
        {QStringLiteral("release"), m_options.release},
        {QStringLiteral("environment"), m_options.environment},
        {QStringLiteral("exception"),
         QJsonObject{{QStringLiteral("values"),
                      QJsonArray{QJsonObject{{QStringLiteral("type"), name},
                                             {QStringLiteral("value"), QStringLiteral("Fatal signal %1").arg(record.signal)},
                                             {QStringLiteral("thread_id"), record.thread},
                                             {QStringLiteral("mechanism"),
                                              QJsonObject{{QStringLiteral("type"), QStringLiteral("signalhandler")},
                                                          {QStringLiteral("handled"), false},
                                                          {QStringLiteral("meta"),
                                                           QJsonObject{{QStringLiteral("signal"),
                                                                        QJsonObject{{QStringLiteral("number"), record.signal},
                                                                                    {QStringLiteral("name"), name}}}}}}},
                                             {QStringLiteral("stacktrace"), QJsonObject{{QStringLiteral("frames"), frames}}}}}}}},
        {QStringLiteral("threads"),
         QJsonObject{{QStringLiteral("values"), QJsonArray{QJsonObject{{QStringLiteral("id"), record.thread},
                                                                       {QStringLiteral("crashed"), true},
                                                                       {QStringLiteral("current"), true}}}}}},
        {QStringLiteral("debug_meta"), QJsonObject{{QStringLiteral("images"), images}}},
    };
    if (!record.userID.isEmpty()) event.insert(QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), record.userID}});
    return event;
}

// A failure is logged and nothing more, so trouble with crash reporting does not stop the
// application.
void CrashReporter::saveSession() {
    if (!writePrivately(m_storage.filePath(kSessionFile), QJsonDocument(m_session).toJson(QJsonDocument::Compact)))
        crashLogger().error(QStringLiteral("Could not keep the session for crash reports"));
}

void CrashReporter::writeSession(const QString& status, bool init) {
    saveSession();
    queueEnvelope({{"session", sessionUpdate(m_session, status, init)}});
}

// The user is kept in two places: the signal writer's copy ends up in crash events, and "did" in
// session updates. Only the first needs recordSafe, since JSON escapes control characters itself.
// The session is saved at once, so a crash right afterwards is still tied to this user; no
// envelope is queued.
void CrashReporter::setUser(const std::optional<QString>& userID) {
    m_user = userID;
    crash::setCrashUser(userID ? recordSafe(*userID) : QByteArray());
    if (userID)
        m_session.insert(QStringLiteral("did"), *userID);
    else
        m_session.remove(QStringLiteral("did"));
    saveSession();
}

// An envelope is a header line followed by two lines for each item, its own header and its body.
// Compact JSON escapes line breaks, so each part stays on one line.
void CrashReporter::queueEnvelope(const QList<QPair<QByteArray, QJsonObject>>& items) {
    if (items.isEmpty()) return;
    QByteArray envelope =
        QJsonDocument(QJsonObject{{QStringLiteral("event_id"), hexID(QUuid::createUuid())}}).toJson(QJsonDocument::Compact) +
        '\n';
    for (const auto& [type, payload] : items) {
        // The length counts UTF-8 bytes, not characters: {"a":"é"} has 9 characters but a length
        // of 10.
        const QByteArray body = QJsonDocument(payload).toJson(QJsonDocument::Compact);
        envelope += QJsonDocument(
                        QJsonObject{{QStringLiteral("type"), QString::fromLatin1(type)}, {QStringLiteral("length"), body.size()}})
                        .toJson(QJsonDocument::Compact) +
                    '\n' + body + '\n';
    }
    // The milliseconds are padded to 15 digits so that sorting by name is sorting by time:
    // 1700000000000 gives "001700000000000-". The random part keeps two envelopes of the same
    // millisecond apart.
    const QString name = QStringLiteral("%1-%2.envelope")
                             .arg(m_now().toMSecsSinceEpoch(), 15, 10, QChar(u'0'))
                             .arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    if (!writePrivately(m_storage.filePath(kPendingDir + u'/' + name), envelope)) {
        crashLogger().error(QStringLiteral("Could not keep a crash report for sending"));
        return;
    }
    // Oldest dropped beyond the cap.
    QStringList pending = pendingEnvelopes();
    while (pending.size() > kMaxPending) QFile::remove(pending.takeFirst());
}

// Sorted by name and so oldest first. The cap in queueEnvelope drops from the front and sendNext
// posts from the front, so both rely on this order.
QStringList CrashReporter::pendingEnvelopes() const {
    QDir dir(m_storage.filePath(kPendingDir));
    QStringList files;
    for (const QString& name : dir.entryList({QStringLiteral("*.envelope")}, QDir::Files, QDir::Name))
        files.append(dir.filePath(name));
    return files;
}

// One pass runs at a time, over the list as it is now; envelopes queued meanwhile wait for the
// next call. When a pass is under way or there is no network manager, the call returns without
// starting anything.
void CrashReporter::sendPending() {
    if (m_sending || !m_network) return;
    m_sending = true;
    sendNext(pendingEnvelopes());
}

// Posts the first file and calls itself with the rest once the reply has finished, so a single
// request is in flight. An empty list ends the pass.
void CrashReporter::sendNext(QStringList files) {
    if (files.isEmpty() || !m_network) {
        m_sending = false;
        emit sendingFinished();
        return;
    }
    const QString path = files.takeFirst();
    QFile file(path);
    // A file that cannot be opened is passed over and stays on disk, so it does not block those
    // behind it.
    if (!file.open(QIODevice::ReadOnly)) return sendNext(std::move(files));
    QNetworkRequest request(m_dsn.envelopeUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-sentry-envelope"));
    request.setRawHeader("X-Sentry-Auth", m_dsn.authHeader(QString::fromLatin1(kClient)));
    // A redirect is not followed, so the key in the header goes to the DSN's host only. Its 3xx
    // status then counts as "keep for later" below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A transfer that stalls for 30 seconds is aborted and still ends in finished, so the pass
    // cannot hang on it.
    request.setTransferTimeout(30'000);
    QNetworkReply* reply = m_network->post(request, file.readAll());
    // With this as the context, the handler is dropped if the reporter is destroyed first; the
    // file then stays pending. The lambda is mutable because it clears or moves its own copy of
    // the list.
    connect(reply, &QNetworkReply::finished, this, [this, reply, path, files = std::move(files)]() mutable {
        reply->deleteLater();
        // Without an HTTP answer the attribute is missing and reads as 0, which leads to the last
        // branch.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 200 && status < 300) {
            QFile::remove(path);
        } else if (status >= 400 && status < 500 && status != 429) {
            // The same bytes would be refused again, so keeping them would only hold a place in
            // the queue. 429 is excluded because it asks for a later attempt.
            crashLogger().error(QStringLiteral("A crash report was refused with HTTP %1 and dropped").arg(status));
            QFile::remove(path);
        } else {
            // The service is unreachable or busy: keep the rest for the next start.
            crashLogger().info(QStringLiteral("Crash reports kept for later (HTTP %1)").arg(status));
            files.clear();
        }
        // If the list was cleared above, this call takes the first branch, which resets m_sending
        // and emits sendingFinished.
        sendNext(std::move(files));
    });
}

}  // namespace tx::platform
