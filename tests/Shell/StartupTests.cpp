/*
 * Covers the two ends of the application's life: stopping at startup when its configuration can't
 * be resolved, and relaunching itself. The startup cases run the real binary as a child process
 * with a controlled environment and compare its exit and error output. The relaunch test stays
 * in-process, passing in the launch and quit steps and reading the captured log.
 */
#include "Platform/BundleInfo.h"
#include "Shell/AppRelauncher.h"

#include "Core/Logging.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace tx;

namespace {

#ifdef NDEBUG
constexpr bool kReleaseBuild = true;
#else
constexpr bool kReleaseBuild = false;
#endif

}  // namespace

struct StartupCase {
    const char* name;
    QStringList environment;
    bool releaseOnly;  // development builds fall back to a placeholder key
    QByteArray stderrText;
};

// Found by googletest through the type's namespace, so it has to stay beside StartupCase; failures
// then show the case name instead of raw bytes.
void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.name; }

class UnresolvableConfiguration : public testing::TestWithParam<StartupCase> {};

TEST_P(UnresolvableConfiguration, StopsBeforeAnyWindowWithTheErrorText) {
#ifndef TX_APP_BINARY
    GTEST_SKIP() << "the application is not part of this build";
#else
    const StartupCase& c = GetParam();
    if (c.releaseOnly && !kReleaseBuild) GTEST_SKIP() << "development builds fall back to a placeholder key";
    const QVariantMap info = platform::mainBundleInfo();
    if (info.contains("TXClerkPublishableKey") || info.contains("TXBackendURL"))
        GTEST_SKIP() << "this build has a publishable key or backend address built in";
    QProcess app;
    // Starts out empty and replaces the inherited environment, so a key or address set in the
    // developer's own shell can't reach the child.
    QProcessEnvironment environment;
    environment.insert("PATH", "/usr/bin:/bin");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Splits at the first equals sign and keeps later ones in the value. "BACKEND_URL=" gives the
    // name with an empty value, which is set but blank, not absent.
    for (const QString& entry : c.environment) environment.insert(entry.section('=', 0, 0), entry.section('=', 1));
    app.setProcessEnvironment(environment);
    app.start(TX_APP_BINARY, {});
    // False if the process could not start or is still running after 20 seconds, as it would be if
    // it had opened a window and stayed.
    ASSERT_TRUE(app.waitForFinished(20000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(app.exitCode(), 0);
    // Compares the whole output, so any extra line the application writes to standard error fails
    // the case.
    EXPECT_EQ(app.readAllStandardError(), c.stderrText);
#endif
}

INSTANTIATE_TEST_SUITE_P(Startup, UnresolvableConfiguration,
                         testing::Values(StartupCase{"NoPublishableKey", {}, true, "CLERK_PUBLISHABLE_KEY is not set\n"},
                                         StartupCase{"EmptyBackendURL",
                                                     {"CLERK_PUBLISHABLE_KEY=pk_test_x", "BACKEND_URL="},
                                                     false,
                                                     "Failed to resolve a valid BACKEND_URL: \n"}),
                         [](const testing::TestParamInfo<StartupCase>& info) { return std::string(info.param.name); });

TEST(AppRelauncher, QuitsOnlyWhenTheNewInstanceStarted) {
    LogCapture capture;
    int quits = 0;
    QList<AppRelauncher::Launch> started;
    auto quit = [&] { ++quits; };
    AppRelauncher::relaunch(
        {"/usr/bin/true", {"-x"}},
        [&](const AppRelauncher::Launch& launch) {
            started.append(launch);
            // An empty string means the launch worked; text would be the reason it failed.
            return QString();
        },
        quit);
    EXPECT_EQ(quits, 1);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].arguments, QStringList{"-x"});

    // Uses the real launcher on a path that doesn't exist. The count staying at 1 shows that a
    // failed launch does not quit.
    AppRelauncher::relaunch({"/nonexistent/talvoranex", {}}, &AppRelauncher::startDetached, quit);
    EXPECT_EQ(quits, 1);
    const auto records = capture.records("relaunch");
    // Both attempts together leave three records, the failure last.
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0], (LogRecord{"relaunch", LogLevel::Info, "Relaunching to pick up a new TCC grant"}));
    EXPECT_EQ(records[2].level, LogLevel::Error);
    EXPECT_TRUE(records[2].message.startsWith("Relaunch failed, staying open: ")) << records[2].message.toStdString();
    // Longer than the prefix alone, so a reason has to follow it; its wording depends on the
    // system and is not compared.
    EXPECT_GT(records[2].message.size(), QString("Relaunch failed, staying open: ").size());
}
