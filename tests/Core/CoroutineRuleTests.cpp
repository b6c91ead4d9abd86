// The forms of co_await the project writes freely on g++ 12. Run under
// AddressSanitizer (scripts/sanitize.sh Core) they show that these are sound;
// the two forms the rule in Core/SerialExecutor.h forbids fail there with a
// use after free and a double free.

#include <QCoroTask>
#include <QCoroTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

int g_made = 0;
int g_gone = 0;

// Owns heap memory, so a second destruction is a double free under the sanitizer.
struct Tracked {
    std::string text = std::string(64, 't');
    Tracked() { ++g_made; }
    Tracked(const Tracked& other) : text(other.text) { ++g_made; }
    Tracked(Tracked&& other) noexcept : text(std::move(other.text)) { ++g_made; }
    ~Tracked() { ++g_gone; }
};

Tracked makeTracked() { return Tracked{}; }

// Each really suspends, as the project's tasks do.
QCoro::Task<int> later(int value) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    co_return value;
}
QCoro::Task<int> sizeOf(Tracked tracked) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    co_return int(tracked.text.size());
}
QCoro::Task<int> sizeOfRef(const Tracked& tracked) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    co_return int(tracked.text.size());
}

QCoro::Task<int> awaitEveryAllowedForm(bool flag) {
    int sum = co_await later(1);                   // a call's task, awaited directly
    sum += co_await sizeOf(Tracked{});             // with a temporary argument
    sum += co_await sizeOfRef(Tracked{});          // bound to a reference parameter
    sum += co_await sizeOf(makeTracked());         // a returned temporary
    sum += (co_await later(1)) + (co_await later(1));  // two in one expression
    sum += flag ? co_await later(1) : co_await later(2);  // awaits inside a conditional
    auto first = later(1);
    auto second = later(2);
    sum += co_await (flag ? first : second);  // a conditional of named tasks
    if (co_await sizeOf(Tracked{}) > 0) ++sum;  // in a condition
    co_return sum;
}

TEST(CoroutineRule, TasksOfCallsAreAwaitedDirectlyAndTheirTemporariesDieOnce) {
    g_made = g_gone = 0;
    EXPECT_EQ(QCoro::waitFor(awaitEveryAllowedForm(true)), 1 + 64 * 3 + 2 + 1 + 1 + 1);
    EXPECT_GT(g_made, 0);
    EXPECT_EQ(g_made, g_gone);
}

}  // namespace
