/*
 * Tests how processes that use sound are named, grouped into applications and matched to a capture
 * target. Most tests feed made-up paths, records and desktop entries to the code, so their results
 * don't depend on what is installed or running. The last one starts two real players on the
 * private server and follows them the whole way: from the listing, through the groups, to the PIDs
 * the resolver returns. The application directory ties these steps together, since it decides
 * which processes form a group and is what a target is matched by first.
 */
#include "PulseTest.h"

#include "Audio/Pulse/LiveAudioProcessResolver.h"
#include "Audio/Pulse/ProcessAudioFinder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tx;
using tx::test::appRoot;
using tx::test::CallApp;
using tx::test::PulseTest;

namespace {

// Takes the path before the identifier, unlike AudioProcess itself, so that the identifier, which
// few cases need, can be left out.
AudioProcess process(qint32 pid, QString name, std::optional<QString> path, std::optional<QString> bundleID = {}) {
    return AudioProcess{pid, std::move(name), std::move(bundleID), std::move(path)};
}

// Takes a qint64 because QProcess::processId() returns one. The result is a copy, so it may
// outlive the list it was found in.
std::optional<AudioProcess> findPid(const QList<AudioProcess>& processes, qint64 pid) {
    for (const AudioProcess& p : processes)
        if (p.pid == pid) return p;
    return std::nullopt;
}

}  // namespace

TEST(AudioProcessGroupTest, ApplicationDirectoryOfAnExecutable) {
    const QString home = QDir::homePath();
    // The directory is the first folder below a known root, however deep the executable lies:
    // /usr/lib64/teams/bin/teams gives /usr/lib64/teams, as a bin further down does no harm. Under
    // /snap this leaves out the revision, here 231, so the result stays the same across updates. A
    // relative path or none at all gives nothing.
    const struct {
        std::optional<QString> executable;
        std::optional<QString> directory;
    } cases[] = {
        {QStringLiteral("/opt/zoom/zoom"), QStringLiteral("/opt/zoom")},
        {QStringLiteral("/opt/zoom/cef/zoom helper"), QStringLiteral("/opt/zoom")},
        {QStringLiteral("/usr/lib/firefox/firefox"), QStringLiteral("/usr/lib/firefox")},
        {QStringLiteral("/usr/lib64/teams/bin/teams"), QStringLiteral("/usr/lib64/teams")},
        {QStringLiteral("/usr/local/lib/app/run"), QStringLiteral("/usr/local/lib/app")},
        {QStringLiteral("/usr/share/skype/skype"), QStringLiteral("/usr/share/skype")},
        {home + QStringLiteral("/.local/share/Meet/meet"), home + QStringLiteral("/.local/share/Meet")},
        {QStringLiteral("/snap/zoom-client/231/zoom/zoom"), QStringLiteral("/snap/zoom-client")},
        {QStringLiteral("/usr/bin/paplay"), std::nullopt},  // a bin directory is no application
        {QStringLiteral("/opt/bin/tool"), std::nullopt},
        {QStringLiteral("/opt/tool"), std::nullopt},         // directly in the root
        {QStringLiteral("/usr/libexec/x/y"), std::nullopt},  // not below /usr/lib
        {QStringLiteral("opt/zoom/zoom"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AudioProcessGroup::appBundlePathFromExecutable(c.executable), c.directory)
            << c.executable.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(AudioProcessGroupTest, GroupsHelpersUnderTheirApplicationDirectory) {
    // The helper is kept apart from its main process by an unrelated one, so grouping has to work
    // across the whole list and not just on neighbours.
    const QList<AudioProcess> processes{
        process(10, QStringLiteral("zoom"), QStringLiteral("/opt/zoom/zoom")),
        process(11, QStringLiteral("pulse daemon"), std::nullopt),
        process(12, QStringLiteral("zoom helper"), QStringLiteral("/opt/zoom/cef/helper"), QStringLiteral("us.zoom.Zoom")),
    };
    const QList<AudioProcessGroup> groups = AudioProcessGroup::grouped(processes);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].name, QStringLiteral("zoom"));
    // A group with a directory uses it as its id; one without falls back to "pid-" and the
    // process's PID, as the second group shows.
    EXPECT_EQ(groups[0].id(), QStringLiteral("/opt/zoom"));
    EXPECT_EQ(groups[0].appBundlePath, QStringLiteral("/opt/zoom"));
    EXPECT_EQ(groups[0].bundleIdentifier, QStringLiteral("us.zoom.Zoom"));  // from the second process
    EXPECT_EQ(groups[0].pids(), (QList<qint32>{10, 12}));
    EXPECT_EQ(groups[1].name, QStringLiteral("pulse daemon"));
    EXPECT_EQ(groups[1].id(), QStringLiteral("pid-11"));
    EXPECT_EQ(groups[1].appBundlePath, std::nullopt);
    EXPECT_EQ(groups[1].primary().pid, 11);
    // A group without processes can't be built, so primary() has a process to return.
    EXPECT_THROW(AudioProcessGroup(QStringLiteral("x"), std::nullopt, std::nullopt, {}), std::invalid_argument);
}

// A few installed desktop entries and the processes of a desktop: each is
// named, identified and offered as its entry says, wherever it is installed.
TEST(ProcessAudioFinderTest, NamesProcessesFromTheirDesktopEntries) {
    QTemporaryDir dir;
    const QString apps = dir.filePath(QStringLiteral("applications"));
    // The file name may contain a subfolder, hence the mkpath of its parent. The QFile closes at
    // the end of the lambda, so the text is on disk before the entries are parsed.
    const auto install = [&](const QString& file, const QString& body) {
        QDir().mkpath(QFileInfo(apps + QLatin1Char('/') + file).absolutePath());
        QFile entry(apps + QLatin1Char('/') + file);
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(("[Desktop Entry]\nType=Application\n" + body).toUtf8());
    };
    // Exec names a launcher that none of the processes below runs; they have other executables in
    // the same folder or beneath it.
    install(QStringLiteral("browsy.desktop"),
            QStringLiteral("Name=Browsy\nIcon=browsy\nExec=/opt/vendorx/browsy/browsy-launcher %U\nStartupWMClass=browsy-stable\n"));
    install(QStringLiteral("org.example.Talk.desktop"),
            QStringLiteral("Name=Talk\nExec=/usr/bin/flatpak run org.example.Talk\nX-Flatpak=org.example.Talk\n"));
    install(QStringLiteral("softphone.desktop"), QStringLiteral("Name=Soft Phone\nExec=/usr/bin/softphone\n"));
    // Exec matches no process here, which leaves StartupWMClass as the way to this entry. It
    // differs from the process name "dialer" in case.
    install(QStringLiteral("kde/dialer.desktop"), QStringLiteral("Name=Dialer App\nExec=dialer-not-installed\nStartupWMClass=Dialer\n"));
    // Hidden entries must be dropped. If this one were kept, its Exec would match process 400
    // below, which is expected to keep its own name and have no identifier.
    install(QStringLiteral("gone.desktop"), QStringLiteral("Name=Gone\nHidden=true\nExec=/usr/bin/paplay\n"));
    const QList<DesktopEntry> entries = DesktopEntries::parse({apps});
    // Five files were written and the hidden one is left out.
    ASSERT_EQ(entries.size(), 4);
    // The subfolder becomes part of the id, joined by a dash: kde/dialer.desktop gives kde-dialer.
    // Its second place fits an order by id, between browsy and org.example.Talk.
    EXPECT_EQ(entries[1].id, QStringLiteral("kde-dialer"));

    const qint32 self = static_cast<qint32>(QCoreApplication::applicationPid());
    // Process 200 has a path that no entry mentions and is found through the application id in its
    // record. Process 402 has neither name nor path, so its name is made from the PID and it is
    // not offered, though its identifier is kept. The last record carries this test's own PID and
    // lies in the folder passed to isSelectableCallApp, so it is refused despite having an
    // application folder of its own.
    const struct {
        ProcessRecord record;
        QString name;
        std::optional<QString> id;
        bool callApp;
    } cases[] = {
        {{100, QStringLiteral("Browsy"), QStringLiteral("browsy"), QStringLiteral("/opt/vendorx/browsy/browsy")},
         QStringLiteral("Browsy"), QStringLiteral("browsy"), true},  // under /opt, named by its entry, not its vendor's folder
        {{101, {}, QStringLiteral("browsy-render"), QStringLiteral("/opt/vendorx/browsy/renderer/render")},
         QStringLiteral("Browsy"), QStringLiteral("browsy"), true},
        {{200, QStringLiteral("talk"), QStringLiteral("talk"), QStringLiteral("/app/bin/talk"), QStringLiteral("org.example.Talk")},
         QStringLiteral("Talk"), QStringLiteral("org.example.Talk"), true},
        {{300, {}, QStringLiteral("softphone"), QStringLiteral("/usr/bin/softphone")}, QStringLiteral("Soft Phone"),
         QStringLiteral("softphone"), true},
        {{301, {}, QStringLiteral("dialer"), QStringLiteral("/usr/libexec/dialer")}, QStringLiteral("Dialer App"),
         QStringLiteral("kde-dialer"), true},  // by StartupWMClass
        {{400, QStringLiteral("paplay"), QStringLiteral("paplay"), QStringLiteral("/usr/bin/paplay")}, QStringLiteral("paplay"),
         std::nullopt, false},  // no entry, in a bin folder
        {{401, {}, QStringLiteral("zoomish"), QStringLiteral("/opt/zoomish/zoomish")}, QStringLiteral("zoomish"), std::nullopt,
         true},  // no entry, in an application folder of its own
        {{402, {}, {}, std::nullopt, std::nullopt, QStringLiteral("org.example.Scoped")}, QStringLiteral("PID 402"),
         QStringLiteral("org.example.Scoped"), false},
        {{self, QStringLiteral("Talvoranex"), {}, QStringLiteral("/opt/talvoranex/talvoranex")}, QStringLiteral("Talvoranex"),
         std::nullopt, false},  // never itself
    };
    QList<AudioProcess> described;
    for (const auto& c : cases) {
        // Adds the PID to the message of any check that fails in this round.
        SCOPED_TRACE(c.record.pid);
        const AudioProcess process = ProcessAudioFinder::describe(c.record, entries);
        EXPECT_EQ(process.name, c.name);
        EXPECT_EQ(process.bundleIdentifier, c.id);
        // The path is passed on unchanged, since grouping works out the application directory from
        // it.
        EXPECT_EQ(process.executablePath, c.record.executablePath);
        EXPECT_EQ(ProcessAudioFinder::isSelectableCallApp(process, QStringLiteral("/opt/talvoranex")), c.callApp);
        described.append(process);
    }

    const QList<AudioProcessGroup> groups = AudioProcessGroup::grouped(described);
    // Stops here if there are fewer groups, because the checks below index the first two.
    ASSERT_GE(groups.size(), 2);
    EXPECT_EQ(groups[0].name, QStringLiteral("Browsy"));
    // The directory is the first folder below /opt, here the vendor's, while the group's name
    // comes from its processes. 100 and 101 share that folder and so form one group.
    EXPECT_EQ(groups[0].appBundlePath, QStringLiteral("/opt/vendorx"));
    EXPECT_EQ(groups[0].pids(), (QList<qint32>{100, 101}));
    EXPECT_EQ(groups[1].name, QStringLiteral("Talk"));
    // /app/bin lies below none of the known roots, so this process has a group without a
    // directory.
    EXPECT_EQ(groups[1].appBundlePath, std::nullopt);
}

// The entries are parsed once and again when their folder changes.
TEST(ProcessAudioFinderTest, ReadsTheInstalledEntriesAgainOnlyAfterTheirFolderChanged) {
    QTemporaryDir dir;
    // The environment belongs to the whole process, so the old value is put back at the end for
    // the tests that follow.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    const QString apps = dir.filePath(QStringLiteral("applications"));
    QDir().mkpath(apps);
    const auto write = [&](const QString& id, const QString& name) {
        QFile entry(apps + QLatin1Char('/') + id + QStringLiteral(".desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=/opt/x/x\n").arg(name).toUtf8());
    };
    // Asks for the installed entries anew at each call and gives an empty name if the id is not
    // among them.
    const auto named = [](const QString& id) {
        const QList<DesktopEntry> entries = DesktopEntries::installed();
        const auto found = std::find_if(entries.begin(), entries.end(), [&](const DesktopEntry& e) { return e.id == id; });
        return found != entries.end() ? found->name : QString();
    };
    write(QStringLiteral("org.example.First"), QStringLiteral("First"));
    // This lookup has the folder read before the second file exists, so the second name can be
    // found only if the entries are read again.
    EXPECT_EQ(named(QStringLiteral("org.example.First")), QStringLiteral("First"));
    write(QStringLiteral("org.example.Second"), QStringLiteral("Second"));  // a new file changes the folder
    EXPECT_EQ(named(QStringLiteral("org.example.Second")), QStringLiteral("Second"));
    qputenv("XDG_DATA_HOME", dataHome);
}

TEST(LiveAudioProcessResolverTest, PrefersDirectoryThenIdentifierThenNames) {
    // Set up so that each way of matching leads elsewhere: the identifier to 20, the directory to
    // 30 and 31, the name "Call" to 40. The name "call" of process 30 differs from it in case
    // alone, so a match that ignored case would show.
    const QList<AudioProcess> running{
        process(20, QStringLiteral("meet"), QStringLiteral("/opt/meet/meet"), QStringLiteral("com.example.Call")),
        process(30, QStringLiteral("call"), QStringLiteral("/opt/call/call")),
        process(31, QStringLiteral("call helper"), QStringLiteral("/opt/call/helper")),
        process(40, QStringLiteral("Call"), std::nullopt),
    };
    // The resolver takes its processes from this function, so the test needs no sound server.
    LiveAudioProcessResolver resolver([running] { return running; });
    // In the first case directory and identifier both match and the directory wins; in the second
    // nothing runs in the directory, so the identifier decides. "call helper" is the name of 31
    // alone, yet its whole group comes back. In the last case the listed PIDs decide: 99 is not
    // running and drops out, and 31 stays before 20 as the target lists them, not as they run.
    const struct {
        CaptureTarget target;
        QList<qint32> expected;
    } cases[] = {
        {CaptureTarget(1, std::nullopt, QStringLiteral("com.example.Call"), std::nullopt, QStringLiteral("/opt/call")), {30, 31}},
        {CaptureTarget(1, std::nullopt, QStringLiteral("com.example.Call"), std::nullopt, QStringLiteral("/opt/gone")), {20}},
        {CaptureTarget(1, std::nullopt, std::nullopt, QStringLiteral("Call")), {40}},             // group name first
        {CaptureTarget(1, std::nullopt, std::nullopt, QStringLiteral("call helper")), {30, 31}},  // then process name
        {CaptureTarget(99, QList<qint32>{99, 31, 20}, std::nullopt, QStringLiteral("nothing")), {31, 20}},
    };
    for (const auto& c : cases) EXPECT_EQ(resolver.resolve(c.target), c.expected);
}

TEST_F(PulseTest, ListsTheSoundServerClientsWithTheirApplications) {
    // This player is a copy of paplay in an application folder, and the other is paplay in its
    // usual place. They run the same program, so the different results below come from where it is
    // installed.
    CallApp app(server(), appRoot());
    QProcess plainPlayer;
    plainPlayer.setProcessEnvironment(server().environment());
    // Three repeats last about fifteen seconds, long enough for both players to be still connected
    // during the checks.
    plainPlayer.start(QStringLiteral("paplay"), {server().speechFile(3)});
    const qint64 appPID = app.play(server().speechFile(3));
    ASSERT_TRUE(plainPlayer.waitForStarted());
    // A started process is not yet a client of the server, so the test waits until both are
    // listed. The lookups below are dereferenced on the strength of this.
    ASSERT_TRUE(tx::test::waitUntil(
        [&] {
            // With false the list also holds processes that are no call applications, such as the
            // plain player; the groups further down are asked for with true.
            const auto all = ProcessAudioFinder::runningAudioProcesses(false);
            return findPid(all, appPID) && findPid(all, plainPlayer.processId());
        },
        5000));

    const auto all = ProcessAudioFinder::runningAudioProcesses(false);
    EXPECT_FALSE(findPid(all, QCoreApplication::applicationPid()));  // this process is a client too, never listed
    const auto callApp = findPid(all, appPID);
    EXPECT_EQ(callApp->name, QStringLiteral("Example Call"));  // from its desktop entry
    EXPECT_EQ(callApp->bundleIdentifier, QStringLiteral("com.example.CallApp"));
    EXPECT_EQ(callApp->executablePath, app.executable());
    // The listed path is that of the real file, and /usr/bin/paplay may be a symbolic link, so the
    // expected path is resolved as well.
    EXPECT_EQ(findPid(all, plainPlayer.processId())->executablePath,
              QFileInfo(QStringLiteral("/usr/bin/paplay")).canonicalFilePath());
    EXPECT_TRUE(ProcessAudioFinder::audioObjectID(static_cast<qint32>(appPID)).has_value());
    // This PID is far above the highest that Linux gives out, so no process can have it.
    EXPECT_FALSE(ProcessAudioFinder::audioObjectID(0x7ffffff0).has_value());

    const auto groups = ProcessAudioFinder::runningAudioProcessGroups(true);
    ASSERT_EQ(groups.size(), 1);  // the installed application only; paplay and this test are no call apps
    EXPECT_EQ(groups[0].name, QStringLiteral("Example Call"));  // its entry's name, not its folder's
    EXPECT_EQ(groups[0].appBundlePath, appRoot() + QLatin1Char('/') + CallApp::directoryName());
    EXPECT_EQ(groups[0].bundleIdentifier, QStringLiteral("com.example.CallApp"));
    EXPECT_EQ(groups[0].pids(), QList<qint32>{static_cast<qint32>(appPID)});

    // The directory is the one useful hint in this target, as identifier and name are left empty.
    // The resolver is made without a function here and so looks at the processes really running.
    CaptureTarget target(1, std::nullopt, std::nullopt, std::nullopt, groups[0].appBundlePath);
    EXPECT_EQ(LiveAudioProcessResolver().resolve(target), QList<qint32>{static_cast<qint32>(appPID)});
    // The speech would go on for several seconds, so the player is ended here rather than waited
    // for.
    plainPlayer.kill();
    plainPlayer.waitForFinished();
}
