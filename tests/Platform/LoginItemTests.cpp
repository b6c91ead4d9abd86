#include "Platform/LoginItem/AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tx::platform::AutostartEntry;
using Status = AutostartEntry::Status;

namespace {

QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

void write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// An executable file at `path`.
void makeProgram(const QString& path) {
    write(path, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

class AutostartEntryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString program = dir.filePath("bin/talvoranex");
    AutostartEntry::Locations locations{dir.filePath("home/autostart"),
                                        {dir.filePath("sys1/autostart"), dir.filePath("sys2/autostart")}};
    void SetUp() override { makeProgram(program); }
    AutostartEntry entry(const QString& executable) const { return AutostartEntry(executable, locations); }
    QString userFile() const { return locations.userDirectory + "/com.talvoranex.app.desktop"; }
    QString systemFile(int i) const { return locations.systemDirectories[i] + "/com.talvoranex.app.desktop"; }
};

}  // namespace

TEST_F(AutostartEntryTest, RegisterWritesTheEntryOnceAndUnregisterRemovesIt) {
    const auto item = entry(program);
    EXPECT_EQ(item.status(), Status::NotRegistered);
    ASSERT_TRUE(item.registerEntry());
    EXPECT_EQ(readAll(userFile()), "[Desktop Entry]\nType=Application\nName=Talvoranex\nExec=\"" + program +
                                       "\"\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    EXPECT_EQ(item.status(), Status::Enabled);

    // Registering again rewrites the same entry.
    ASSERT_TRUE(item.registerEntry());
    EXPECT_EQ(item.status(), Status::Enabled);
    EXPECT_EQ(QDir(locations.userDirectory).entryList(QDir::Files | QDir::Hidden), QStringList{"com.talvoranex.app.desktop"});

    ASSERT_TRUE(item.unregisterEntry());
    EXPECT_FALSE(QFile::exists(userFile()));
    EXPECT_EQ(item.status(), Status::NotRegistered);
    // Nothing to remove is no failure.
    EXPECT_TRUE(item.unregisterEntry());
}

TEST_F(AutostartEntryTest, ASystemEntryIsHiddenByAUserOverride) {
    write(systemFile(1), "[Desktop Entry]\nType=Application\nName=Talvoranex\nExec=" + program.toUtf8() + "\n");
    const auto item = entry(program);
    EXPECT_EQ(item.status(), Status::Enabled);

    ASSERT_TRUE(item.unregisterEntry());
    EXPECT_TRUE(readAll(userFile()).contains("Hidden=true\n"));
    EXPECT_TRUE(QFile::exists(systemFile(1)));
    EXPECT_EQ(item.status(), Status::NotRegistered);

    // Registering replaces the override.
    ASSERT_TRUE(item.registerEntry());
    EXPECT_EQ(item.status(), Status::Enabled);
}

TEST_F(AutostartEntryTest, AFolderThatCannotBeWrittenFailsAndChangesNothing) {
    // A file where the folder should be: unwritable even for root.
    write(dir.filePath("home/autostart"), "not a folder");
    const auto item = entry(program);
    const auto registered = item.registerEntry();
    ASSERT_FALSE(registered);
    EXPECT_FALSE(registered.error().isEmpty());
    EXPECT_EQ(item.status(), Status::NotRegistered);
    EXPECT_EQ(readAll(dir.filePath("home/autostart")), "not a folder");
}

TEST_F(AutostartEntryTest, APathWithSpacesPercentAndQuotesIsQuotedAndReadBack) {
    const QString odd = dir.filePath("my apps/100% \"tx\" $HOME `x` back\\slash/talvoranex");
    makeProgram(odd);
    const auto item = entry(odd);
    ASSERT_TRUE(item.registerEntry());
    const QString text = readAll(userFile());
    EXPECT_TRUE(text.contains(R"(100%% \\"tx\\" \\$HOME \\`x\\` back\\\\slash/talvoranex")")) << text.toStdString();
    EXPECT_EQ(item.status(), Status::Enabled);

    const QString exec = text.section("Exec=", 1).section('\n', 0, 0);
    // The escapes of a string value are undone before the Exec quoting.
    QString unescaped = exec;
    unescaped.replace("\\\\", "\\");
    EXPECT_EQ(AutostartEntry::splitExec(unescaped), QStringList{odd});
}

TEST_F(AutostartEntryTest, OnlyAUsableEntryCountsAsOn) {
    const QByteArray exec = "Exec=" + program.toUtf8() + " --minimised %U\n";
    struct Case {
        const char* name;
        QByteArray text;
        Status expected;
    };
    const Case cases[] = {
        {"plain", "[Desktop Entry]\nType=Application\n" + exec, Status::Enabled},
        {"hidden", "[Desktop Entry]\nType=Application\nHidden=true\n" + exec, Status::NotRegistered},
        {"disabled", "[Desktop Entry]\nType=Application\nX-GNOME-Autostart-enabled=false\n" + exec, Status::NotRegistered},
        {"no type", "[Desktop Entry]\n" + exec, Status::NotRegistered},
        {"other group only", "[Other]\nType=Application\n" + exec, Status::NotRegistered},
        {"garbage line", "[Desktop Entry]\nType=Application\nnonsense\n" + exec, Status::NotRegistered},
        {"missing program", "[Desktop Entry]\nType=Application\nExec=/nonexistent/talvoranex\n", Status::NotRegistered},
        {"program on PATH", "[Desktop Entry]\nType=Application\nExec=sh -c true\n", Status::Enabled},
        {"unbalanced quote", "[Desktop Entry]\nType=Application\nExec=\"" + program.toUtf8() + "\n", Status::NotRegistered},
        {"failing TryExec", "[Desktop Entry]\nType=Application\nTryExec=/nonexistent\n" + exec, Status::NotRegistered},
    };
    for (const Case& c : cases) {
        write(userFile(), c.text);
        EXPECT_EQ(entry(program).status(), c.expected) << c.name;
    }
    // The user's entry decides even over a usable system one.
    write(systemFile(0), "[Desktop Entry]\nType=Application\n" + exec);
    write(userFile(), "[Desktop Entry]\nType=Application\nHidden=true\n");
    EXPECT_EQ(entry(program).status(), Status::NotRegistered);
}

TEST(AutostartLocations, FollowTheEnvironmentAndIgnoreRelativePaths) {
    qputenv("XDG_CONFIG_HOME", "/tmp/cfg-home");
    qputenv("XDG_CONFIG_DIRS", "relative/dir:/etc/one::/etc/two");
    auto locations = AutostartEntry::locationsFromEnvironment();
    EXPECT_EQ(locations.userDirectory, "/tmp/cfg-home/autostart");
    EXPECT_EQ(locations.systemDirectories, (QStringList{"/etc/one/autostart", "/etc/two/autostart"}));

    qputenv("XDG_CONFIG_HOME", "relative");
    qunsetenv("XDG_CONFIG_DIRS");
    locations = AutostartEntry::locationsFromEnvironment();
    EXPECT_EQ(locations.userDirectory, QDir::homePath() + "/.config/autostart");
    EXPECT_EQ(locations.systemDirectories, QStringList{"/etc/xdg/autostart"});
    qunsetenv("XDG_CONFIG_HOME");
}
