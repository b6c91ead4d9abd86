#include "EndToEndFixture.h"

using namespace tx;
using namespace tx::test;
using namespace tx::test::endtoend;

namespace {

// The whole road of a call with the keyboard alone: the remote control only
// presses keys and reads where the focus is; it never clicks.
class KeyboardWalkEndToEndTest : public EndToEndTest {
protected:
    QString liveScenario() const override { return QStringLiteral("auto-end"); }

    ::testing::AssertionResult press(const QString& keys) { return run({QStringLiteral("key"), keys}); }
    ::testing::AssertionResult typeKeys(const QString& text) { return run({QStringLiteral("text"), text}); }
    QStringList focus() { return automation.send({QStringLiteral("focus")}).mid(3).split(QLatin1Char(',')); }
    // The keyboard focus is on `name` or inside it and, the keys having moved
    // it since sign-in, its ring shows; fields show only their caret.
    ::testing::AssertionResult focusIsIn(const QString& name, int timeoutMs = kStepTimeoutMs) {
        if (!waitUntil([&] { return focus().contains(name); }, timeoutMs))
            return failed(QStringLiteral("the focus is not in %1 but in %2").arg(name, focus().join(QLatin1Char(','))));
        return ringAsExpected(name);
    }
    // Tabs forward until the focus is in `name`, at most once round a screen.
    ::testing::AssertionResult tabTo(const QString& name) {
        if (auto shown = shows(name); !shown) return shown;
        for (int step = 0; step < 60; ++step) {
            if (focus().contains(name)) return ringAsExpected(name);
            if (auto pressed = press(QStringLiteral("Tab")); !pressed) return pressed;
        }
        return failed(QStringLiteral("Tab never reaches ") + name);
    }
    ::testing::AssertionResult ringAsExpected(const QString& name) {
        static const QStringList fields{"emailField", "passwordField", "apiKeyField"};
        const QString expected = fields.contains(name) ? QStringLiteral("none") : QStringLiteral("shown");
        const auto ring = [&] { return automation.send({QStringLiteral("ring")}).mid(3); };
        if (waitUntil([&] { return ring() == expected; }, 2000)) return ::testing::AssertionSuccess();
        return failed(QStringLiteral("the focus in %1 has ring %2, not %3").arg(name, ring(), expected));
    }
    // Opens the menu of the focused `row` with Return and walks down its
    // entries until the row shows `text` in `key`.
    ::testing::AssertionResult chooseByKeys(const QString& row, const QString& key, const QString& text) {
        for (int downs = 1; downs <= 6; ++downs) {
            if (property(row, key) == text) return ::testing::AssertionSuccess();
            if (auto pressed = press(QStringLiteral("Return")); !pressed) return pressed;
            for (int i = 0; i < downs; ++i) press(QStringLiteral("Down"));
            press(QStringLiteral("Return"));
            if (waitUntil([&] { return property(row, key) == text; }, 2000)) return focusIsIn(row);
        }
        return failed(QStringLiteral("%1 never shows %2").arg(row, text));
    }
    QJsonObject lastCall() {
        const QJsonArray calls = journal().value(QStringLiteral("calls")).toArray();
        return calls.isEmpty() ? QJsonObject() : calls.last().toObject();
    }
    // The backend saw a request, as "<method> <path>".
    static bool requested(const QJsonObject& journal, const QString& request) {
        return journal.value(QStringLiteral("requests")).toArray().contains(request);
    }
    ::testing::AssertionResult backendHas(const std::function<bool(const QJsonObject&)>& recorded, const char* what) {
        if (waitUntil([&] { return recorded(journal()); }, kStepTimeoutMs)) return ::testing::AssertionSuccess();
        return failed(QStringLiteral("the backend has not recorded %1:\n%2")
                          .arg(QLatin1String(what), QString::fromUtf8(QJsonDocument(journal()).toJson())));
    }
};

TEST_F(KeyboardWalkEndToEndTest, SignInToQuitWithTheKeyboardAlone) {
    const Conversation voices = conversation(server(), dir.path());
    const Speaker customerVoice(server(), installCallApp(), QStringLiteral("speakers"), voices.customer);
    const Speaker repVoice(server(), QStringLiteral("paplay"), QStringLiteral("micsink"), voices.rep);
    ASSERT_NO_FATAL_FAILURE(startApp());

    // Sign-in: the e-mail field has the keyboard, Tab leads to the password, Return signs in.
    ASSERT_TRUE(focusIsIn(QStringLiteral("emailField"), kStartTimeoutMs));
    ASSERT_TRUE(typeKeys(QStringLiteral("rep@talvoranex.dev")));
    ASSERT_TRUE(press(QStringLiteral("Tab")));
    ASSERT_TRUE(focusIsIn(QStringLiteral("passwordField")));
    ASSERT_TRUE(typeKeys(QStringLiteral("talvoranex-dev")));
    ASSERT_TRUE(press(QStringLiteral("Return")));

    // The welcome: "Get started" has the keyboard.
    ASSERT_TRUE(focusIsIn(QStringLiteral("getStartedButton")));
    screenshot(QStringLiteral("getStartedButton"), QStringLiteral("keys-01-welcome"));
    ASSERT_TRUE(press(QStringLiteral("Return")));

    // Home, first time: the start button leads to the pre-flight check.
    ASSERT_TRUE(shows(QStringLiteral("greeting")));
    ASSERT_TRUE(tabTo(QStringLiteral("startButton")));
    ASSERT_TRUE(press(QStringLiteral("Return")));

    // The pre-flight check: each step's primary button has the keyboard on arrival.
    ASSERT_TRUE(focusIsIn(QStringLiteral("continueButton")));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(tabTo(QStringLiteral("processRow_Example Call")));
    ASSERT_TRUE(press(QStringLiteral("Space")));
    ASSERT_TRUE(tabTo(QStringLiteral("continueButton")));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    // The capture's 30 seconds, then the playback.
    ASSERT_TRUE(focusIsIn(QStringLiteral("playButton"), 60000));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(tabTo(QStringLiteral("yesButton")));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(focusIsIn(QStringLiteral("continueButton"), 60000));
    ASSERT_TRUE(backendHas([](const QJsonObject& journal) { return requested(journal, QStringLiteral("POST /v1/pre-flight")); },
                           "the pre-flight record"));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(shows(QStringLiteral("balance")));
    ASSERT_TRUE(focusIsIn(QStringLiteral("continueButton")));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(focusIsIn(QStringLiteral("startButton")));
    screenshot(QStringLiteral("recapCard"), QStringLiteral("keys-02-pre-flight-verdict"));
    ASSERT_TRUE(press(QStringLiteral("Return")));

    // Home: a script from its menu, the consent ticked, then the call.
    ASSERT_TRUE(shows(QStringLiteral("greeting")));
    ASSERT_TRUE(tabTo(QStringLiteral("scriptRow")));
    ASSERT_TRUE(chooseByKeys(QStringLiteral("scriptRow"), QStringLiteral("value"), QStringLiteral("Discovery call")));
    ASSERT_TRUE(tabTo(QStringLiteral("consent-attestation-toggle")));
    ASSERT_TRUE(press(QStringLiteral("Space")));
    ASSERT_TRUE(showsProperty(QStringLiteral("consent-attestation-toggle"), QStringLiteral("ticked"), QStringLiteral("true")));
    screenshot(QStringLiteral("greeting"), QStringLiteral("keys-03-home"));
    ASSERT_TRUE(tabTo(QStringLiteral("startButton")));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(
        backendHas([this](const QJsonObject&) { return lastCall().contains(QStringLiteral("call_id")); }, "the call's start"));

    // The call: the auto-end warning's "Keep going" from the keyboard.
    ASSERT_TRUE(tabTo(QStringLiteral("keepGoingButton")));
    EXPECT_TRUE(showsProperty(QStringLiteral("autoEndBannerSlot"), QStringLiteral("opacity"), QStringLiteral("1")));
    screenshot(QStringLiteral("keepGoingButton"), QStringLiteral("keys-04-auto-end-warning"));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(backendHas(
        [this](const QJsonObject&) {
            return lastCall().value(QStringLiteral("client_actions")).toArray().contains(QStringLiteral("extend_call"));
        },
        "\"extend_call\""));

    // End call: the summary takes the keyboard.
    ASSERT_TRUE(tabTo(QStringLiteral("endCallButton")));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(focusIsIn(QStringLiteral("endOfCallSummary")));
    ASSERT_TRUE(
        backendHas([this](const QJsonObject&) { return lastCall().contains(QStringLiteral("ended_at")); }, "the call's end"));

    // Settings over the summary: the calendar connected there, Escape back.
    ASSERT_TRUE(shows(QStringLiteral("openSettings")));
    ASSERT_TRUE(press(QStringLiteral("Ctrl+,")));
    ASSERT_TRUE(tabTo(QStringLiteral("sidebar_Calendar")));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(tabTo(QStringLiteral("apiKeyField")));
    ASSERT_TRUE(typeKeys(QStringLiteral("cal_live_dev_key")));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(tabTo(QStringLiteral("eventTypeDropdown")));
    ASSERT_TRUE(chooseByKeys(QStringLiteral("eventTypeTitle"), QStringLiteral("text"), QStringLiteral("30 min demo")));
    ASSERT_TRUE(tabTo(QStringLiteral("saveButton")));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(
        backendHas([](const QJsonObject& journal) { return requested(journal, QStringLiteral("PUT /v1/me/calcom/connection")); },
                   "the calendar connection"));
    ASSERT_TRUE(shows(QStringLiteral("disconnectRow")));
    screenshot(QStringLiteral("calendarContent"), QStringLiteral("keys-05-settings-calendar"));
    ASSERT_TRUE(press(QStringLiteral("Escape")));
    ASSERT_TRUE(focusIsIn(QStringLiteral("endOfCallSummary")));

    // The booking, sent from the keyboard now that the calendar is connected.
    ASSERT_TRUE(tabTo(QStringLiteral("confirmButton")));
    ASSERT_TRUE(press(QStringLiteral("Return")));
    ASSERT_TRUE(shows(QStringLiteral("sentRow")));
    screenshot(QStringLiteral("summaryCard"), QStringLiteral("keys-06-summary-booked"));
    ASSERT_TRUE(backendHas(
        [](const QJsonObject& journal) {
            return journal.value(QStringLiteral("appointment_operation_ids")).toArray().size() == 1;
        },
        "the booking"));

    // Ctrl+Q quits; the application may be gone before it answers.
    automation.send({QStringLiteral("key"), QStringLiteral("Ctrl+Q")});
    EXPECT_TRUE(app->exitsCleanly(10000)) << tail(app->log()).toStdString();
}

}  // namespace
