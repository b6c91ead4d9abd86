#include "PulseTest.h"

#include "Audio/Pulse/LiveAudioProcessResolver.h"
#include "Audio/Pulse/ProcessAudioFinder.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tx;
using tx::test::appRoot;
using tx::test::CallApp;
using tx::test::PulseTest;

namespace {

AudioProcess process(qint32 pid, QString name, std::optional<QString> path, std::optional<QString> bundleID = {}) {
    return AudioProcess{pid, std::move(name), std::move(bundleID), std::move(path)};
}

std::optional<AudioProcess> findPid(const QList<AudioProcess>& processes, qint64 pid) {
    for (const AudioProcess& p : processes)
        if (p.pid == pid) return p;
    return std::nullopt;
}

}  // namespace

TEST(AudioProcessGroupTest, ApplicationDirectoryOfAnExecutable) {
    const QString home = QDir::homePath();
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
    const QList<AudioProcess> processes{
        process(10, QStringLiteral("zoom"), QStringLiteral("/opt/zoom/zoom")),
        process(11, QStringLiteral("pulse daemon"), std::nullopt),
        process(12, QStringLiteral("zoom helper"), QStringLiteral("/opt/zoom/cef/helper"), QStringLiteral("us.zoom.Zoom")),
    };
    const QList<AudioProcessGroup> groups = AudioProcessGroup::grouped(processes);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].name, QStringLiteral("zoom"));
    EXPECT_EQ(groups[0].id(), QStringLiteral("/opt/zoom"));
    EXPECT_EQ(groups[0].appBundlePath, QStringLiteral("/opt/zoom"));
    EXPECT_EQ(groups[0].bundleIdentifier, QStringLiteral("us.zoom.Zoom"));  // from the second process
    EXPECT_EQ(groups[0].pids(), (QList<qint32>{10, 12}));
    EXPECT_EQ(groups[1].name, QStringLiteral("pulse daemon"));
    EXPECT_EQ(groups[1].id(), QStringLiteral("pid-11"));
    EXPECT_EQ(groups[1].appBundlePath, std::nullopt);
    EXPECT_EQ(groups[1].primary().pid, 11);
    EXPECT_THROW(AudioProcessGroup(QStringLiteral("x"), std::nullopt, std::nullopt, {}), std::invalid_argument);
}

TEST(ProcessAudioFinderTest, SelectableCallApplications) {
    const QString self = QStringLiteral("/opt/talvoranex");
    const struct {
        QString name;
        std::optional<QString> path;
        bool selectable;
    } cases[] = {
        {QStringLiteral("Zoom"), QStringLiteral("/opt/zoom/zoom"), true},
        {QStringLiteral("Meet"), QDir::homePath() + QStringLiteral("/.local/share/Meet/meet"), true},
        {QStringLiteral("Zoom"), std::nullopt, false},
        {QStringLiteral("Talvoranex"), QStringLiteral("/opt/talvoranex/talvoranex"), false},  // our own install
        {QStringLiteral("PID 812"), QStringLiteral("/opt/zoom/zoom"), false},
        {QStringLiteral("pipewire"), QStringLiteral("/usr/bin/pipewire"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcessAudioFinder::isSelectableCallApp(c.name, c.path, self), c.selectable) << c.name.toStdString();
    EXPECT_EQ(ProcessAudioFinder::bestEffortName(1, RunningApplication{QStringLiteral("Example"), std::nullopt}),
              QStringLiteral("Example"));
}

TEST(LiveAudioProcessResolverTest, PrefersDirectoryThenIdentifierThenNames) {
    const QList<AudioProcess> running{
        process(20, QStringLiteral("meet"), QStringLiteral("/opt/meet/meet"), QStringLiteral("com.example.Call")),
        process(30, QStringLiteral("call"), QStringLiteral("/opt/call/call")),
        process(31, QStringLiteral("call helper"), QStringLiteral("/opt/call/helper")),
        process(40, QStringLiteral("Call"), std::nullopt),
    };
    LiveAudioProcessResolver resolver([running] { return running; });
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
    CallApp app(server(), appRoot());
    QProcess plainPlayer;
    plainPlayer.setProcessEnvironment(server().environment());
    plainPlayer.start(QStringLiteral("paplay"), {server().speechFile(3)});
    const qint64 appPID = app.play(server().speechFile(3));
    ASSERT_TRUE(plainPlayer.waitForStarted());
    ASSERT_TRUE(tx::test::waitUntil(
        [&] {
            const auto all = ProcessAudioFinder::runningAudioProcesses(false);
            return findPid(all, appPID) && findPid(all, plainPlayer.processId());
        },
        5000));

    const auto all = ProcessAudioFinder::runningAudioProcesses(false);
    const auto callApp = findPid(all, appPID);
    EXPECT_EQ(callApp->name, QStringLiteral("Example Call"));  // from its desktop entry
    EXPECT_EQ(callApp->bundleIdentifier, QStringLiteral("com.example.CallApp"));
    EXPECT_EQ(callApp->executablePath, app.executable());
    EXPECT_EQ(findPid(all, plainPlayer.processId())->executablePath,
              QFileInfo(QStringLiteral("/usr/bin/paplay")).canonicalFilePath());
    EXPECT_TRUE(ProcessAudioFinder::audioObjectID(static_cast<qint32>(appPID)).has_value());
    EXPECT_FALSE(ProcessAudioFinder::audioObjectID(0x7ffffff0).has_value());

    const auto groups = ProcessAudioFinder::runningAudioProcessGroups(true);
    ASSERT_EQ(groups.size(), 1);  // the installed application only; paplay and this test are no call apps
    EXPECT_EQ(groups[0].name, CallApp::directoryName());
    EXPECT_EQ(groups[0].appBundlePath, appRoot() + QLatin1Char('/') + CallApp::directoryName());
    EXPECT_EQ(groups[0].bundleIdentifier, QStringLiteral("com.example.CallApp"));
    EXPECT_EQ(groups[0].pids(), QList<qint32>{static_cast<qint32>(appPID)});

    CaptureTarget target(1, std::nullopt, std::nullopt, std::nullopt, groups[0].appBundlePath);
    EXPECT_EQ(LiveAudioProcessResolver().resolve(target), QList<qint32>{static_cast<qint32>(appPID)});
    plainPlayer.kill();
    plainPlayer.waitForFinished();
}
