#include "DevBackend.h"
#include "Platform/CrashReporting/CrashReporter.h"
#include "WaitUntil.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tx;
using namespace tx::platform;

namespace {

TEST(CrashDsn, AcceptsAKeyedProjectAddressOverHttpsOrToThisMachine) {
    const auto dsn = CrashDsn::parse("https://abc123@errors.example.com/reports/42");
    ASSERT_TRUE(dsn);
    EXPECT_EQ(dsn->publicKey, "abc123");
    EXPECT_EQ(dsn->projectID, "42");
    EXPECT_EQ(dsn->envelopeUrl(), QUrl("https://errors.example.com/reports/api/42/envelope/"));
    EXPECT_EQ(CrashDsn::parse("http://k@127.0.0.1:9000/7")->envelopeUrl(), QUrl("http://127.0.0.1:9000/api/7/envelope/"));
    for (const char* refused : {"http://k@errors.example.com/42", "https://errors.example.com/42",
                                "https://k:secret@h.example/42", "https://k@errors.example.com/", "ftp://k@errors.example.com/42",
                                "", "not a dsn", "https://k@errors.example.com/4%2F2"})
        EXPECT_FALSE(CrashDsn::parse(refused)) << refused;
    EXPECT_EQ(releaseName("0.1.0"), "talvoranex-linux@0.1.0");
    EXPECT_EQ(releaseName(""), "talvoranex-linux@0.0.0");
}

class CrashReporting : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(backend.start(0), 0);
        dsn = QStringLiteral("http://dev-crash-key@127.0.0.1:%1/7").arg(backend.port());
    }
    std::unique_ptr<CrashReporter> start() {
        return CrashReporter::start({dsn, QStringLiteral("test"), releaseName("0.1.0")}, QDir(storage.path()), &nam);
    }
    bool send(CrashReporter& reporter) {
        bool done = false;
        QObject::connect(&reporter, &CrashReporter::sendingFinished, [&] { done = true; });
        reporter.sendPending();
        return test::waitUntil([&] { return done; });
    }
    QList<QJsonObject> items(const QString& type) {
        QList<QJsonObject> found;
        for (const QJsonObject& envelope : backend.state().crashEnvelopes)
            for (const QJsonValue& item : envelope.value("items").toArray())
                if (item.toObject().value("type") == type) found.append(item.toObject().value("payload").toObject());
        return found;
    }

    dev::DevBackend backend;
    QNetworkAccessManager nam;
    QTemporaryDir storage;
    QString dsn;
};

TEST_F(CrashReporting, AFatalSignalIsReportedAtTheNextStartWithItsStackAndUser) {
    QProcess child;
    child.start(TX_CRASH_CHILD, {storage.path(), dsn, "user_42"});
    ASSERT_TRUE(child.waitForFinished(10000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

    auto reporter = start();
    ASSERT_TRUE(reporter);
    ASSERT_TRUE(send(*reporter));
    EXPECT_TRUE(reporter->pendingEnvelopes().isEmpty());

    const auto events = items("event");
    ASSERT_EQ(events.size(), 1);
    const QJsonObject event = events.first();
    EXPECT_EQ(event.value("level"), "fatal");
    EXPECT_EQ(event.value("release"), "talvoranex-linux@0.1.0");
    EXPECT_EQ(event.value("environment"), "test");
    EXPECT_EQ(event.value("user").toObject(), (QJsonObject{{"id", "user_42"}}));
    const QJsonObject exception = event.value("exception").toObject().value("values").toArray().first().toObject();
    EXPECT_EQ(exception.value("type"), "SIGSEGV");
    const QJsonArray frames = exception.value("stacktrace").toObject().value("frames").toArray();
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const QJsonValue& frame) {
        return frame.toObject().value("package").toString().endsWith("/crash-child") &&
               frame.toObject().value("function").toString().startsWith("crash-child+0x");
    }));
    EXPECT_FALSE(event.contains("breadcrumbs"));

    QStringList statuses;
    for (const QJsonObject& session : items("session")) statuses.append(session.value("status").toString());
    EXPECT_EQ(statuses, (QStringList{"ok", "crashed", "ok"}));  // the child's start, its crash, this start
    EXPECT_EQ(items("session").at(1).value("did"), "user_42");
}

TEST_F(CrashReporting, NothingStartsWithoutADsnAndUnsentReportsStayFewAndWaitForTheService) {
    EXPECT_FALSE(CrashReporter::start({"", "test", releaseName("")}, QDir(storage.path()), &nam));
    EXPECT_TRUE(QDir(storage.path()).isEmpty());

    for (int run = 0; run < 8; ++run) start();  // each run queues its start and its end
    auto reporter = start();
    EXPECT_EQ(reporter->pendingEnvelopes().size(), CrashReporter::kMaxPending);

    backend.setFault("POST", "/api/<arg>/envelope/", {.status = 503});
    ASSERT_TRUE(send(*reporter));
    EXPECT_EQ(reporter->pendingEnvelopes().size(), CrashReporter::kMaxPending);
    backend.clearFaults();
    ASSERT_TRUE(send(*reporter));
    EXPECT_TRUE(reporter->pendingEnvelopes().isEmpty());
    EXPECT_EQ(backend.state().crashEnvelopes.size(), CrashReporter::kMaxPending);
}

TEST_F(CrashReporting, ReportFoldersAndFilesAreTheUsersOnlyWhateverTheUmask) {
    // Folders left open by an earlier version, and a umask that opens new files to everyone.
    const QString root = storage.filePath("reports");
    ASSERT_TRUE(QDir(root).mkpath("pending"));
    for (const QString& folder : {root, root + "/pending"}) QFile::setPermissions(folder, QFileDevice::Permissions(0x7755));
    const mode_t umaskBefore = ::umask(0);
    const auto modes = [&root] {
        QStringList found;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        found << QStringLiteral("%1 %2").arg(root).arg(QFileInfo(root).permissions(), 0, 16);
        while (it.hasNext()) {
            const QFileInfo entry(it.next());
            found << QStringLiteral("%1 %2").arg(entry.filePath()).arg(entry.permissions(), 0, 16);
        }
        return found;
    };
    const auto expectPrivate = [&](const char* when) {
        const QStringList entries = modes();
        EXPECT_GE(entries.size(), 3) << when;
        for (const QString& entry : entries) {
            const bool folder = QFileInfo(entry.section(' ', 0, -2)).isDir();
            // Owner and user bits as Qt reports them: 0x7700 for rwx, 0x6600 for rw; nothing for group or others.
            EXPECT_TRUE(entry.endsWith(folder ? " 7700" : " 6600")) << when << ": " << entry.toStdString();
        }
    };

    QProcess child;
    child.start(TX_CRASH_CHILD, {root, dsn, "user_42"});
    ASSERT_TRUE(child.waitForFinished(10000));
    expectPrivate("after a crash");
    {
        auto reporter = CrashReporter::start({dsn, QStringLiteral("test"), releaseName("0.1.0")}, QDir(root), &nam);
        ASSERT_TRUE(reporter);
        reporter->setUser(QStringLiteral("user_42"));
        expectPrivate("while running");
    }
    expectPrivate("after the run");
    ::umask(umaskBefore);
}

}  // namespace
