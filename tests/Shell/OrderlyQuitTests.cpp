/*
 * Checks the path from a request to a quit: at once outside a call, otherwise after the call has
 * ended or a time bound has run out, and once in either case. The fixture supplies the callbacks:
 * a flag for the call, a coroutine that waits on a promise the test finishes, and a counter in
 * place of a real quit. Requests arrive directly, from closing a guarded window or from a signal.
 */
#include "Shell/OrderlyQuit.h"

#include "Core/Logging.h"
#include "WaitUntil.h"

#include <QCoroFuture>
#include <QPromise>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>

using namespace tx;
using namespace std::chrono_literals;

namespace {

// A call that ends when the test says so, and a quit that is only counted.
class OrderlyQuitTest : public ::testing::Test {
protected:
    // The callbacks capture the fixture, so the returned object must not outlive it. The signal
    // test calls this three times on one promise, where starting it again has no effect.
    OrderlyQuit make(std::chrono::milliseconds bound = 5000ms) {
        callEnd.start();
        return OrderlyQuit({
            .inCall = [this] { return inCall; },
            .endCall = [this]() -> QCoro::Task<> {
                ++endCalls;
                auto ended = callEnd.future();
                co_await ended;
                // Cleared only after the promise finishes, so a call is reported for the whole
                // wait.
                inCall = false;
            },
            .quit = [this] { ++quits; },
            .bound = bound,
        });
    }
    void endTheCall() { callEnd.finish(); }

    LogCapture logs;
    bool inCall = false;
    int endCalls = 0;
    int quits = 0;
    // A promise, not a signal: awaiting a signal with Qt's private tag binds a
    // null reference.
    QPromise<void> callEnd;
};

TEST_F(OrderlyQuitTest, OutsideACallItQuitsAtOnce) {
    OrderlyQuit quit = make();
    quit.request();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(endCalls, 0);
}

TEST_F(OrderlyQuitTest, DuringACallItEndsTheCallThenQuitsOnce) {
    inCall = true;
    OrderlyQuit quit = make();
    quit.request();
    quit.request();  // a second Quit or signal while waiting changes nothing
    EXPECT_EQ(endCalls, 1);
    EXPECT_EQ(quits, 0);
    endTheCall();
    ASSERT_TRUE(test::waitUntil([&] { return quits == 1; }));
    EXPECT_TRUE(logs.contains("lifecycle", LogLevel::Info, "Call ended; quitting"));
    // Keeps the event loop running a little longer, so a second quit still on its way would be
    // counted.
    QTest::qWait(50);
    EXPECT_EQ(quits, 1);
}

TEST_F(OrderlyQuitTest, ACallThatDoesNotEndInTimeIsLeftAndLogged) {
    inCall = true;
    // The promise stays unfinished until after the quit, so only the 100 ms bound can bring it
    // about.
    OrderlyQuit quit = make(100ms);
    quit.request();
    ASSERT_TRUE(test::waitUntil([&] { return quits == 1; }));
    EXPECT_TRUE(logs.contains("lifecycle", LogLevel::Error, "The call did not end within 100 ms; quitting anyway"));
    endTheCall();  // ending late quits no second time
    QTest::qWait(50);
    EXPECT_EQ(quits, 1);
}

TEST_F(OrderlyQuitTest, ClosingTheGuardedWindowAsksToQuitAndKeepsItOpenMeanwhile) {
    inCall = true;
    OrderlyQuit quit = make();
    QWindow window;
    window.show();
    quit.guardWindow(&window);
    window.close();
    // An accepted close would have hidden the window, so the close event was refused while the
    // same event started ending the call.
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(endCalls, 1);
    endTheCall();
    EXPECT_TRUE(test::waitUntil([&] { return quits == 1; }));
}

TEST_F(OrderlyQuitTest, ATerminatingSignalIsARequest) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        // The three signals share one fixture; without the reset, the count left by the previous
        // signal would satisfy the wait below.
        quits = 0;
        OrderlyQuit quit = make();
        quit.watchTerminationSignals();
        // The watch has to be in place first, since the default action of these signals ends the
        // process.
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_TRUE(test::waitUntil([&] { return quits == 1; }));
    }
}

}  // namespace
