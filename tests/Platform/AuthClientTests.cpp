#include "Platform/Auth/AuthClient.h"

#include "Core/Logging.h"
#include "DevBackend.h"
#include "ManualClock.h"
#include "ScriptedHttpServer.h"
#include "SignInStandIn.h"
#include "WaitUntil.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tx;
using namespace std::chrono_literals;

namespace {

// Default password of signIn. The symbols account has its own, made of characters that a form body
// must escape.
const QString kPassword = QStringLiteral("talvoranex-dev");

// The stand-in, a secret store and a clock that starts at the real time (the
// stand-in's tokens carry real expiry times) and moves only when told.
class AuthClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend = std::make_unique<dev::DevBackend>();
        ASSERT_TRUE(backend->loadError().isEmpty());
        standIn = dev::SignInStandIn::attach(*backend);
        // Port 0 asks for any free port; start returns the port it got, and 0 counts as failure.
        ASSERT_NE(backend->start(0), 0);
        standIn->setClock([this] { return clock.now(); });
    }

    // Nothing secret reaches the log, whatever the test did.
    void TearDown() override {
        // Every string contains the empty string, so an empty secret is skipped; otherwise it
        // would fail on each record.
        for (const LogRecord& record : logs.records())
            for (const QString& secret : secrets)
                EXPECT_FALSE(!secret.isEmpty() && record.message.contains(secret))
                    << record.category.toStdString() << ": " << record.message.toStdString();
    }

    // Returns a started client that may still be loading: with a token in the store it has to ask
    // the service first. The client is handed raw pointers to the fixture's network and store, so
    // it must go before the fixture does. The argument of value_or is evaluated even when a key is
    // given, so standIn must be valid in either case.
    std::unique_ptr<AuthClient> makeClient(std::optional<QString> key = std::nullopt) {
        auto client = std::make_unique<AuthClient>(AuthClient::Options{
            .publishableKey = key.value_or(standIn->publishableKey()),
            .network = &nam,
            .secrets = &store,
            .now = clock.wallClock(),
            .sleep = clock.sleepFunction(),
        });
        client->start();
        return client;
    }

    // Use this where the test needs the loading finished. A timeout is recorded as a failure, but
    // the client is still returned.
    std::unique_ptr<AuthClient> loadedClient() {
        auto client = makeClient();
        EXPECT_TRUE(test::waitUntil([&] { return client->isLoaded(); }));
        return client;
    }

    // Spins an event loop until the task finishes, so timers and network replies go on being
    // served while the test body blocks. Tasks can only be moved, hence the move.
    template <typename T>
    T wait(QCoro::Task<T> task) {
        return QCoro::waitFor(std::move(task));
    }

    // Puts the password on the list of secrets before sending it. Success means only that the
    // service accepted the password: the record may still ask for another factor, so callers check
    // its status. On an error the test is marked failed and goes on with an empty record.
    SignInRecord signIn(AuthClient& client, const QString& email, const QString& password = kPassword) {
        secrets << password;
        const auto record = wait(client.signInWithPassword(email, password));
        EXPECT_TRUE(record) << (record ? "" : describe(record.error()).toStdString());
        return record.value_or(SignInRecord{});
    }

    // A failed read and an absent entry both come back as none.
    std::optional<QString> storedToken() {
        auto read = wait(store.read(QStringLiteral("auth.client-token")));
        return read ? *read : std::nullopt;
    }

    // The status the development backend's REST endpoint answers to a bearer token.
    int restStatus(const QString& token) {
        QNetworkRequest request(backend->baseUrl().resolved(QUrl("/v1/seats/me")));
        request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        std::unique_ptr<QNetworkReply> reply(nam.get(request));
        // The reply is finished before its status is read; a reply that never got an HTTP status,
        // as after a refused connection, gives 0.
        EXPECT_TRUE(test::waitUntil([&] { return reply->isFinished(); }));
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    qsizetype requestsTo(const QString& path) const {
        return std::count_if(standIn->requests().cbegin(), standIn->requests().cend(),
                             [&](const auto& r) { return r.path == path; });
    }

    LogCapture logs;
    // Values TearDown looks for in the log. A value is checked only if the test appended it here.
    QStringList secrets;
    test::ManualClock clock{QDateTime::currentDateTimeUtc()};
    std::unique_ptr<dev::DevBackend> backend;
    // Not owned, and usable only while backend lives; a test that replaces the backend must attach
    // a new one.
    dev::SignInStandIn* standIn = nullptr;
    QNetworkAccessManager nam;
    // Outlives the clients made in a test, so a token written by one is found by the next.
    MemorySecretStore store;
};

TEST_F(AuthClientTest, WithoutAStoredTokenItLoadsAtOnceSignedOut) {
    auto client = makeClient();
    // Checked without waiting: with nothing stored, start has no question to put to the service,
    // and loading is over when it returns.
    EXPECT_TRUE(client->isLoaded());
    EXPECT_EQ(client->currentUser(), std::nullopt);
    EXPECT_TRUE(standIn->requests().isEmpty());
}

TEST_F(AuthClientTest, PasswordSignInSendsExactFormsAndKeepsTheClientToken) {
    auto client = loadedClient();
    // The spy is attached after loading, so it counts only the change made by the sign-in.
    QSignalSpy userChanged(client.get(), &AuthStateProviding::currentUserChanged);
    const auto record = signIn(*client, QStringLiteral("symbols@talvoranex.dev"), QStringLiteral("+&=% é"));
    EXPECT_EQ(record.status, SignInStatus::Complete);

    ASSERT_EQ(standIn->requests().size(), 1);
    const auto& sent = standIn->requests().first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/v1/client/sign_ins");
    EXPECT_EQ(sent.query, "_is_native=true");
    EXPECT_EQ(sent.apiVersion, auth::kApiVersion);
    EXPECT_EQ(sent.contentType, "application/x-www-form-urlencoded");
    // The store was empty, so the first request has no client token to carry.
    EXPECT_TRUE(sent.authorization.isEmpty());
    // Each reserved character is escaped: + as %2B, & as %26, = as %3D and % as %25. The space
    // becomes %20 rather than a plus sign, and é becomes its two UTF-8 bytes, C3 and A9.
    EXPECT_EQ(sent.body, "strategy=password&identifier=symbols%40talvoranex.dev&password=%2B%26%3D%25%20%C3%A9");

    // The answer's client record is in place when the operation returns.
    EXPECT_EQ(userChanged.count(), 1);
    const auto user = client->currentUser();
    ASSERT_TRUE(user);
    // The membership list is present but empty, which differs from a user record that does not
    // list memberships at all.
    EXPECT_EQ(*user, (AuthUser{"user_dev_symbols", QString("Sym"), QString("Bols"), QString("symbols@talvoranex.dev"),
                               QList<OrganizationMembership>{}}));
    EXPECT_EQ(client->userName(), "Sym Bols");
    const auto token = storedToken();
    ASSERT_TRUE(token);
    secrets << *token;

    // Later requests carry the issued client token.
    wait(client->organizationMemberships(1, 20));
    // The client token is sent bare, without the Bearer prefix that the REST endpoint takes.
    EXPECT_EQ(standIn->requests().last().authorization, token->toLatin1());
    // Pages count from 1, so page 1 with 20 entries goes out as offset 0 and limit 20.
    EXPECT_EQ(standIn->requests().last().query, "_is_native=true&offset=0&limit=20");
}

TEST_F(AuthClientTest, WrongPasswordAndUnknownAccountFailWithTheServiceText) {
    auto client = loadedClient();
    // From here on no log record of this test may contain this word, not even in an error message.
    secrets << "wrong";
    const auto wrong = wait(client->signInWithPassword(QStringLiteral("rep@talvoranex.dev"), QStringLiteral("wrong")));
    ASSERT_FALSE(wrong);
    EXPECT_EQ(describe(wrong.error()), "Password is incorrect. Try again, or use another method.");
    const auto unknown = wait(client->signInWithPassword(QStringLiteral("nobody@talvoranex.dev"), kPassword));
    ASSERT_FALSE(unknown);
    // The error keeps the service's machine-readable code beside the text shown to the user.
    EXPECT_EQ(unknown.error().code, "form_identifier_not_found");
    EXPECT_EQ(client->currentUser(), std::nullopt);
}

TEST_F(AuthClientTest, FirstFactorEmailCode) {
    auto client = loadedClient();
    const auto record = signIn(*client, QStringLiteral("code@talvoranex.dev"));
    ASSERT_EQ(record.status, SignInStatus::NeedsFirstFactor);
    EXPECT_FALSE(standIn->lastCode(QStringLiteral("code@talvoranex.dev")));  // nothing sent yet

    // The password step only reports that a first factor is needed; this request is what makes the
    // service send a code.
    const auto prepared = wait(client->prepareFirstFactorEmailCode(record));
    ASSERT_TRUE(prepared);
    EXPECT_EQ(standIn->requests().last().body, "strategy=email_code&email_address_id=idn_email_user_dev_code");
    const QString code = *standIn->lastCode(QStringLiteral("code@talvoranex.dev"));
    secrets << code;

    // The code is not known in advance, so the wrong one is chosen to differ from it: 000000, or
    // 111111 if the real code happens to be 000000.
    const auto wrongCode =
        wait(client->attemptFirstFactorEmailCode(*prepared, QStringLiteral("000000") == code ? "111111" : "000000"));
    ASSERT_FALSE(wrongCode);
    EXPECT_EQ(describe(wrongCode.error()), "Incorrect code");

    // The same prepared record is used again, so one wrong attempt must not use up the sign-in.
    const auto verified = wait(client->attemptFirstFactorEmailCode(*prepared, code));
    ASSERT_TRUE(verified);
    EXPECT_EQ(verified->status, SignInStatus::Complete);
    EXPECT_EQ(client->currentUser()->id, "user_dev_code");
}

TEST_F(AuthClientTest, EverySecondFactorSignsIn) {
    struct Case {
        QString email;
        SecondFactorKind kind;
        std::function<QString()> code;  // read after the code was requested
    };
    const QList<Case> cases{
        {"totp@talvoranex.dev", SecondFactorKind::Totp,
         [&] { return dev::SignInStandIn::totpCode("JBSWY3DPEHPK3PXP", clock.now()); }},
        {"totp@talvoranex.dev", SecondFactorKind::BackupCode, [] { return QStringLiteral(" ABCD-EFGH-1234 "); }},
        {"sms@talvoranex.dev", SecondFactorKind::PhoneCode, [&] { return *standIn->lastCode("+15555550100"); }},
        {"mail@talvoranex.dev", SecondFactorKind::EmailCode, [&] { return *standIn->lastCode("mail@talvoranex.dev"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email.toStdString() + " " + toWire(c.kind).toStdString());
        auto client = loadedClient();
        SignInRecord record = signIn(*client, c.email);
        ASSERT_EQ(record.status, SignInStatus::NeedsSecondFactor);
        // Only codes that the service sends have to be requested; authenticator and backup codes
        // are already in the user's hands.
        if (c.kind == SecondFactorKind::PhoneCode || c.kind == SecondFactorKind::EmailCode) {
            const auto prepared = wait(client->prepareSecondFactor(record, c.kind));
            ASSERT_TRUE(prepared);
            EXPECT_TRUE(standIn->requests().last().body.startsWith("strategy=" + toWire(c.kind).toLatin1() + "&"));
            // The attempt goes on from the record that the preparation returned, not from the one
            // before it.
            record = *prepared;
        }
        const QString code = c.code();
        // Stored without the outer spaces, so that the search of the log also finds the code in
        // its trimmed form.
        secrets << code.trimmed();
        const auto verified = wait(client->attemptSecondFactor(record, c.kind, code));
        ASSERT_TRUE(verified) << describe(verified.error()).toStdString();
        EXPECT_EQ(verified->status, SignInStatus::Complete);
        EXPECT_TRUE(client->currentUser());
        // Clears the shared store, so the next row's client starts signed out instead of restoring
        // this session.
        wait(client->signOut());
    }
}

TEST_F(AuthClientTest, MembershipsInTheUserRecordThroughTheEndpointOrNone) {
    struct Case {
        QString email;
        std::optional<int> inUserRecord;  // none: the record does not list them
        int fromEndpoint;
    };
    // The three rows cover a user record that lists one membership, one that leaves them out and
    // one that lists none. There is no sign-out between them, so each later row signs in over the
    // session left in the store.
    for (const Case& c :
         {Case{"rep@talvoranex.dev", 1, 1}, Case{"code@talvoranex.dev", std::nullopt, 1}, Case{"symbols@talvoranex.dev", 0, 0}}) {
        SCOPED_TRACE(c.email.toStdString());
        auto client = loadedClient();
        // This account completes its sign-in only through an emailed code; the other two finish
        // with the password.
        if (c.email.startsWith("code")) {
            const auto record = signIn(*client, c.email);
            wait(client->prepareFirstFactorEmailCode(record));
            secrets << *standIn->lastCode(c.email);
            ASSERT_TRUE(wait(client->attemptFirstFactorEmailCode(record, *standIn->lastCode(c.email))));
        } else {
            signIn(*client, c.email, c.email.startsWith("symbols") ? QStringLiteral("+&=% é") : kPassword);
        }
        const auto listed = client->currentUser()->organizationMemberships;
        // None and zero are kept apart: none means the record said nothing and the endpoint must
        // be asked, zero means there are no memberships.
        EXPECT_EQ(listed ? std::optional(int(listed->size())) : std::nullopt, c.inUserRecord);
        const auto page = wait(client->organizationMemberships(1, 20));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->size(), c.fromEndpoint);
    }
}

TEST_F(AuthClientTest, ActivationSetsTheOrganisationAndRenewsTheToken) {
    auto client = loadedClient();
    signIn(*client, QStringLiteral("rep@talvoranex.dev"));
    const auto before = wait(client->sessionToken());
    // Two layers are checked: the call succeeded, and it yielded a token.
    ASSERT_TRUE(before && *before);
    secrets << **before;
    EXPECT_EQ(standIn->userOfSessionToken(**before), QString("user_dev_rep"));

    ASSERT_TRUE(wait(client->setActiveOrganization(client->currentSession()->id, "org_dev_talvoranex")));
    EXPECT_EQ(standIn->requests().last().body, "active_organization_id=org_dev_talvoranex");
    EXPECT_EQ(client->currentSession()->lastActiveOrganizationID, QString("org_dev_talvoranex"));
    // The clock has not moved, so the earlier token is still fresh by age; it must be replaced
    // because the active organisation changed.
    const auto after = wait(client->sessionToken());
    ASSERT_TRUE(after && *after);
    secrets << **after;
    EXPECT_NE(**after, **before);
    // That the last request is the token request shows the token was fetched anew, and for the new
    // organisation.
    EXPECT_EQ(standIn->requests().last().body, "organization_id=org_dev_talvoranex");

    // The pattern covers every session and both the activation and token routes, so no token is
    // requested after this point.
    backend->setFault("POST", "/v1/client/sessions/<arg>/<arg>", dev::SignInStandIn::refusal(500, "Organisation switch failed"));
    const auto failed = wait(client->setActiveOrganization(client->currentSession()->id, "org_dev_talvoranex"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(describe(failed.error()), "Organisation switch failed");
    // A failed switch is only an error of that call; the user stays signed in.
    EXPECT_TRUE(client->currentUser());
}

TEST_F(AuthClientTest, TokensAreCachedUntilTenSecondsBeforeExpiryAndShared) {
    auto client = loadedClient();
    signIn(*client, QStringLiteral("rep@talvoranex.dev"));
    const QString tokens = QStringLiteral("/v1/client/sessions/%1/tokens").arg(client->currentSession()->id);
    // The delay keeps the first token request in flight while the second caller arrives.
    backend->setFault("POST", "/v1/client/sessions/<arg>/<arg>", {.delay = std::chrono::milliseconds(100)});

    // Two callers at once share one request.
    auto first = client->sessionToken();
    // A QCoro task runs as soon as it is called, up to its first suspension, so both calls are
    // under way before either is waited for.
    auto second = client->sessionToken();
    const auto a = wait(std::move(first));
    const auto b = wait(std::move(second));
    ASSERT_TRUE(a && b && *a);
    secrets << **a;
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(requestsTo(tokens), 1);

    // With 60 - 49 = 11 seconds left the token is outside the 10 second buffer, so the cached one
    // is returned and the request count stays at 1.
    clock.advanceSeconds(49);  // 60 s tokens: 11 s left
    EXPECT_EQ(wait(client->sessionToken()).value(), *a);
    EXPECT_EQ(requestsTo(tokens), 1);
    // In all 50.5 seconds have passed and 9.5 are left, which is inside the buffer, so a second
    // request is made.
    clock.advanceSeconds(1.5);  // inside the 10 s buffer
    const auto renewed = wait(client->sessionToken());
    ASSERT_TRUE(renewed && *renewed);
    secrets << **renewed;
    EXPECT_EQ(requestsTo(tokens), 2);
}

TEST_F(AuthClientTest, AnEndedSessionReloadsTheClientAndSignsOut) {
    auto client = loadedClient();
    signIn(*client, QStringLiteral("rep@talvoranex.dev"));
    auto provider = sessionTokenProvider(*client);
    const auto token = wait(provider());
    ASSERT_TRUE(token);
    secrets << *token;
    EXPECT_EQ(standIn->userOfSessionToken(*token), QString("user_dev_rep"));
    EXPECT_EQ(restStatus(*token), 200);

    standIn->expireSessions();
    EXPECT_EQ(restStatus(*token), 401);
    EXPECT_EQ(restStatus("dev-session-token"), 200);  // the backend's own token still works
    // Leaves about 5 of the token's 60 seconds. Without this step the cached token would be served
    // and the client would not learn that the session has ended.
    clock.advanceSeconds(55);
    EXPECT_EQ(wait(provider()), std::nullopt);
    // The last request is the reload of the client record, which is where the client finds that it
    // has no session.
    EXPECT_EQ(standIn->requests().last().path, "/v1/client");
    EXPECT_EQ(client->currentUser(), std::nullopt);
    EXPECT_EQ(wait(provider()), std::nullopt);
}

TEST_F(AuthClientTest, OverlongTokensAndAnswersAreRefusedWithTheirOwnErrors) {
    auto client = loadedClient();
    // An answer just under the cap is read and parsed whole.
    const QByteArray padding(kMaxAuthAnswerBytes - 4096, 'p');
    backend->setFault("POST", "/v1/client/sign_ins",
                      {.status = 200,
                       .body = R"({"response":{"object":"sign_in_attempt","id":"sia_large","status":"needs_first_factor",)"
                               R"("supported_first_factors":[{"strategy":"email_code","email_address_id":"idn_1"}],"notes":")" +
                               padding + R"("},"client":null})",
                       .times = 1});
    const auto large = wait(client->signInWithPassword(QStringLiteral("rep@talvoranex.dev"), kPassword));
    ASSERT_TRUE(large) << describe(large.error()).toStdString();
    EXPECT_EQ(large->id, QStringLiteral("sia_large"));
    // value(0) gives a default entry if the list is empty, so a parsing failure shows as a
    // mismatch here rather than an abort.
    EXPECT_EQ(large->supportedFirstFactors.value(0).emailAddressID, QStringLiteral("idn_1"));

    // An answer past the cap, sent whole by the service.
    backend->setFault("POST", "/v1/client/sign_ins", {.status = 200, .body = QByteArray(2 * kMaxAuthAnswerBytes, ' '), .times = 1});
    const auto tooLarge = wait(client->signInWithPassword(QStringLiteral("rep@talvoranex.dev"), kPassword));
    ASSERT_FALSE(tooLarge);
    EXPECT_EQ(tooLarge.error().kind, AuthError::Kind::TooLarge);
    EXPECT_EQ(describe(tooLarge.error()), QStringLiteral("The sign-in service's answer was too large."));

    signIn(*client, QStringLiteral("rep@talvoranex.dev"));
    secrets << *storedToken();
    // A token of 65,536 characters. The answer has to stay below the cap on whole answers, or the
    // error would be TooLarge instead of TokenTooLong.
    const QByteArray huge = "{\"object\":\"token\",\"jwt\":\"" + QByteArray(64 * 1024, 'j') + "\"}";
    backend->setFault("POST", "/v1/client/sessions/<arg>/<arg>", {.status = 200, .body = huge});
    const auto refused = wait(client->sessionToken());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, AuthError::Kind::TokenTooLong);
    // The session serves nothing without a token: it ends, and the sign-in screen will say why.
    EXPECT_EQ(client->currentUser(), std::nullopt);
    EXPECT_EQ(storedToken(), std::nullopt);
    EXPECT_EQ(client->takeRefusal(), QStringLiteral("The sign-in service sent a token that is too long."));
    // Taking the message also clears it, so it is shown once.
    EXPECT_EQ(client->takeRefusal(), std::nullopt);
    EXPECT_EQ(wait(sessionTokenProvider(*client)()), std::nullopt);  // REST sends nothing rather than that
}

// A sign-in service answering as no real one does, one case a row: each
// fails soon with its own error and leaves nothing kept.
TEST_F(AuthClientTest, HostileSignInAnswersFailSoonAndKeepNothing) {
    struct Case {
        const char* name;
        test::ScriptedAnswer answer;
        QString error;
    };
    // The first row sends 2 bytes but announces 768 x 1,048,576, so it must be refused on the
    // announced length. The last row sends 62 bytes, one a second, which would take about a
    // minute; as bytes keep arriving, only a limit on the whole request ends it, not one on
    // silence.
    const std::vector<Case> cases = {
        {"an answer announced at 768 MiB", {.body = "{}", .declaredLength = qint64(768) << 20},
         QStringLiteral("The sign-in service's answer was too large.")},
        {"a client token of 7,000 characters", {.body = "{}", .headers = {{"Authorization", QByteArray(7000, 't')}}},
         QStringLiteral("The sign-in service sent a token that is too long.")},
        {"one byte a second", {.body = QByteArray(60, ' ') + "{}", .trickle = 1s},
         QStringLiteral("The sign-in service did not answer in time.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedHttpServer service;
        service.answerAlways(c.answer);
        // The client learns the service's address from its key: a prefix, then the base64 form of
        // host and port closed by a dollar sign. This points it at the scripted server.
        const QString key = QStringLiteral("pk_test_") +
                            QString::fromLatin1(QStringLiteral("127.0.0.1:%1$").arg(service.port()).toLatin1().toBase64());
        AuthClient client({.publishableKey = key,
                           .network = &nam,
                           .secrets = &store,
                           .now = clock.wallClock(),
                           .sleep = clock.sleepFunction(),
                           .requestTimeout = 2500ms});
        client.start();
        QElapsedTimer elapsed;
        elapsed.start();
        const auto record = wait(client.signInWithPassword(QStringLiteral("rep@talvoranex.dev"), kPassword));
        ASSERT_FALSE(record);
        EXPECT_EQ(describe(record.error()), c.error);
        // Measured in real time, as the manual clock stands still here. The bound is generous for
        // a 2.5 second timeout yet well below the minute the slow answer would need.
        EXPECT_LT(elapsed.elapsed(), 20'000);
        EXPECT_EQ(storedToken(), std::nullopt);
        EXPECT_EQ(client.currentUser(), std::nullopt);
    }
}

TEST_F(AuthClientTest, ARestartRestoresTheSessionAndAnUnknownTokenIsDropped) {
    {
        auto client = loadedClient();
        signIn(*client, QStringLiteral("rep@talvoranex.dev"));
    }
    secrets << *storedToken();
    auto restarted = makeClient();
    // Unlike a start with an empty store, a stored token has to be confirmed by the service, so
    // loading is not finished when start returns.
    EXPECT_FALSE(restarted->isLoaded());
    ASSERT_TRUE(test::waitUntil([&] { return restarted->isLoaded(); }));
    EXPECT_EQ(restarted->currentUser()->id, "user_dev_rep");

    // A token the service no longer knows is deleted and the client is signed out.
    ASSERT_TRUE(wait(store.write(QStringLiteral("auth.client-token"), QStringLiteral("forgotten-token"))));
    auto stale = makeClient();
    ASSERT_TRUE(test::waitUntil([&] { return stale->isLoaded(); }));
    EXPECT_EQ(stale->currentUser(), std::nullopt);
    // An answer that the token is unknown deletes it, whereas a service that cannot answer leaves
    // it in place for another try.
    EXPECT_EQ(storedToken(), std::nullopt);
}

// The development backend started with a state file keeps its sign-in
// sessions across a restart, so the run command's fresh backend still knows
// a signed-in application; --fresh forgets them.
TEST_F(AuthClientTest, ABackendRestartedFromItsStateFileStillKnowsTheSession) {
    QTemporaryDir dir;
    // The state folder does not exist yet in the temporary directory; making it is left to the
    // backend.
    const QString stateFile = dir.filePath(QStringLiteral("state/dev-backend.json"));
    ASSERT_EQ(backend->useStateFile(stateFile, false), QString());
    {
        auto client = loadedClient();
        signIn(*client, QStringLiteral("rep@talvoranex.dev"));
    }
    secrets << *storedToken();
    const quint16 port = backend->port();
    const auto restart = [&](bool fresh) {
        standIn = nullptr;
        backend = std::make_unique<dev::DevBackend>();
        standIn = dev::SignInStandIn::attach(*backend);
        standIn->setClock([this] { return clock.now(); });
        ASSERT_EQ(backend->useStateFile(stateFile, fresh), QString());
        ASSERT_EQ(backend->start(port), port);
    };

    // An ASSERT inside the lambda returns only from the lambda, so this wrapper is needed to stop
    // the test as well.
    ASSERT_NO_FATAL_FAILURE(restart(false));
    auto restarted = loadedClient();
    ASSERT_TRUE(restarted->currentUser());
    EXPECT_EQ(restarted->currentUser()->id, "user_dev_rep");
    auto provider = sessionTokenProvider(*restarted);
    const auto token = wait(provider());
    ASSERT_TRUE(token);
    secrets << *token;
    EXPECT_EQ(restStatus(*token), 200);

    ASSERT_NO_FATAL_FAILURE(restart(true));
    // The store still holds the client token, so being signed out here comes from the backend
    // having forgotten the session.
    auto forgotten = loadedClient();
    EXPECT_EQ(forgotten->currentUser(), std::nullopt);
    EXPECT_EQ(restStatus(*token), 401);
}

TEST_F(AuthClientTest, AnUnreachableServiceKeepsTheTokenAndRetriesWithBackoff) {
    {
        auto client = loadedClient();
        signIn(*client, QStringLiteral("rep@talvoranex.dev"));
    }
    const QString token = *storedToken();
    secrets << token;
    // Stays in force until cleared, so each attempt to load the client record is refused.
    backend->setFault("GET", "/v1/client", dev::SignInStandIn::refusal(503, {}, {}, 0));
    auto client = makeClient();
    // The wait doubles from 2 to 32 seconds; the next would be 64 but is capped at 60, and the
    // repeated 60 shows that it stays there.
    for (double seconds : {2, 4, 8, 16, 32, 60, 60}) {
        // The client must already be asleep before the clock moves, or the advance would have no
        // sleeper to wake.
        ASSERT_TRUE(test::waitUntil([&] { return clock.pendingSleepers() == 1; }));
        EXPECT_EQ(clock.requestedSleeps().back(), secondsToDuration(seconds));
        EXPECT_FALSE(client->isLoaded());
        EXPECT_EQ(storedToken(), token);
        clock.advanceSeconds(seconds);
    }
    // The last advance has released one more attempt, which must meet a working service. If it
    // were refused, the client would sleep again with no one moving the clock.
    backend->clearFaults();
    ASSERT_TRUE(test::waitUntil([&] { return client->isLoaded(); }));
    EXPECT_EQ(client->currentUser()->id, "user_dev_rep");
}

TEST_F(AuthClientTest, SignOutEndsTheSessionsAndClearsLocallyEvenWhenUnreachable) {
    auto client = loadedClient();
    signIn(*client, QStringLiteral("rep@talvoranex.dev"));
    secrets << *storedToken();
    ASSERT_TRUE(wait(client->signOut()));
    EXPECT_EQ(standIn->requests().last().method, "DELETE");
    EXPECT_EQ(client->currentUser(), std::nullopt);
    EXPECT_EQ(storedToken(), std::nullopt);

    signIn(*client, QStringLiteral("rep@talvoranex.dev"));
    secrets << *storedToken();
    // From here on standIn must not be used.
    backend.reset();  // the stand-in stops
    const auto result = wait(client->signOut());
    ASSERT_FALSE(result);
    // The service could not be told, and the caller learns that, but the local user and token are
    // cleared all the same.
    EXPECT_EQ(result.error().kind, AuthError::Kind::Transport);
    EXPECT_FALSE(describe(result.error()).isEmpty());
    EXPECT_EQ(client->currentUser(), std::nullopt);
    EXPECT_EQ(storedToken(), std::nullopt);
}

TEST_F(AuthClientTest, AKeyThatDoesNotDecodeLeavesTheClientSignedOutAndUnconfigured) {
    // The prefix is well formed but the rest does not decode, so the client has no address to
    // call. It counts as loaded at once, and each operation fails locally without a request.
    auto client = makeClient(QStringLiteral("pk_test_not-a-key"));
    EXPECT_TRUE(client->isLoaded());
    EXPECT_FALSE(client->isConfigured());
    const auto result = wait(client->signInWithPassword(QStringLiteral("rep@talvoranex.dev"), kPassword));
    ASSERT_FALSE(result);
    EXPECT_EQ(describe(result.error()), "The sign-in service is not configured.");
    EXPECT_EQ(wait(sessionTokenProvider(*client)()), std::nullopt);
    EXPECT_TRUE(standIn->requests().isEmpty());
}

// A store whose writes wait until the test lets them finish.
class HeldSecretStore final : public SecretStore {
public:
    // Single shot, so one start of the timer lets the waiting write finish once.
    HeldSecretStore() { release.setSingleShot(true); }

    // Nothing is ever stored, so a client using this store loads at once and signed out.
    QCoro::Task<tl::expected<std::optional<QString>, QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<tl::expected<void, QString>> write(QString, QString) override {
        // Counted before suspending, so a test can see that a write has begun while it is still
        // held.
        ++writesStarted;
        co_await qCoro(&release, &QTimer::timeout);
        co_return {};
    }
    QCoro::Task<tl::expected<void, QString>> remove(QString) override { co_return {}; }

    int writesStarted = 0;
    QTimer release;
};

// The client and its network can go while a request waits on the store with
// the answer in hand; the request then ends without touching either.
TEST_F(AuthClientTest, ARequestOutlivingTheClientAndItsNetworkEndsQuietly) {
    // Declared first and so destroyed last: the suspended write waits on this object's timer and
    // must not outlive it.
    HeldSecretStore held;
    // A network of its own, since the fixture's cannot be destroyed in the middle of a test.
    auto network = std::make_unique<QNetworkAccessManager>();
    auto client = std::make_unique<AuthClient>(AuthClient::Options{
        .publishableKey = standIn->publishableKey(),
        .network = network.get(),
        .secrets = &held,
        .now = clock.wallClock(),
        .sleep = clock.sleepFunction(),
    });
    client->start();
    secrets << kPassword;
    auto signingIn = client->signInWithPassword(QStringLiteral("rep@talvoranex.dev"), kPassword);
    // A started write means that the service has answered and the client is now storing the token
    // it was issued.
    ASSERT_TRUE(test::waitUntil([&] { return held.writesStarted == 1; }));

    // The client goes before the network it points to, while the sign-in is still suspended in the
    // store.
    client.reset();
    network.reset();
    // The timer fires only once the event loop runs, which is inside the waitFor below, so the
    // coroutine resumes with both objects already gone.
    held.release.start(0);
    // The abandoned sign-in must end with an error, neither hanging nor reporting success.
    EXPECT_FALSE(QCoro::waitFor(std::move(signingIn)));
    // Lets any events still queued run while the store exists, so that late use of the destroyed
    // objects would show up in this test.
    test::runPendingEvents();
}

}  // namespace
