#include "LiveWindow/TranscriptEntrances.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tx;
using tx::test::waitUntil;

// Words fade on one clock from where they stand; a word deleted on the way
// (its turn scrolled out of the list) is dropped, and the clock stops with
// the last entrance and starts again with the next.
TEST(TranscriptEntrances, FadeEachWordFromWhereItStandsAndOutliveTheWordsTheyFade) {
    TranscriptEntrances entrances;
    QQuickItem late;
    late.setOpacity(0.5);
    auto dropped = std::make_unique<QQuickItem>();
    dropped->setOpacity(0);

    entrances.fadeIn(&late, 1000);
    entrances.fadeIn(dropped.get(), 1000);
    ASSERT_EQ(entrances.state(), QAbstractAnimation::Running);
    ASSERT_TRUE(waitUntil([&] { return dropped->opacity() > 0; }, 1000));
    EXPECT_GT(late.opacity(), 0.5);
    EXPECT_LT(late.opacity(), 1);
    dropped.reset();

    ASSERT_TRUE(waitUntil([&] { return entrances.state() == QAbstractAnimation::Stopped; }, 2000));
    EXPECT_EQ(late.opacity(), 1);
    EXPECT_EQ(entrances.enteringCount(), 0);

    QQuickItem next;
    next.setOpacity(0);
    entrances.fadeIn(&next, 0);
    EXPECT_EQ(next.opacity(), 1);
    EXPECT_EQ(entrances.state(), QAbstractAnimation::Stopped);
    next.setOpacity(0);
    entrances.fadeIn(&next, 100);
    ASSERT_TRUE(waitUntil([&] { return entrances.state() == QAbstractAnimation::Stopped; }, 2000));
    EXPECT_EQ(next.opacity(), 1);
}
