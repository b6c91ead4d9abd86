#include "SignIn/SignInFlow.h"

#include "QmlViewWindow.h"
#include "SignInTestSupport.h"
#include "WaitUntil.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

// A statically linked QML module needs this reference to its plugin, or the linker may drop it and
// the import fails. The macro has to stand outside any namespace.
Q_IMPORT_QML_PLUGIN(Talvoranex_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_SignInPlugin)

using namespace tx;
using namespace tx::test;

namespace {

// Types ASCII text into the window's focused item.
void typeText(QQuickWindow* window, const QString& text) {
    for (QChar c : text) QTest::keyClick(window, c.toLatin1());
}

// The screen in a real window, over a real client of the service's stand-in.
class SignInViewTest : public SignInStandInTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SignInStandInTest::SetUp());
        client->start();
        view = std::make_unique<QmlViewWindow>(QStringLiteral("SignIn"), QStringLiteral("SignInView.qml"),
                                               QVariantMap{{QStringLiteral("client"), QmlViewWindow::model(client.get())}},
                                               QSize(560, 640));
        // Null when the QML could not be loaded; the test stops here, before anything reads from
        // the root.
        ASSERT_TRUE(view->root);
        window = &view->window;
        // Borrowed from the view, to which the test hands only a client, so the pointer must not
        // be used once the view is gone.
        flow = view->root->property("flow").value<SignInFlow*>();
        ASSERT_TRUE(flow);
    }

    // The item of that name in the visual tree under `scope`, or the whole
    // view: a form just replaced may linger among object children.
    QQuickItem* find(const char* name, QQuickItem* scope = nullptr) {
        QQuickItem* item = findItem(scope ? scope : view->root.get(), QLatin1StringView(name));
        EXPECT_TRUE(item) << name;
        return item;
    }
    void screenshot(const QString& name) {
        // Lets the event loop run for a moment so that pending layout and drawing are done before
        // the picture is taken.
        QTest::qWait(50);
        view->screenshot(name);
    }
    void typeInto(const char* entryName, const QString& text, QQuickItem* scope) {
        // Key events go to the window's focused item, so the inner entry needs the focus before
        // any typing.
        find(entryName, scope)->forceActiveFocus();
        typeText(window, text);
    }
    void click(QQuickItem* item) {
        // Turns the middle of the item into window coordinates: an unscaled item of 100 by 40 at
        // (30, 200) is clicked at (80, 220).
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }
    // isEnabled also takes the parents into account, so a control inside a disabled form reads as
    // disabled.
    bool enabled(const char* name) { return find(name)->isEnabled(); }
    // Adds to whatever the fields already hold and returns right after the click, while the
    // request is still running. Callers wait for the flow state they need.
    void signInAs(const QString& email) {
        typeInto("entry", email, find("emailField"));
        typeInto("entry", kPassword, find("passwordField"));
        click(find("signInButton"));
    }

    // Destroyed before the base's client, which the screen uses until then.
    std::unique_ptr<QmlViewWindow> view;
    QQuickWindow* window = nullptr;
    SignInFlow* flow = nullptr;
};

TEST_F(SignInViewTest, PasswordFormEnablingAndReturn) {
    EXPECT_TRUE(find("brandMark")->isVisible()) << "the mark's icon is not in the bundle";
    EXPECT_FALSE(enabled("signInButton"));
    // The message item exists from the start and is merely hidden while there is no message.
    EXPECT_TRUE(find("errorText") && !find("errorText")->isVisible());
    typeInto("entry", "rep@talvoranex.dev", find("emailField"));
    EXPECT_EQ(flow->email(), "rep@talvoranex.dev");
    QTest::keyClick(window, Qt::Key_Return);  // Return in the e-mail field does nothing
    EXPECT_FALSE(enabled("signInButton"));
    typeInto("entry", kPassword, find("passwordField"));
    EXPECT_TRUE(enabled("signInButton"));
    screenshot("password-form");
    EXPECT_TRUE(standIn->requests().isEmpty());

    // Return in the password field submits whatever the button says: here a rejected address.
    flow->setEmail(QString());
    EXPECT_FALSE(enabled("signInButton"));
    find("entry", find("passwordField"))->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(flow->errorMessage(), "Enter your full work email address, not a username.");
    EXPECT_TRUE(find("errorText")->isVisible());
    EXPECT_TRUE(standIn->requests().isEmpty());

    flow->setEmail("   ");  // spaces count for enabling
    EXPECT_TRUE(enabled("signInButton"));
}

TEST_F(SignInViewTest, LoadingDisablesTheFormAndShowsTheSpinner) {
    // Long enough for the checks and the screenshot below to happen while the request is still
    // open.
    backend.setFault("POST", "/v1/client/sign_ins", {.delay = std::chrono::milliseconds(1500)});
    signInAs("rep@talvoranex.dev");
    ASSERT_TRUE(flow->isLoading());
    EXPECT_FALSE(enabled("signInButton"));
    EXPECT_FALSE(find("entry", find("emailField"))->isEnabled());
    // Looked up inside the button, since the spinner has to be the one that belongs to it.
    EXPECT_TRUE(find("spinner", find("signInButton"))->isVisible());
    // The link stays usable during loading, unlike the fields and the button.
    EXPECT_TRUE(enabled("forgotPasswordLink"));
    screenshot("loading");
    // Lets the delayed answer arrive before the fixture is torn down.
    ASSERT_TRUE(test::waitUntil([&] { return !flow->isLoading(); }));
}

TEST_F(SignInViewTest, CodeFormFiltersTypingAndPasteAndShowsTheCaret) {
    signInAs("code@talvoranex.dev");
    ASSERT_TRUE(test::waitUntil([&] { return flow->needsVerification(); }));
    EXPECT_EQ(find("codeAddress")->property("text").toString(), "code@talvoranex.dev");
    QQuickItem* entry = find("codeEntry");
    // The entry takes the focus by itself when the form appears, so the typing below needs no
    // click.
    EXPECT_TRUE(entry->hasActiveFocus());
    EXPECT_TRUE(find("caret", find("otpBox0"))->isVisible());
    screenshot("code-form");

    // The letter is dropped, which leaves three digits. The caret sits in the box whose index
    // equals the number of digits, here box 3.
    typeText(window, "12a3");
    EXPECT_EQ(flow->verificationCode(), "123");
    EXPECT_TRUE(find("caret", find("otpBox3"))->isVisible());
    EXPECT_FALSE(find("caret", find("otpBox2"))->isVisible());
    EXPECT_FALSE(enabled("verifyButton"));
    // Return verifies whatever the entry holds; the service decides.
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return flow->errorMessage() == "Incorrect code" && !flow->isLoading(); }));
    EXPECT_EQ(standIn->requests().last().body, "strategy=email_code&code=123");
    EXPECT_TRUE(entry->hasActiveFocus());

    // Pasted behind the 123 that survived the refusal, this makes "123456-789", which the filter
    // cuts to 123456.
    QGuiApplication::clipboard()->setText("456-789");
    QTest::keySequence(window, QKeySequence::Paste);
    EXPECT_EQ(flow->verificationCode(), "123456");
    EXPECT_TRUE(enabled("verifyButton"));
    // With six digits the caret's index would be 6, and the boxes end at 5, so none of them shows
    // it.
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(find("caret", find(QStringLiteral("otpBox%1").arg(i).toLatin1()))->isVisible());
    screenshot("code-form-filled");

    // Resend, then a long error text wraps and grows the card.
    click(find("resendLink"));
    // The server has a code only after it has handled the resend, which must be through before the
    // fault below is set on the same path pattern.
    ASSERT_TRUE(test::waitUntil([&] { return standIn->lastCode("code@talvoranex.dev").has_value(); }));
    // Measured before the long message appears, as the height to compare with.
    const qreal cardHeight = find("signInCard")->height();
    backend.setFault(
        "POST", "/v1/client/sign_ins/<arg>/<arg>",
        dev::SignInStandIn::refusal(422, {},
                                    "This verification code has expired or has already been used. Request a new code with "
                                    "\"Resend code\" and enter the six digits from the newest e-mail we sent you."));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return !flow->errorMessage().isEmpty() && !flow->isLoading(); }));
    // Several lines, none cut off, and a taller card.
    EXPECT_TRUE(test::waitUntil([&] { return find("signInCard")->height() > cardHeight + 30; }));
    EXPECT_GT(find("errorText")->property("lineCount").toInt(), 2);
    EXPECT_FALSE(find("errorText")->property("truncated").toBool());
    screenshot("long-error");

    click(find("backLink"));
    // Going back needs no request, so the form changes at once and no wait is needed.
    EXPECT_FALSE(flow->needsVerification());
    EXPECT_EQ(flow->verificationCode(), "");
    EXPECT_TRUE(find("emailField"));
}

TEST_F(SignInViewTest, SecondFactorPromptsAndTheBackupCodeEntry) {
    struct Case {
        QString email;
        QString prompt;
        QString screenshot;
    };
    for (const Case& c : {Case{"sms@talvoranex.dev", "Enter the code we sent to your phone", "mfa-phone"},
                          Case{"mail@talvoranex.dev", "Enter the code we sent to your email", "mfa-email"},
                          Case{"totp@talvoranex.dev", "Enter the 6-digit code from your authenticator app", "mfa-totp"},
                          Case{"backup@talvoranex.dev", "Enter one of your backup codes", "mfa-backup"}}) {
        SCOPED_TRACE(c.email.toStdString());
        // Each round starts on the code form the previous one left open; on the first round there
        // is nothing to leave.
        flow->backFromSecondFactor();
        // Typing appends, so both fields are emptied first or the next address would be added to
        // the last one.
        flow->setEmail(QString());
        flow->setPassword(QString());
        signInAs(c.email);
        // Both conditions are needed: the right form has to be up, and the flow has to be idle
        // before the prompt is read.
        ASSERT_TRUE(test::waitUntil([&] { return flow->needsSecondFactor() && !flow->isLoading(); }));
        EXPECT_EQ(find("prompt")->property("text").toString(), c.prompt);
        screenshot(c.screenshot);
    }
    // Backup codes are not six digits: letters, digits and hyphens on one line.
    QQuickItem* entry = find("backupCodeEntry");
    // The loop ends with the backup account, so its form is still the one on screen.
    EXPECT_TRUE(entry->hasActiveFocus());
    EXPECT_FALSE(enabled("verifyButton"));
    // The space is dropped and eight letters remain, more than a six-digit entry would keep.
    typeText(window, "abcd efgh");
    EXPECT_EQ(flow->verificationCode(), "abcdefgh");
    EXPECT_TRUE(enabled("verifyButton"));
}

}  // namespace
