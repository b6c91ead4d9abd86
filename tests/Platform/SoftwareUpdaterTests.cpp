#include "Platform/SoftwareUpdate/SoftwareUpdater.h"

#include "Core/Logging.h"
#include "Core/UserDefaults.h"

#include <QNetworkAccessManager>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "UpdateFeedServer.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

using namespace tx::platform;
using tx::test::FeedServer;

TEST(UpdateFeed, ParsesOnlyWellFormedFeeds) {
    const auto item = parseUpdateFeed(R"({"version":"1.4.2","release_page":"https://example.com/r/1.4.2","x":1})");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->displayVersion, "1.4.2");
    EXPECT_EQ(item->version, QVersionNumber(1, 4, 2));
    EXPECT_EQ(item->releasePage, QUrl("https://example.com/r/1.4.2"));

    const char* bad[] = {
        "",
        "[]",
        R"({"release_page":"https://example.com"})",
        R"({"version":"1.4.2"})",
        R"({"version":142,"release_page":"https://example.com"})",
        R"({"version":"1.4.2-beta","release_page":"https://example.com"})",
        R"({"version":"latest","release_page":"https://example.com"})",
        R"({"version":"1.4.2","release_page":"http://example.com"})",
        R"({"version":"1.4.2","release_page":"file:///tmp/x"})",
    };
    for (const char* body : bad) EXPECT_FALSE(parseUpdateFeed(body)) << body;
}

TEST(UpdateFeed, OnlyNewerVersionsAreUpdates) {
    const UpdateItem item{"1.4.2", QVersionNumber(1, 4, 2), QUrl("https://example.com")};
    EXPECT_TRUE(newerThan(item, QVersionNumber(1, 4, 1)));
    EXPECT_TRUE(newerThan(item, QVersionNumber(0, 9)));
    EXPECT_FALSE(newerThan(item, QVersionNumber(1, 4, 2)));
    EXPECT_FALSE(newerThan(item, QVersionNumber(1, 10)));
}

namespace {

struct RecordingDelegate : SoftwareUpdaterDelegate {
    QStringList events;
    void didFindValidUpdate(const QString& version) override { events.append("found " + version); }
    void didNotFindUpdate() override { events.append("none"); }
};

class SoftwareUpdaterTest : public ::testing::Test {
protected:
    SoftwareUpdater::Options options(QUrl feed) {
        return {.feedURL = feed,
                .runningVersion = QVersionNumber(2, 0),
                .settings = &settings,
                .network = &network,
                .openURL = [this](const QUrl& url) { opened.append(url); }};
    }
    // Automatic checks off, so only the checks a test starts run.
    void SetUp() override { settings.setValue(tx::userDefaults::kAutomaticallyChecksForUpdates, false); }

    QTemporaryDir dir;
    QSettings settings{dir.filePath("settings.conf"), QSettings::IniFormat};
    QNetworkAccessManager network;
    FeedServer feed;
    RecordingDelegate delegate;
    QList<QUrl> opened;
};

}  // namespace

TEST_F(SoftwareUpdaterTest, UserCheckFindsNewerReleaseAndInstallOpensItsPage) {
    SoftwareUpdater updater(options(feed.url()));
    updater.setDelegate(&delegate);
    EXPECT_FALSE(updater.canCheckForUpdates());
    updater.checkForUpdates();  // not started yet: ignored
    updater.startUpdater();
    EXPECT_TRUE(updater.canCheckForUpdates());

    QSignalSpy canCheck(&updater, &SoftwareUpdater::canCheckForUpdatesChanged);
    QSignalSpy finished(&updater, &SoftwareUpdater::userCheckFinished);
    updater.checkForUpdates();
    EXPECT_FALSE(updater.canCheckForUpdates());
    updater.checkForUpdates();  // joins the running check
    ASSERT_TRUE(finished.wait(5000));

    EXPECT_EQ(feed.requests, 1);
    EXPECT_EQ(delegate.events, QStringList{"found 2.0.1"});
    EXPECT_EQ(finished.at(0).at(0).value<SoftwareUpdater::CheckOutcome>(), SoftwareUpdater::CheckOutcome::UpdateAvailable);
    EXPECT_EQ(finished.at(0).at(1).toString(), "2.0.1");
    EXPECT_EQ(canCheck.size(), 2);
    EXPECT_TRUE(updater.canCheckForUpdates());

    updater.openReleasePage();
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.com/releases/2.0.1")});
}

TEST_F(SoftwareUpdaterTest, SameVersionIsNoUpdateAndFailuresReportNothingToTheDelegate) {
    SoftwareUpdater updater(options(feed.url()));
    updater.setDelegate(&delegate);
    updater.startUpdater();
    QSignalSpy finished(&updater, &SoftwareUpdater::userCheckFinished);
    tx::LogCapture capture;

    feed.body = R"({"version":"2.0","release_page":"https://example.com/r"})";
    updater.checkForUpdates();
    ASSERT_TRUE(finished.wait(5000));
    feed.status = QHttpServerResponse::StatusCode::InternalServerError;
    updater.checkForUpdates();
    ASSERT_TRUE(finished.wait(5000));
    feed.status = QHttpServerResponse::StatusCode::Ok;
    feed.body = "not json";
    updater.checkForUpdates();
    ASSERT_TRUE(finished.wait(5000));
    feed.body = R"({"version":"9.0","release_page":"https://example.com/r","pad":")" + QByteArray(200'000, 'x') + R"("})";
    updater.checkForUpdates();
    ASSERT_TRUE(finished.wait(5000));

    EXPECT_EQ(delegate.events, QStringList{"none"});
    using O = SoftwareUpdater::CheckOutcome;
    EXPECT_EQ(finished.at(0).at(0).value<O>(), O::UpToDate);
    EXPECT_EQ(finished.at(1).at(0).value<O>(), O::Failed);
    EXPECT_EQ(finished.at(2).at(0).value<O>(), O::Failed);
    EXPECT_EQ(finished.at(3).at(0).value<O>(), O::Failed);  // oversized feed
    QStringList failures;
    for (const tx::LogRecord& record : capture.records("software-update")) {
        if (record.level == tx::LogLevel::Error) failures.append(record.message);
    }
    ASSERT_EQ(failures.size(), 3);
    EXPECT_EQ(failures[0], "Update check failed: HTTP 500");
    EXPECT_EQ(failures[2], "Update check failed: feed too large");
    updater.openReleasePage();
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(SoftwareUpdaterTest, WithoutUsableFeedACheckFindsNothingAndAsksNoOne) {
    for (const QUrl& url : {QUrl(), QUrl(QStringLiteral("http://example.com/feed"))}) {
        RecordingDelegate recorder;
        SoftwareUpdater updater(options(url));
        updater.setDelegate(&recorder);
        updater.startUpdater();
        QSignalSpy finished(&updater, &SoftwareUpdater::userCheckFinished);
        updater.checkForUpdates();
        ASSERT_EQ(finished.size(), 1);
        EXPECT_EQ(finished.at(0).at(0).value<SoftwareUpdater::CheckOutcome>(), SoftwareUpdater::CheckOutcome::UpToDate);
        EXPECT_EQ(recorder.events, QStringList{"none"});
        EXPECT_TRUE(updater.canCheckForUpdates());
    }
    EXPECT_EQ(feed.requests, 0);
}

TEST_F(SoftwareUpdaterTest, AutomaticSettingIsStoredAndStartsABackgroundCheck) {
    SoftwareUpdater updater(options(feed.url()));
    updater.setDelegate(&delegate);
    EXPECT_FALSE(updater.automaticallyChecksForUpdates());
    QSignalSpy changed(&updater, &SoftwareUpdater::automaticallyChecksForUpdatesChanged);
    updater.setAutomaticallyChecksForUpdates(true);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(settings.value(tx::userDefaults::kAutomaticallyChecksForUpdates).toBool());

    QSignalSpy userFinished(&updater, &SoftwareUpdater::userCheckFinished);
    QSignalSpy canCheck(&updater, &SoftwareUpdater::canCheckForUpdatesChanged);
    updater.startUpdater();
    ASSERT_TRUE(canCheck.wait(5000));
    while (!updater.canCheckForUpdates()) ASSERT_TRUE(canCheck.wait(5000));
    EXPECT_EQ(feed.requests, 1);
    EXPECT_EQ(delegate.events, QStringList{"found 2.0.1"});
    EXPECT_TRUE(userFinished.isEmpty());  // a background check shows nothing
}

// Asked while the automatic check still waits for a late feed, a check joins
// it: no second request, and one answer, as a check asked alone gets.
TEST_F(SoftwareUpdaterTest, AUserCheckAskedDuringABackgroundCheckJoinsIt) {
    using O = SoftwareUpdater::CheckOutcome;
    struct Case {
        QHttpServerResponse::StatusCode status;
        O outcome;
        QString version;
    };
    const Case cases[] = {
        {QHttpServerResponse::StatusCode::Ok, O::UpdateAvailable, "2.0.1"},
        {QHttpServerResponse::StatusCode::InternalServerError, O::Failed, ""},
    };
    settings.setValue(tx::userDefaults::kAutomaticallyChecksForUpdates, true);
    feed.answersLate = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.status));
        feed.status = c.status;
        feed.requests = 0;
        SoftwareUpdater updater(options(feed.url()));
        updater.startUpdater();
        ASSERT_TRUE(tx::test::waitUntil([&] { return feed.requests == 1; }));

        QSignalSpy finished(&updater, &SoftwareUpdater::userCheckFinished);
        updater.checkForUpdates();
        updater.checkForUpdates();  // asked twice, answered once
        EXPECT_FALSE(updater.canCheckForUpdates());
        feed.answerHeld();
        ASSERT_TRUE(finished.wait(5000));
        EXPECT_FALSE(finished.wait(100));
        ASSERT_EQ(finished.size(), 1);
        EXPECT_EQ(finished.at(0).at(0).value<O>(), c.outcome);
        EXPECT_EQ(finished.at(0).at(1).toString(), c.version);
        EXPECT_EQ(feed.requests, 1);
        EXPECT_TRUE(updater.canCheckForUpdates());
    }
}

TEST_F(SoftwareUpdaterTest, RedirectsAreFollowedOnlyWithinTheFeedsOrigin) {
    SoftwareUpdater updater(options(feed.url("/moved")));
    updater.setDelegate(&delegate);
    updater.startUpdater();
    QSignalSpy finished(&updater, &SoftwareUpdater::userCheckFinished);
    using O = SoftwareUpdater::CheckOutcome;

    feed.location = feed.url().toEncoded();
    updater.checkForUpdates();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(finished.at(0).at(0).value<O>(), O::UpdateAvailable);
    EXPECT_EQ(feed.requests, 1);

    // The same machine under another name, and another port, are other origins.
    FeedServer elsewhere;
    for (const QString& target : {QStringLiteral("http://localhost:%1/feed").arg(feed.port), elsewhere.url().toString()}) {
        SCOPED_TRACE(target.toStdString());
        feed.location = target.toUtf8();
        updater.checkForUpdates();
        ASSERT_TRUE(finished.wait(5000));
        EXPECT_EQ(finished.constLast().at(0).value<O>(), O::Failed);
    }
    EXPECT_EQ(feed.requests, 1);
    EXPECT_EQ(elsewhere.requests, 0);
}
