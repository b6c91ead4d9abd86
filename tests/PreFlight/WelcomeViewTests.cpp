/*
 * Runs the welcome screen's model and its QML view together against a dev backend whose
 * consent-policy answer the test chooses. The fixture owns the backend, the model and a log
 * capture; policy() sets the answer and show() loads the view on that model, which starts the
 * fetch, so the answer has to be in place before show(). A test then waits on consentKind() and
 * compares the model, the items of the view and the log. The last test needs no view or backend
 * and calls the line resolver directly.
 */
#include "PreFlight/WelcomeViewModel.h"

#include "Core/Logging.h"
#include "FocusWalk.h"
#include "PreFlightTestSupport.h"
#include "ViewTestSupport.h"

#include <QJSValue>
#include <QTimer>

using namespace tx;
using namespace tx::test;
using namespace std::chrono_literals;

namespace {

const char* kRule = "/v1/organization/consent-policy";

class WelcomeViewTest : public ::testing::Test {
protected:
    // The view gets a bare pointer to the fixture's model, so it must be gone before the fixture
    // is. Holding it in a local of the test body ensures that.
    std::unique_ptr<LoadedView> show() {
        auto view = std::make_unique<LoadedView>("WelcomeView.qml", QVariantMap{{"viewModel", QVariant::fromValue(&model)}},
                                                 QSize(720, 900));
        return view;
    }
    void policy(const QByteArray& body, int status = 200) {
        dev.backend.setFault("GET", kRule, {status, body, {}, false, std::nullopt});
    }

    // Declared before the model because the model is built from its service; members are destroyed
    // in reverse, so the backend also outlives the model.
    DevBackendFixture dev;
    WelcomeViewModel model{*dev.service};
    LogCapture log;
};

TEST_F(WelcomeViewTest, ConsentCardFollowsThePolicy) {
    struct Case {
        QString name;
        QByteArray body;
        int status;
        QString line;
        WelcomeViewModel::ConsentKind kind;
    };
    // The status is compared exactly, so "Set" yields no line. The text is trimmed: the first case
    // loses its two leading spaces and the newline, and the third has nothing left, which counts
    // as no line although the load succeeded.
    const QList<Case> cases{
        {"welcome-consent-set", R"({"status":"set","consent_line":"  This call is recorded for coaching.\n","allowed_bases":[]})",
         200, "This call is recorded for coaching.", WelcomeViewModel::ConsentKind::Loaded},
        {"welcome-consent-unset", R"({"status":"Set","consent_line":"Recorded.","allowed_bases":[]})", 200, "",
         WelcomeViewModel::ConsentKind::Loaded},
        {"welcome-consent-blank", R"({"status":"set","consent_line":" \n\t ","allowed_bases":[]})", 200, "",
         WelcomeViewModel::ConsentKind::Loaded},
        {"welcome-consent-failed", R"({"detail":"secret"})", 500, "", WelcomeViewModel::ConsentKind::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        policy(c.body, c.status);
        // Without this reset the Loaded kind left by the case before would satisfy the wait below
        // at once, and the old line would be checked.
        model.signedInUserChanged();  // back to loading
        log.clear();
        auto view = show();
        ASSERT_TRUE(waitUntil([&] { return model.consentKind() == c.kind; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(model.consentLine(), c.line);
        EXPECT_EQ(view->find("consentCard")->property("visible").toBool(), !c.line.isEmpty());
        if (!c.line.isEmpty()) {
            // The curly quotes are added by the view; the model's line is the bare trimmed text.
            EXPECT_EQ(view->find("consentLine")->property("text").toString(), QString("“%1”").arg(c.line));
        }
        const QStringList lines = log.messages("welcome");
        // Only a failed fetch is logged, with one line. An unset or blank policy is a normal
        // answer and stays silent.
        EXPECT_EQ(lines.size(), c.kind == WelcomeViewModel::ConsentKind::Failed ? 1 : 0);
        for (const QString& line : lines) {
            EXPECT_TRUE(line.startsWith("consent-policy fetch failed: "));
            // The 500 answer carries "secret" in its body, so this shows that the body of an error
            // does not reach the log.
            EXPECT_FALSE(line.contains("secret"));
        }
        view->screenshot(c.name);
    }
}

TEST_F(WelcomeViewTest, GetStartedWorksInEveryStateAndAUserChangeDropsTheEarlierAnswer) {
    policy(R"({"status":"set","consent_line":"Recorded.","allowed_bases":[]})");
    // The 400 ms delay keeps the model in Loading long enough for the screenshot and the click to
    // happen before the answer.
    dev.backend.setFault("GET", kRule, {std::nullopt, {}, 400ms, false, 1});
    auto view = show();
    view->screenshot("welcome-loading");
    QTimer continued;  // its start() stands for onContinue
    // An hour is far longer than the test, so the timer cannot fire; isActive() then tells whether
    // the button called start().
    continued.setInterval(1h);
    view->root->setProperty("onContinue", QVariant::fromValue(view->action(&continued, "start")));
    ASSERT_TRUE(view->click("getStartedButton"));
    EXPECT_TRUE(continued.isActive());

    // The answer for the earlier user arrives after the change: it is dropped.
    model.signedInUserChanged();
    EXPECT_EQ(model.consentKind(), WelcomeViewModel::ConsentKind::Loading);
    // A condition that is never true makes this a plain wait. 700 ms is more than the 400 ms
    // delay, so the earlier answer has had time to come in and be ignored.
    waitUntil([] { return false; }, 700);
    EXPECT_EQ(model.consentKind(), WelcomeViewModel::ConsentKind::Loading);

    // A load cancelled with the screen changes nothing and logs nothing.
    dev.backend.setFault("GET", kRule, {500, "{}", 400ms, false, 1});
    // The view is destroyed while this request is still delayed. Had the load gone on, the 500
    // answer would have set Failed and logged a line, and both are ruled out below.
    model.startLoad();
    view.reset();
    waitUntil([] { return false; }, 700);
    EXPECT_EQ(model.consentKind(), WelcomeViewModel::ConsentKind::Loading);
    EXPECT_TRUE(log.messages("welcome").isEmpty());
}

// The screen arrives with the keyboard on "Get started", without a ring until
// the keys move the focus; Space goes on. The primers speak of the sound
// server, not of screen recording.
TEST_F(WelcomeViewTest, GetStartedHasTheKeyboardOnArrival) {
    policy(R"({"status":"unset","allowed_bases":[]})");
    auto view = show();
    // Keyboard focus is reported only for an active window, so the focus checks have to wait for
    // the activation.
    view->window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view->window));
    EXPECT_TRUE(focusIsIn(view->window, "getStartedButton")) << qPrintable(focusedNames(view->window).join(' '));
    EXPECT_FALSE(focusRingShown(view->window));
    view->screenshot("welcome-arrival-no-ring");
    press(view->window, Qt::Key_Tab);
    EXPECT_TRUE(focusRingShown(view->window)) << qPrintable(focusedNames(view->window).join(' '));
    // The Tab press above may have moved the focus to another item. Space acts on the focused one,
    // so the focus is brought back to the button first.
    ASSERT_TRUE(tabTo(view->window, "getStartedButton"));
    EXPECT_TRUE(focusRingShown(view->window));
    QVariant list = view->root->property("primers");
    // A JavaScript array from QML can arrive wrapped in a QJSValue, which toList() on the variant
    // would not unpack.
    if (list.canConvert<QJSValue>()) list = list.value<QJSValue>().toVariant();
    // Index 1 is the second primer. If it is missing, the chain gives an empty string and the
    // "sound server" check below fails.
    const QString primers = list.toList().value(1).toMap()["detail"].toString();
    EXPECT_FALSE(primers.contains("screen", Qt::CaseInsensitive)) << qPrintable(primers);
    EXPECT_TRUE(primers.contains("sound server")) << qPrintable(primers);
    view->screenshot("welcome-keyboard");
    QTimer continued;  // its start() stands for onContinue
    continued.setInterval(1h);
    view->root->setProperty("onContinue", QVariant::fromValue(view->action(&continued, "start")));
    press(view->window, Qt::Key_Space);
    EXPECT_TRUE(continued.isActive());
}

TEST(WelcomeConsentLine, Resolution) {
    // Fills just the status and the consent line of a response, the two inputs varied here.
    const auto line = [](QString status, std::optional<QString> text) {
        return WelcomeViewModel::resolveConsentLine(ConsentPolicyResponse{status, std::nullopt, text, std::nullopt, {}});
    };
    // No response, a status other than the exact "set", a missing text and a blank text all give
    // nullopt, not an empty string.
    EXPECT_EQ(WelcomeViewModel::resolveConsentLine(std::nullopt), std::nullopt);
    EXPECT_EQ(line("set", QString("  Hello\n")), QString("Hello"));
    EXPECT_EQ(line("SET", QString("Hello")), std::nullopt);
    EXPECT_EQ(line("set", std::nullopt), std::nullopt);
    EXPECT_EQ(line("set", QString(" \n ")), std::nullopt);
}

}  // namespace
