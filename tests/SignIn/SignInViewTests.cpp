#include "Platform/Auth/AuthClient.h"
#include "Shell/TalvoranexApp.h"
#include "SignIn/SignInFlow.h"

#include "DevBackend.h"
#include "SignInStandIn.h"
#include "WaitUntil.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Talvoranex_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_SignInPlugin)

using namespace tx;

namespace {

const QString kPassword = QStringLiteral("talvoranex-dev");

// Types ASCII text into the window's focused item.
void typeText(QQuickWindow* window, const QString& text) {
    for (QChar c : text) QTest::keyClick(window, c.toLatin1());
}

// The item of that name in the visual tree under `root` (repeated items included).
QQuickItem* findIn(QQuickItem* root, QLatin1StringView name) {
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name) return child;
        if (QQuickItem* found = findIn(child, name)) return found;
    }
    return nullptr;
}

QQuickItem* find(QObject* root, const char* name) {
    auto* window = qobject_cast<QQuickWindow*>(root);
    QQuickItem* item = findIn(window ? window->contentItem() : qobject_cast<QQuickItem*>(root), QLatin1StringView(name));
    EXPECT_TRUE(item) << name;
    return item;
}

// The screen in a real window, over a real client of the service's stand-in.
class SignInViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(backend.loadError().isEmpty());
        standIn = dev::SignInStandIn::attach(backend);
        ASSERT_NE(backend.start(0), 0);
        client = std::make_unique<AuthClient>(
            AuthClient::Options{.publishableKey = standIn->publishableKey(), .network = &nam, .secrets = &store});
        client->start();

        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Window
            import Talvoranex.SignIn
            Window {
                width: 560; height: 640; visible: true
                property alias view: view
                SignInView { id: view; anchors.fill: parent }
            })",
                          QUrl());
        window.reset(qobject_cast<QQuickWindow*>(component.createWithInitialProperties({})));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        view = window->property("view").value<QQuickItem*>();
        view->setProperty("client", QVariant::fromValue<QObject*>(client.get()));
        flow = view->property("flow").value<SignInFlow*>();
        ASSERT_TRUE(flow);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void screenshot(const QString& name) {
        QTest::qWait(50);
        // The software renderer draws no shadows: its pictures go apart from the Xvfb run's.
        const QString dir = window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software
                                ? QStringLiteral(TX_SCREENSHOT_DIR "/software")
                                : QStringLiteral(TX_SCREENSHOT_DIR);
        QDir().mkpath(dir);
        EXPECT_TRUE(window->grabWindow().save(QStringLiteral("%1/%2.png").arg(dir, name)));
    }
    void typeInto(const char* entryName, const QString& text, QObject* scope = nullptr) {
        QQuickItem* entry = find(scope ? scope : window.get(), entryName);
        entry->forceActiveFocus();
        typeText(window.get(), text);
    }
    void click(QQuickItem* item) {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }
    QQuickItem* form() { return find(window.get(), "currentForm")->property("item").value<QQuickItem*>(); }
    bool enabled(const char* name) { return find(window.get(), name)->isEnabled(); }
    void signInAs(const QString& email) {
        typeInto("entry", email, find(window.get(), "emailField"));
        typeInto("entry", kPassword, find(window.get(), "passwordField"));
        click(find(window.get(), "signInButton"));
    }

    dev::DevBackend backend;
    dev::SignInStandIn* standIn = nullptr;
    QNetworkAccessManager nam;
    MemorySecretStore store;
    std::unique_ptr<AuthClient> client;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* view = nullptr;
    SignInFlow* flow = nullptr;
};

TEST_F(SignInViewTest, PasswordFormEnablingAndReturn) {
    EXPECT_FALSE(enabled("signInButton"));
    EXPECT_TRUE(find(window.get(), "errorText") && !find(window.get(), "errorText")->isVisible());
    typeInto("entry", "rep@talvoranex.dev", find(window.get(), "emailField"));
    EXPECT_EQ(flow->email(), "rep@talvoranex.dev");
    QTest::keyClick(window.get(), Qt::Key_Return);  // Return in the e-mail field does nothing
    EXPECT_FALSE(enabled("signInButton"));
    typeInto("entry", kPassword, find(window.get(), "passwordField"));
    EXPECT_TRUE(enabled("signInButton"));
    screenshot("password-form");
    EXPECT_TRUE(standIn->requests().isEmpty());

    // Return in the password field submits whatever the button says: here a rejected address.
    flow->setEmail(QString());
    EXPECT_FALSE(enabled("signInButton"));
    find(find(window.get(), "passwordField"), "entry")->forceActiveFocus();
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(flow->errorMessage(), "Enter your full work email address, not a username.");
    EXPECT_TRUE(find(window.get(), "errorText")->isVisible());
    EXPECT_TRUE(standIn->requests().isEmpty());

    flow->setEmail("   ");  // spaces count for enabling
    EXPECT_TRUE(enabled("signInButton"));
}

TEST_F(SignInViewTest, LoadingDisablesTheFormAndShowsTheSpinner) {
    backend.setFault("POST", "/v1/client/sign_ins", {.delay = std::chrono::milliseconds(1500)});
    signInAs("rep@talvoranex.dev");
    ASSERT_TRUE(flow->isLoading());
    EXPECT_FALSE(enabled("signInButton"));
    EXPECT_FALSE(find(find(window.get(), "emailField"), "entry")->isEnabled());
    EXPECT_TRUE(find(find(window.get(), "signInButton"), "spinner")->isVisible());
    EXPECT_TRUE(enabled("forgotPasswordLink"));
    screenshot("loading");
    ASSERT_TRUE(test::waitUntil([&] { return !flow->isLoading(); }));
}

TEST_F(SignInViewTest, CodeFormFiltersTypingAndPasteAndShowsTheCaret) {
    signInAs("code@talvoranex.dev");
    ASSERT_TRUE(test::waitUntil([&] { return flow->needsVerification(); }));
    EXPECT_EQ(find(window.get(), "codeAddress")->property("text").toString(), "code@talvoranex.dev");
    QQuickItem* entry = find(window.get(), "codeEntry");
    EXPECT_TRUE(entry->hasActiveFocus());
    EXPECT_TRUE(find(find(window.get(), "otpBox0"), "caret")->isVisible());
    screenshot("code-form");

    typeText(window.get(), "12a3");
    EXPECT_EQ(flow->verificationCode(), "123");
    EXPECT_TRUE(find(find(window.get(), "otpBox3"), "caret")->isVisible());
    EXPECT_FALSE(find(find(window.get(), "otpBox2"), "caret")->isVisible());
    EXPECT_FALSE(enabled("verifyButton"));
    // Return verifies whatever the entry holds; the service decides.
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return flow->errorMessage() == "Incorrect code" && !flow->isLoading(); }));
    EXPECT_EQ(standIn->requests().last().body, "strategy=email_code&code=123");
    EXPECT_TRUE(entry->hasActiveFocus());

    QGuiApplication::clipboard()->setText("456-789");
    QTest::keySequence(window.get(), QKeySequence::Paste);
    EXPECT_EQ(flow->verificationCode(), "123456");
    EXPECT_TRUE(enabled("verifyButton"));
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(find(find(window.get(), QStringLiteral("otpBox%1").arg(i).toLatin1()), "caret")->isVisible());
    screenshot("code-form-filled");

    // Resend, then a long error text wraps and grows the card.
    click(find(window.get(), "resendLink"));
    ASSERT_TRUE(test::waitUntil([&] { return standIn->lastCode("code@talvoranex.dev").has_value(); }));
    const qreal cardHeight = find(window.get(), "signInCard")->height();
    backend.setFault(
        "POST", "/v1/client/sign_ins/<arg>/<arg>",
        dev::SignInStandIn::refusal(422, {},
                                    "This verification code has expired or has already been used. Request a new code with "
                                    "\"Resend code\" and enter the six digits from the newest e-mail we sent you."));
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return !flow->errorMessage().isEmpty() && !flow->isLoading(); }));
    // Several lines, none cut off, and a taller card.
    EXPECT_TRUE(test::waitUntil([&] { return find(window.get(), "signInCard")->height() > cardHeight + 30; }));
    EXPECT_GT(find(window.get(), "errorText")->property("lineCount").toInt(), 2);
    EXPECT_FALSE(find(window.get(), "errorText")->property("truncated").toBool());
    screenshot("long-error");

    click(find(window.get(), "backLink"));
    EXPECT_FALSE(flow->needsVerification());
    EXPECT_EQ(flow->verificationCode(), "");
    EXPECT_TRUE(find(window.get(), "emailField"));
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
        flow->backFromSecondFactor();
        flow->setEmail(QString());
        flow->setPassword(QString());
        signInAs(c.email);
        ASSERT_TRUE(test::waitUntil([&] { return flow->needsSecondFactor() && !flow->isLoading(); }));
        EXPECT_EQ(find(window.get(), "prompt")->property("text").toString(), c.prompt);
        screenshot(c.screenshot);
    }
    // Backup codes are not six digits: letters, digits and hyphens on one line.
    QQuickItem* entry = find(window.get(), "backupCodeEntry");
    EXPECT_TRUE(entry->hasActiveFocus());
    EXPECT_FALSE(enabled("verifyButton"));
    typeText(window.get(), "abcd efgh");
    EXPECT_EQ(flow->verificationCode(), "abcdefgh");
    EXPECT_TRUE(enabled("verifyButton"));
}

}  // namespace
