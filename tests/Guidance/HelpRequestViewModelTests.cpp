/*
 * Checks the life of a help request: it becomes pending when sent and ends through a received
 * line, a failed send, a time-out or a reset. A generation id ties a failure report to its
 * request, so late results of an ended request have no effect. The manual clock drives the
 * time-out and the spacing between requests. Sends are coroutines, either finishing at once or
 * held open until the test decides, so tests let the event loop run before they check a failed
 * send.
 */
#include "Guidance/HelpRequestViewModel.h"

#include "GuidanceTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tx;
using tx::test::advanceAndSettle;
using tx::test::ManualClock;
using tx::test::settle;

namespace {

// A send whose outcome the test decides later.
struct ControlledSend {
    int calls = 0;
    // Cancelling this token is the signal to finish; the send itself is not cancelled by it.
    std::shared_ptr<CancelToken> release = std::make_shared<CancelToken>();
    std::shared_ptr<bool> outcome = std::make_shared<bool>(true);

    HelpRequestViewModel::Send operation() {
        return [this]() -> QCoro::Task<bool> {
            ++calls;
            // Token and outcome are copied into the coroutine's own locals before it first
            // suspends. From then on it reads neither the struct nor the lambda's captures, so a
            // new co_await must not come before these copies.
            auto token = release;
            auto result = outcome;
            // Waits in steps of 1 ms without using the manual clock, so moving that clock does not
            // finish the send.
            while (!token->isCancelled()) {
                auto waiting = cancellableSleep(std::chrono::milliseconds(1), *token);
                co_await waiting;
            }
            co_return *result;
        };
    }
    // The outcome is written before the token is cancelled, because the coroutine reads it as soon
    // as it sees the cancellation.
    void finish(bool succeeded) {
        *outcome = succeeded;
        release->cancel();
    }
};

// Finishes without suspending. The counter is optional, and when given it must outlive the send.
HelpRequestViewModel::Send immediate(bool succeeded, int* calls = nullptr) {
    return [succeeded, calls]() -> QCoro::Task<bool> {
        if (calls) ++*calls;
        co_return succeeded;
    };
}

class HelpRequestTest : public ::testing::Test {
protected:
    // Declared before the model, whose initialiser calls make() and so uses the clock.
    ManualClock clock;
    std::unique_ptr<HelpRequestViewModel> model = make(4.0);

    std::unique_ptr<HelpRequestViewModel> make(double timeout) {
        return std::make_unique<HelpRequestViewModel>(timeout, clock.uptimeClock(), clock.sleepFunction());
    }
};

}  // namespace

TEST_F(HelpRequestTest, WaitTimeoutIsTwiceTheInterventionTimeoutPlusOneSecond) {
    for (const auto& [timeout, wait] : {std::pair{4.0, 9.0}, std::pair{60.0, 121.0}, std::pair{0.5, 2.0}}) {
        auto help = make(timeout);
        help->request(immediate(true));
        EXPECT_EQ(help->waitTimeoutSeconds(), wait);
        // For a time-out of 4.0 the wait is 9 s: the request is still pending at 8.99 s and has
        // ended at exactly 9.
        advanceAndSettle(clock, wait - 0.01);
        EXPECT_TRUE(help->isPending()) << timeout;
        advanceAndSettle(clock, 0.01);
        EXPECT_FALSE(help->isPending()) << timeout;
        EXPECT_TRUE(help->isUnavailable()) << timeout;
    }
}

TEST(HelpRequestDeathTest, RefusesATimeoutOutsideTheAllowedRange) {
    // 60 itself is allowed, as the test above shows, but 60.5 is not. NaN needs its own case
    // because every ordered comparison with it is false, so a check for "too low or too high"
    // alone would let it through.
    for (double timeout : {0.0, -1.0, 60.5, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_DEATH(HelpRequestViewModel{timeout}, "intervention time-out") << timeout;
}

TEST_F(HelpRequestTest, ASecondRequestWhilePendingDoesNotSendAgain) {
    int calls = 0;
    model->request(immediate(true, &calls));
    const QUuid generation = model->generation();
    // 3 s is past the two-second spacing, so only the pending request can be what stops the second
    // send.
    advanceAndSettle(clock, 3);
    model->request(immediate(true, &calls));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(model->generation(), generation);
}

TEST_F(HelpRequestTest, RequestsAreSpacedByTwoSecondsEvenAfterALine) {
    int calls = 0;
    model->request(immediate(true, &calls));
    // The line ends the request, which leaves the spacing as the only thing that can refuse the
    // next one.
    model->receivedLine();
    advanceAndSettle(clock, 1.9);
    model->request(immediate(true, &calls));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(model->isPending());
    // 1.9 + 0.1 = 2.0 s since the first request, and the limit itself is enough.
    advanceAndSettle(clock, 0.1);
    model->request(immediate(true, &calls));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(model->isPending());
}

TEST_F(HelpRequestTest, AfterAFailureANewRequestIsAcceptedAtOnce) {
    model->request(immediate(false));
    settle();
    EXPECT_FALSE(model->isPending());
    EXPECT_TRUE(model->isUnavailable());
    // The clock has not moved since the first request, so the two-second spacing does not apply
    // after a failure.
    model->request(immediate(true));
    EXPECT_TRUE(model->isPending());
    EXPECT_FALSE(model->isUnavailable());
}

TEST_F(HelpRequestTest, AFailedSendEndsTheRequestWithoutWaitingForTheTimeout) {
    ControlledSend send;
    model->request(send.operation());
    EXPECT_TRUE(model->isPending());
    send.finish(false);
    // The send notices its release only when its sleep ends, so the event loop has to run until
    // the failure arrives.
    ASSERT_TRUE(tx::test::waitUntil([&] { return !model->isPending(); }));
    EXPECT_TRUE(model->isUnavailable());
    EXPECT_EQ(clock.pendingSleepers(), 0u);  // the time-out was cancelled
}

TEST_F(HelpRequestTest, ALineWhilePendingClearsBothFlagsAndTheOldTimeoutDoesNothing) {
    model->request(immediate(true));
    model->receivedLine();
    EXPECT_FALSE(model->isPending());
    EXPECT_FALSE(model->isUnavailable());
    // The wait for this model is 2 × 4 + 1 = 9 s, so a time-out still running would have set the
    // flag by now.
    advanceAndSettle(clock, 10);
    EXPECT_FALSE(model->isUnavailable());
}

TEST_F(HelpRequestTest, ALineAfterUnavailableClearsItAndALineWhileIdleChangesNothing) {
    int generationChanges = 0;
    // A line that finds nothing to clear must leave the generation alone; the counter would show a
    // needless change.
    QObject::connect(model.get(), &HelpRequestViewModel::generationChanged, [&] { ++generationChanges; });
    model->receivedLine();
    EXPECT_EQ(generationChanges, 0);

    model->request(immediate(false));
    settle();
    ASSERT_TRUE(model->isUnavailable());
    model->receivedLine();
    EXPECT_FALSE(model->isUnavailable());
    EXPECT_FALSE(model->isPending());
}

TEST_F(HelpRequestTest, AReportForAnotherGenerationChangesNothing) {
    model->request(immediate(true));
    // A random id stands for a report from some other request, and the pending one must survive
    // it.
    model->fail(QUuid::createUuid());
    EXPECT_TRUE(model->isPending());
    model->fail(model->generation());
    EXPECT_TRUE(model->isUnavailable());
    const QUuid afterFailure = model->generation();
    model->fail(afterFailure);  // no request pending
    EXPECT_TRUE(model->isUnavailable());
    EXPECT_EQ(model->generation(), afterFailure);
}

TEST_F(HelpRequestTest, ASendThatFailsAfterItsRequestEndedChangesNothing) {
    ControlledSend send;
    model->request(send.operation());
    model->receivedLine();
    // The line has already ended this request, so its failure comes too late to mark help as
    // unavailable.
    send.finish(false);
    settle();
    EXPECT_FALSE(model->isUnavailable());
}

TEST_F(HelpRequestTest, ResetDuringARequestAcceptsANewOneAtOnceAndSilencesTheOldTasks) {
    ControlledSend first;
    model->request(first.operation());
    model->resetForNewCall();
    EXPECT_FALSE(model->isPending());
    EXPECT_FALSE(model->isUnavailable());

    int calls = 0;
    // Accepted with no clock movement, so a reset lifts the two-second spacing too.
    model->request(immediate(true, &calls));
    EXPECT_EQ(calls, 1);
    // The first send fails while the second request is pending and must not end it.
    first.finish(false);
    settle();
    EXPECT_TRUE(model->isPending());
    advanceAndSettle(clock, 8.9);  // the first request's time-out would be due by now
    EXPECT_TRUE(model->isPending());
}

TEST_F(HelpRequestTest, EveryAssignmentNotifies) {
    int pending = 0, unavailable = 0;
    QObject::connect(model.get(), &HelpRequestViewModel::isPendingChanged, [&] { ++pending; });
    QObject::connect(model.get(), &HelpRequestViewModel::isUnavailableChanged, [&] { ++unavailable; });
    // Both flags are already false, yet each signal fires once. Listeners must therefore expect a
    // notification without a change of value.
    model->resetForNewCall();
    EXPECT_EQ(pending, 1);
    EXPECT_EQ(unavailable, 1);
}
