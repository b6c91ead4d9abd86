/*
 * Checks the sign-in rules that need no server: the filter for typed codes, the e-mail check, the
 * choice of second factor, and a wait that polls until a value appears. The rules are static calls
 * fed with small sets of cases. The wait runs on a manual clock that a test moves one interval at
 * a time, so five seconds pass without real waiting. A final check reads the real boot clock.
 */
#include "SignIn/AwaitNonNil.h"
#include "SignIn/SignInCodeFilter.h"
#include "SignIn/SignInFlow.h"

#include "ManualClock.h"
#include "WaitUntil.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace tx;
using namespace std::chrono_literals;

namespace {

// The filter works on whole characters as a reader sees them, not on code units. It drops what is
// not numeric and keeps the first six of the rest.
TEST(SignInCodeFilter, KeepsUpToSixNumericCharacters) {
    struct Case {
        QString typed;
        QString kept;
    };
    const Case cases[] = {
        {"12a3", "123"},
        {"123 456", "123456"},
        {"123-456", "123456"},
        {"1234567890", "123456"},
        {QString::fromUtf8("\uFF11\u0663"), QString::fromUtf8("\uFF11\u0663")},  // full-width one, Arabic-Indic three
        {QString::fromUtf8("\u00B2\u00BD"), QString::fromUtf8("\u00B2\u00BD")},  // superscript two, one half
        {QString::fromUtf8("1\u0301x2"), QString::fromUtf8("1\u03012")},  // a digit with a combining accent is one character
        {"abc", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SignInCodeFilter::sanitized(c.typed), c.kept) << c.typed.toStdString();
    // The string has four code units but three characters: 1 with its accent, 2 and 3.
    EXPECT_EQ(SignInCodeFilter::length(QString::fromUtf8("1\u030123")), 3);
    EXPECT_EQ(SignInCodeFilter::characterAt(QString::fromUtf8("1\u030123"), 0), QString::fromUtf8("1\u0301"));
    // Backup codes keep letters, digits and hyphens and have no limit of six: twelve characters
    // remain here.
    EXPECT_EQ(SignInCodeFilter::sanitizedBackupCode(" abcd-EFGH 12_3 "), "abcd-EFGH123");
}

TEST(SignInFlowRules, EmailChecks) {
    // The check is loose on purpose of the cases: text on both sides of an @ and no whitespace are
    // enough, so a second @ or a domain without a dot passes.
    for (const char* accepted : {"rep@talvoranex.dev", "a@b", "a@b@c", "x@nodot"})
        EXPECT_TRUE(SignInFlow::isAcceptableEmail(accepted)) << accepted;
    for (const char* rejected : {"", "rep", "@talvoranex.dev", "rep@", "r ep@x.dev", "rep@x\t.dev", "rep@x\u00A0.dev"})
        EXPECT_FALSE(SignInFlow::isAcceptableEmail(QString::fromUtf8(rejected))) << rejected;
}

TEST(SignInFlowRules, SecondFactorChoiceFollowsPriorityNotOrder) {
    using K = SignInFlow::SecondFactor;
    const auto factors = [](std::initializer_list<const char*> strategies) {
        QList<SignInFactor> list;
        for (const char* s : strategies) list.append({s});
        return list;
    };
    EXPECT_EQ(SignInFlow::chooseSecondFactor(factors({"email_code", "backup_code"})), K::EmailCode);
    EXPECT_EQ(SignInFlow::chooseSecondFactor(factors({"backup_code", "totp"})), K::AuthenticatorApp);
    EXPECT_EQ(SignInFlow::chooseSecondFactor(factors({"backup_code", "phone_code", "email_code"})), K::PhoneCode);
    EXPECT_EQ(SignInFlow::chooseSecondFactor(factors({"backup_code"})), K::BackupCode);
    EXPECT_EQ(SignInFlow::chooseSecondFactor(factors({"passkey"})), K::AuthenticatorApp);
    // With no known factor on offer the choice falls back to the authenticator app.
    EXPECT_EQ(SignInFlow::chooseSecondFactor({}), K::AuthenticatorApp);
    EXPECT_EQ(SignInFlow::promptFor(K::BackupCode), "Enter one of your backup codes");
}

class AwaitNonNilTest : public ::testing::Test {
protected:
    WaitClock waitClock() { return {clock.uptimeClock(), clock.sleepFunction()}; }
    // Moves the clock one interval at a time, letting the wait poll after each.
    void advanceIntervals(int count) {
        for (int i = 0; i < count; ++i) {
            // The clock may move only once the wait is asleep; an earlier advance would not count
            // towards that sleep.
            ASSERT_TRUE(test::waitUntil([&] { return clock.pendingSleepers() == 1; }));
            clock.advance(50ms);
        }
    }

    test::ManualClock clock;
    int fetches = 0;
    std::optional<int> value;
    // Reads the member at each call, so a test can make the value appear in the middle of a wait.
    std::function<std::optional<int>()> fetch = [this] {
        ++fetches;
        return value;
    };
};

TEST_F(AwaitNonNilTest, AValueThatArrivesAtTheDeadlineIsStillTaken) {
    auto waiting = awaitNonNil<int>(5s, 50ms, fetch, waitClock());
    // 5 s in steps of 50 ms make 100 sleeps; after 99 of them the clock stands at 4.95 s.
    advanceIntervals(99);
    ASSERT_TRUE(test::waitUntil([&] { return clock.pendingSleepers() == 1; }));
    value = 7;  // appears during the last sleep, found by the call after the deadline
    clock.advance(50ms);
    const auto result = QCoro::waitFor(std::move(waiting));
    EXPECT_EQ(result, 7);
    // One fetch at the start and one after each of the 100 sleeps.
    EXPECT_EQ(fetches, 101);
}

TEST_F(AwaitNonNilTest, NoValueByTheDeadlineIsATimeoutAndCancellingStopsTheWait) {
    auto waiting = awaitNonNil<int>(5s, 50ms, fetch, waitClock());
    advanceIntervals(100);
    const auto timedOut = QCoro::waitFor(std::move(waiting));
    ASSERT_FALSE(timedOut);
    EXPECT_TRUE(std::holds_alternative<WaitTimeoutError>(timedOut.error()));

    CancelToken cancel;
    auto cancelled = awaitNonNil<int>(5s, 50ms, fetch, waitClock(), cancel);
    // The clock is not moved, so it is the cancellation that ends the wait, not the deadline.
    cancel.cancel();
    const auto result = QCoro::waitFor(std::move(cancelled));
    ASSERT_FALSE(result);
    EXPECT_TRUE(std::holds_alternative<WaitCancelled>(result.error()));
}

TEST(BootTime, CountsForward) {
    const auto a = bootTime();
    // Two readings in a row may be equal, so only a step backwards fails.
    EXPECT_GE(bootTime(), a);
    EXPECT_GT(a.count(), 0);
}

}  // namespace
