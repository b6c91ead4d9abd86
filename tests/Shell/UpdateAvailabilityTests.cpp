#include "Shell/UpdateAvailabilityModel.h"
#include "Shell/UpdateCheckRequests.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "UpdateFeedServer.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tx;

TEST(UpdateAvailabilityModel, ChangesOnTheMainThreadAtItsNextTurn) {
    UpdateAvailabilityModel model;
    EXPECT_EQ(model.availableVersion(), std::nullopt);
    QSignalSpy changed(&model, &UpdateAvailabilityModel::availableVersionChanged);

    model.didFindValidUpdate("2.1 (build 7)");
    EXPECT_EQ(model.availableVersion(), std::nullopt);  // not during the callback
    QTest::qWait(0);
    EXPECT_EQ(model.availableVersion(), QString("2.1 (build 7)"));

    std::thread other([&] { model.didNotFindUpdate(); });
    other.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.availableVersion(); }, 1000));
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(model.availableVersionText(), "");
}

TEST(CheckForUpdatesViewModel, MirrorsTheUpdater) {
    platform::SoftwareUpdater updater({});  // no feed: every check finds nothing
    UpdateAvailabilityModel availability;
    updater.setDelegate(&availability);
    CheckForUpdatesViewModel viewModel(updater);
    EXPECT_FALSE(viewModel.canCheckForUpdates());
    updater.startUpdater();
    EXPECT_TRUE(viewModel.canCheckForUpdates());
    EXPECT_TRUE(CheckForUpdatesViewModel(updater).canCheckForUpdates());  // current value at once
}

// Two windows ask during one late automatic check: each is answered once,
// and only the windows that asked are.
TEST(UpdateCheckRequests, AnswersEachWindowThatAskedOnce) {
    test::FeedServer feed;
    feed.answersLate = true;
    QNetworkAccessManager network;
    platform::SoftwareUpdater updater({.feedURL = feed.url(), .runningVersion = QVersionNumber(2, 0), .network = &network});
    UpdateCheckRequests requests(updater);
    QSignalSpy answered(&requests, &UpdateCheckRequests::answered);
    QWindow main;
    QWindow settings;

    requests.check(&main);   // before the updater starts: nothing waits
    updater.startUpdater();  // and its automatic check with it
    requests.check(&main);
    ASSERT_TRUE(QTest::qWaitFor([&] { return feed.requests == 1; }, 5000));
    requests.check(&settings);
    requests.check(&main);
    feed.answerHeld();
    ASSERT_TRUE(answered.wait(5000));
    QTest::qWait(50);

    ASSERT_EQ(answered.size(), 2);
    EXPECT_EQ(answered.at(0).at(0).value<QWindow*>(), &main);
    EXPECT_EQ(answered.at(1).at(0).value<QWindow*>(), &settings);
    for (const QList<QVariant>& answer : answered) {
        EXPECT_EQ(answer.at(1).value<platform::SoftwareUpdater::CheckOutcome>(),
                  platform::SoftwareUpdater::CheckOutcome::UpdateAvailable);
        EXPECT_EQ(answer.at(2).toString(), "2.0.1");
    }
    EXPECT_EQ(feed.requests, 1);

    // The next check answers only the window that asks it.
    feed.answersLate = false;
    requests.check(&settings);
    ASSERT_TRUE(answered.wait(5000));
    EXPECT_EQ(answered.size(), 3);
    EXPECT_EQ(answered.at(2).at(0).value<QWindow*>(), &settings);
}
