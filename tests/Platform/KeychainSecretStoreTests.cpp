#include "Platform/Auth/SecretStore.h"

#include "Core/Logging.h"

#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tx;

namespace {

const QString kKey = QStringLiteral("auth.client-token");

QStringList filesUnder(const QString& path) {
    QStringList files;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
}

// Runs only inside with-secret-service.sh, which provides the Secret Service.
TEST(KeychainSecretStore, WritesReadsAndRemovesThroughTheSecretService) {
    if (qEnvironmentVariable("TX_SECRET_SERVICE") != QLatin1StringView("1"))
        GTEST_SKIP() << "needs the private Secret Service of with-secret-service.sh";
    LogCapture logs;
    KeychainSecretStore store(QStringLiteral("com.talvoranex.app.test"));
    EXPECT_EQ(QCoro::waitFor(store.read(kKey)).value(), std::optional<QString>());
    ASSERT_TRUE(QCoro::waitFor(store.write(kKey, QStringLiteral("client-token-1"))));
    EXPECT_FALSE(store.usesMemory());

    // A second store (a restart) finds it.
    KeychainSecretStore restarted(QStringLiteral("com.talvoranex.app.test"));
    EXPECT_EQ(QCoro::waitFor(restarted.read(kKey)).value(), std::optional<QString>("client-token-1"));
    ASSERT_TRUE(QCoro::waitFor(restarted.remove(kKey)));
    EXPECT_EQ(QCoro::waitFor(store.read(kKey)).value(), std::optional<QString>());
    EXPECT_TRUE(QCoro::waitFor(store.remove(kKey)));  // removing nothing succeeds
    EXPECT_TRUE(logs.records().isEmpty());
}

TEST(KeychainSecretStore, WithoutASecretServiceValuesStayInMemoryAndNoFileIsWritten) {
    if (qEnvironmentVariable("TX_SECRET_SERVICE") == QLatin1StringView("1")) GTEST_SKIP() << "a Secret Service is running";
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=") + home.path().toLocal8Bit() + "/no-bus");

    LogCapture logs;
    KeychainSecretStore store;
    ASSERT_TRUE(QCoro::waitFor(store.write(kKey, QStringLiteral("client-token-2"))));
    EXPECT_TRUE(store.usesMemory());
    EXPECT_EQ(QCoro::waitFor(store.read(kKey)).value(), std::optional<QString>("client-token-2"));
    ASSERT_TRUE(QCoro::waitFor(store.remove(kKey)));
    EXPECT_EQ(QCoro::waitFor(store.read(kKey)).value(), std::optional<QString>());

    EXPECT_EQ(logs.records("secret-store").size(), 1);
    EXPECT_EQ(logs.records("secret-store").first().level, LogLevel::Error);
    EXPECT_FALSE(logs.records("secret-store").first().message.contains("client-token"));
    EXPECT_TRUE(filesUnder(home.path()).isEmpty()) << filesUnder(home.path()).join(", ").toStdString();
}

}  // namespace
