#include "Platform/Permissions/PermissionsProbe.h"

#include "Core/Logging.h"

#include <gtest/gtest.h>

using namespace tx;
using namespace tx::platform;

namespace {

struct Launch {
    QString executable;
    QStringList arguments;
    bool operator==(const Launch&) const = default;
};

TEST(PermissionsProbe, OpensTheFirstInstalledSoundSettingsWithoutAShell) {
    struct Case {
        QStringList installed;
        QList<Launch> launches;
    };
    const QList<Case> cases{
        {{"pavucontrol", "gnome-control-center"}, {{"/usr/bin/gnome-control-center", {"sound"}}}},
        {{"systemsettings"}, {{"/usr/bin/systemsettings", {"kcm_pulseaudio"}}}},
        {{"pavucontrol"}, {{"/usr/bin/pavucontrol", {}}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        QList<Launch> launches;
        LogCapture log;
        // The pane never reaches the command line, whatever it holds.
        PermissionsProbe::openSettings(
            "Privacy_ScreenCapture; rm -rf ~",
            [&](const QString& program) { return c.installed.contains(program) ? "/usr/bin/" + program : QString(); },
            [&](const QString& executable, const QStringList& arguments) {
                launches.append({executable, arguments});
                return true;
            });
        EXPECT_EQ(launches, c.launches);
        EXPECT_EQ(log.records("permissions").size(), 1);
    }
}

TEST(PermissionsProbe, ScreenCaptureIsGrantedOnLinux) {
    SystemScreenCaptureAccess access;
    EXPECT_TRUE(access.preflight());
    EXPECT_TRUE(access.request());
}

}  // namespace
