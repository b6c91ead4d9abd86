#include "SignIn/SignInFlow.h"

#include "Core/Logging.h"
#include "SignInTestSupport.h"
#include "WaitUntil.h"

#include <QCoroTask>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tx;
using namespace tx::test;

namespace {

// The flow over a real client of the service's stand-in.
class SignInFlowTest : public SignInStandInTest {
protected:
    void SetUp() override {
        // An ASSERT inside the base SetUp only returns from that function. This wrapper stops here
        // as well, so a failed server start does not go on to dereference a null client.
        ASSERT_NO_FATAL_FAILURE(SignInStandInTest::SetUp());
        client->start();
        flow->setClient(client.get());
    }

    // Runs after each test, so every scenario also checks that no log record holds a listed
    // secret. An empty string is contained in every message, so only non-empty values may go into
    // the list.
    void TearDown() override {
        for (const auto& record : logs.records())
            for (const QString& secret : secrets) EXPECT_FALSE(record.message.contains(secret)) << record.message.toStdString();
    }

    // waitFor spins an event loop until the task finishes, which lets the client and the
    // in-process server exchange requests and answers meanwhile.
    void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }
    void signIn(const QString& email, const QString& password = kPassword) {
        secrets << password;
        flow->setEmail(email);
        flow->setPassword(password);
        run(flow->signInTask());
    }
    // Matches the end of the path, so a test can count calls such as "/touch" without knowing the
    // session id in the middle. The count covers the whole test, not just the latest step.
    qsizetype requestsTo(const QString& suffix) const {
        return std::count_if(standIn->requests().cbegin(), standIn->requests().cend(),
                             [&](const auto& r) { return r.path.endsWith(suffix); });
    }

    LogCapture logs;
    QStringList secrets;
    // Belongs to the derived fixture, so it is destroyed before the base's client, to which it is
    // attached.
    std::unique_ptr<SignInFlow> flow = std::make_unique<SignInFlow>();
};

TEST_F(SignInFlowTest, ARejectedAddressSendsNothingAndKeepsWhatWasTyped) {
    QSignalSpy loading(flow.get(), &SignInFlow::isLoadingChanged);
    // Each entry breaks the rule in its own way: no @, nothing before the @ once trimmed, nothing
    // after it, a space inside, and no text. The second keeps its leading space afterwards,
    // because a rejected address is not rewritten.
    for (const QString typed : {"rep", " @talvoranex.dev", "rep@", "r ep@talvoranex.dev", ""}) {
        flow->setEmail(typed);
        run(flow->signInTask());
        EXPECT_EQ(flow->email(), typed);
        EXPECT_EQ(flow->errorMessage(), "Enter your full work email address, not a username.");
    }
    // Rejection comes before the loading state is entered, so the signal does not fire even
    // briefly.
    EXPECT_EQ(loading.count(), 0);
    EXPECT_TRUE(standIn->requests().isEmpty());
}

TEST_F(SignInFlowTest, ATrimmedAddressSignsInAndActivatesTheListedOrganisation) {
    // The surrounding space, tab and newline are trimmed, and the trimmed address is written back
    // to the flow. In the form body its @ travels as %40.
    signIn(" \trep@talvoranex.dev\n");
    EXPECT_EQ(flow->email(), "rep@talvoranex.dev");
    EXPECT_EQ(standIn->requests().first().body, "strategy=password&identifier=rep%40talvoranex.dev&password=talvoranex-dev");
    EXPECT_FALSE(flow->isLoading());
    EXPECT_EQ(flow->errorMessage(), "");
    EXPECT_EQ(client->currentUser()->id, "user_dev_rep");
    EXPECT_EQ(client->currentSession()->lastActiveOrganizationID, QString("org_dev_talvoranex"));
    EXPECT_EQ(requestsTo("/organization_memberships"), 0);  // the user record listed it
}

TEST_F(SignInFlowTest, AWrongPasswordShowsTheServiceTextAndKeepsThePassword) {
    signIn("rep@talvoranex.dev", "wrong-password");
    EXPECT_EQ(flow->errorMessage(), "Password is incorrect. Try again, or use another method.");
    EXPECT_EQ(flow->password(), "wrong-password");
    EXPECT_FALSE(flow->isLoading());
    // A refused password leaves no pending sign-in in the flow, so there is nothing to verify or
    // resend.
    EXPECT_FALSE(flow->signIn());
}

TEST_F(SignInFlowTest, FirstFactorCodeWithResendThenMembershipFromTheEndpoint) {
    signIn("code@talvoranex.dev");
    EXPECT_TRUE(flow->needsVerification());
    EXPECT_FALSE(standIn->lastCode("code@talvoranex.dev"));  // nothing requested yet

    // Reaching the first-factor form does not send a code by itself; this call requests the first
    // one.
    run(flow->resendTask());
    const QString code = *standIn->lastCode("code@talvoranex.dev");
    secrets << code;
    // The wrong code must differ from the real one, so the rare real "000000" is swapped for
    // "111111".
    flow->setVerificationCode(code == "000000" ? "111111" : "000000");
    run(flow->verificationTask());
    EXPECT_EQ(flow->errorMessage(), "Incorrect code");
    EXPECT_EQ(flow->verificationCode().size(), 6);  // kept

    flow->setVerificationCode(code);
    run(flow->verificationTask());
    EXPECT_EQ(flow->errorMessage(), "");
    EXPECT_EQ(client->currentUser()->id, "user_dev_code");
    // This account's user record does not list its organisation, so the flow has to ask the
    // endpoint, and does so once.
    EXPECT_EQ(requestsTo("/organization_memberships"), 1);
    EXPECT_EQ(client->currentSession()->lastActiveOrganizationID, QString("org_dev_talvoranex"));
}

TEST_F(SignInFlowTest, AnAcceptedFirstFactorCodeGoesOnToTheSecondFactor) {
    signIn("both@talvoranex.dev");
    run(flow->resendTask());
    secrets << *standIn->lastCode("both@talvoranex.dev");
    flow->setVerificationCode(*standIn->lastCode("both@talvoranex.dev"));
    run(flow->verificationTask());
    EXPECT_EQ(flow->errorMessage(), "");
    EXPECT_TRUE(flow->needsSecondFactor());
    EXPECT_EQ(flow->secondFactorType(), SignInFlow::SecondFactor::AuthenticatorApp);
    // The accepted code is cleared on the way to the second factor, which reads the same property.
    EXPECT_EQ(flow->verificationCode(), "");

    // The code depends on the current time, so it is computed directly before it is submitted.
    const QString totp = dev::SignInStandIn::totpCode("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", QDateTime::currentDateTimeUtc());
    secrets << totp;
    flow->setVerificationCode(totp);
    run(flow->secondFactorVerificationTask());
    EXPECT_EQ(client->currentUser()->id, "user_dev_both");
}

TEST_F(SignInFlowTest, TextMessageCodeIsSentBeforeTheFormAndAFailedSendStaysOnThePasswordForm) {
    // The two placeholders match a step on an existing sign-in, not its creation. The password is
    // therefore still accepted, and only the sending of the text message fails.
    backend.setFault("POST", "/v1/client/sign_ins/<arg>/<arg>", dev::SignInStandIn::refusal(429, "Too many requests"));
    signIn("sms@talvoranex.dev");
    EXPECT_FALSE(flow->needsSecondFactor());
    EXPECT_EQ(flow->secondFactorType(), SignInFlow::SecondFactor::PhoneCode);
    EXPECT_EQ(flow->errorMessage(), "Too many requests");
    EXPECT_FALSE(flow->isLoading());

    backend.clearFaults();
    // The address and password are still in the flow, so the same task can simply run again. The
    // code form opens only now that the send has succeeded.
    run(flow->signInTask());
    EXPECT_TRUE(flow->needsSecondFactor());
    const QString code = *standIn->lastCode("+15555550100");
    secrets << code;
    flow->setVerificationCode(code);
    run(flow->secondFactorVerificationTask());
    EXPECT_EQ(client->currentUser()->id, "user_dev_sms");
}

TEST_F(SignInFlowTest, BackKeepsThePendingSignInAndClearsCodeAndMessage) {
    signIn("mail@talvoranex.dev");
    ASSERT_TRUE(flow->needsSecondFactor());
    EXPECT_EQ(flow->secondFactorType(), SignInFlow::SecondFactor::EmailCode);
    secrets << *standIn->lastCode("mail@talvoranex.dev");
    // Two characters are sent as they stand: the flow leaves the judgement to the service and does
    // not check the length itself.
    flow->setVerificationCode("12");
    run(flow->secondFactorVerificationTask());
    EXPECT_EQ(flow->errorMessage(), "Incorrect code");
    flow->backFromSecondFactor();
    EXPECT_FALSE(flow->needsSecondFactor());
    EXPECT_EQ(flow->verificationCode(), "");
    EXPECT_EQ(flow->errorMessage(), "");
    // Going back drops the code and the message but not the sign-in that is already under way.
    EXPECT_TRUE(flow->signIn());
    EXPECT_EQ(flow->email(), "mail@talvoranex.dev");
}

TEST_F(SignInFlowTest, WithoutAPendingSignInVerificationAndResendDoNothing) {
    run(flow->verificationTask());
    run(flow->secondFactorVerificationTask());
    run(flow->resendTask());
    EXPECT_TRUE(standIn->requests().isEmpty());
    EXPECT_FALSE(flow->isLoading());
}

TEST_F(SignInFlowTest, ASessionWhoseTokenIsRefusedEndsAndTheNextScreenSaysWhy) {
    signIn(QStringLiteral("rep@talvoranex.dev"));
    ASSERT_TRUE(client->currentUser());
    // The answer has status 200 but carries 65,536 characters of token, so it is the client that
    // refuses it, not the server.
    const QByteArray huge = "{\"object\":\"token\",\"jwt\":\"" + QByteArray(64 * 1024, 'j') + "\"}";
    // The pattern covers any action on any session, the activation included, so it is set only
    // after the sign-in has finished.
    backend.setFault("POST", "/v1/client/sessions/<arg>/<arg>", {.status = 200, .body = huge});
    EXPECT_FALSE(QCoro::waitFor(client->sessionToken()));  // as the first backend load asks for it
    EXPECT_EQ(client->currentUser(), std::nullopt);

    // A new flow that has run no task takes the reason over from the client when it is attached.
    SignInFlow next;
    next.setClient(client.get());
    EXPECT_EQ(next.errorMessage(), "The sign-in service sent a token that is too long.");
}

TEST_F(SignInFlowTest, NoMembershipEndsWithoutActivationAndAFailedActivationIsShownAndLogged) {
    // These characters have a meaning in a form body: a raw & would end the field and a raw +
    // would be read as a space. The sign-in succeeds only if they are encoded.
    signIn("symbols@talvoranex.dev", "+&=% é");
    EXPECT_EQ(requestsTo("/organization_memberships"), 1);
    EXPECT_EQ(requestsTo("/touch"), 0);
    EXPECT_EQ(flow->errorMessage(), "");

    client = std::make_unique<AuthClient>(
        AuthClient::Options{.publishableKey = standIn->publishableKey(), .network = &nam, .secrets = &store});
    flow = std::make_unique<SignInFlow>();
    flow->setClient(client.get());
    backend.setFault("POST", "/v1/client/sessions/<arg>/<arg>",
                     dev::SignInStandIn::refusal(500, {}, "The organization could not be activated."));
    signIn("rep@talvoranex.dev");
    EXPECT_EQ(flow->errorMessage(), "Couldn't activate your organization: The organization could not be activated.");
    // A failed activation does not undo the sign-in: the user stays signed in and only the message
    // reports it.
    EXPECT_TRUE(client->currentUser());
    // The screen shows the service's text, while the log holds a placeholder in its place.
    EXPECT_TRUE(logs.contains("sign-in", LogLevel::Error, "Couldn't activate the organization: <private>"));
}

TEST_F(SignInFlowTest, ASignInRunsToItsEndAfterTheScreenIsGone) {
    // The delay keeps the request open long enough for the flow to be destroyed while the answer
    // is outstanding.
    backend.setFault("POST", "/v1/client/sign_ins", {.delay = std::chrono::milliseconds(200)});
    flow->setEmail("rep@talvoranex.dev");
    flow->setPassword(kPassword);
    // Unlike the awaited tasks, this returns at once and leaves the sign-in running.
    flow->performSignIn();
    EXPECT_TRUE(flow->isLoading());
    flow.reset();
    // Its last step is the client reading the answer to the organisation's
    // activation; the stand-in seeing the request is not the end yet.
    ASSERT_TRUE(test::waitUntil([&] {
        // There is no session until the sign-in succeeds, so the condition tests for one before
        // reading it.
        const auto session = client->currentSession();
        return session && session->lastActiveOrganizationID == QString("org_dev_talvoranex");
    }));
    EXPECT_EQ(requestsTo("/touch"), 1);
    EXPECT_EQ(client->currentUser()->id, "user_dev_rep");
}

}  // namespace
