#include "Shell/UpdateAvailabilityModel.h"

#include <QSignalSpy>
#include <QTest>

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

TEST(CheckForUpdatesViewModel, MirrorsTheUpdaterAndStartsUserChecks) {
    platform::SoftwareUpdater updater({});  // no feed: every check finds nothing
    UpdateAvailabilityModel availability;
    updater.setDelegate(&availability);
    CheckForUpdatesViewModel viewModel(updater);
    EXPECT_FALSE(viewModel.canCheckForUpdates());
    updater.startUpdater();
    EXPECT_TRUE(viewModel.canCheckForUpdates());
    EXPECT_TRUE(CheckForUpdatesViewModel(updater).canCheckForUpdates());  // current value at once

    QSignalSpy finished(&updater, &platform::SoftwareUpdater::userCheckFinished);
    viewModel.checkForUpdates();
    EXPECT_EQ(finished.size(), 1);
}
