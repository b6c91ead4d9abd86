#include "Platform/Auth/AuthError.h"
#include "Platform/Auth/AuthRecords.h"
#include "Platform/Auth/FrontendApi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace tx;

namespace {

QString key(const char* prefix, const QByteArray& hostAndDollar) {
    return QString::fromLatin1(prefix) + QString::fromLatin1(hostAndDollar.toBase64());
}

}  // namespace

TEST(FrontendApi, OriginComesFromThePublishableKey) {
    struct Case {
        QString key;
        std::optional<QUrl> origin;
    };
    const Case cases[] = {
        {key("pk_test_", "clerk.example.com$"), QUrl("https://clerk.example.com")},
        {key("pk_live_", "clerk.talvoranex.com$"), QUrl("https://clerk.talvoranex.com")},
        {key("pk_test_", "127.0.0.1:8123$"), QUrl("http://127.0.0.1:8123")},
        {key("pk_test_", "localhost:9$"), QUrl("http://localhost:9")},
        {key("pk_test_", "clerk.example.com"), std::nullopt},   // no "$"
        {key("pk_prod_", "clerk.example.com$"), std::nullopt},  // unknown prefix
        {key("pk_test_", "evil.example/path$"), std::nullopt},  // not a bare host
        {key("pk_test_", "user@evil.example$"), std::nullopt},
        {key("pk_test_", "$"), std::nullopt},
        {QStringLiteral("pk_test_!!!"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(auth::frontendApiOrigin(c.key), c.origin) << c.key.toStdString();
}

TEST(FrontendApi, FormBodiesEncodeEveryReservedCharacter) {
    EXPECT_EQ(auth::formBody({{"identifier", "a+b@example.com"}, {"password", "+&=% é"}}),
              QByteArray("identifier=a%2Bb%40example.com&password=%2B%26%3D%25%20%C3%A9"));
    EXPECT_EQ(auth::formBody({}), QByteArray());
}

TEST(FrontendApi, JwtExpiryReadsTheExpClaim) {
    const auto jwt = [](const QByteArray& payload) {
        return QStringLiteral("e30.%1.sig")
            .arg(QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
    };
    EXPECT_EQ(auth::jwtExpiry(jwt(R"({"exp":1700000000})")), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    EXPECT_EQ(auth::jwtExpiry(jwt(R"({"exp":"soon"})")), std::nullopt);
    EXPECT_EQ(auth::jwtExpiry(jwt(R"({"exp":1e300})")), std::nullopt);
    EXPECT_EQ(auth::jwtExpiry(QStringLiteral("not-a-jwt")), std::nullopt);
}

TEST(AuthErrorText, LongMessageThenMessageThenTransportThenStatus) {
    EXPECT_EQ(describe({.status = 422, .message = "Short", .longMessage = "Long"}), "Long");
    EXPECT_EQ(describe({.status = 422, .message = "Short"}), "Short");
    EXPECT_EQ(describe({.kind = AuthError::Kind::Transport, .transportText = "Connection refused"}), "Connection refused");
    EXPECT_EQ(describe({.status = 503}), "The sign-in service answered HTTP 503.");
    EXPECT_EQ(describe(AuthError::notConfigured()), "The sign-in service is not configured.");
    EXPECT_FALSE(describe({.kind = AuthError::Kind::Transport}).isEmpty());
}

TEST(AuthRecords, ClientReadsTheActiveCurrentSessionAndItsUser) {
    const auto json = QJsonDocument::fromJson(R"({
      "id": "client_1", "last_active_session_id": "sess_2",
      "sessions": [
        {"id": "sess_1", "status": "active", "user": {"id": "user_a"}},
        {"id": "sess_2", "status": "active", "last_active_organization_id": "org_1",
         "user": {"id": "user_b", "first_name": "Ada", "last_name": null,
                  "primary_email_address_id": "e2",
                  "email_addresses": [{"id": "e1", "email_address": "old@x.io"}, {"id": "e2", "email_address": "ada@x.io"}],
                  "organization_memberships": [{"id": "m1", "role": "org:member", "organization": {"id": "org_1", "name": "One"}}]}}
      ]})")
                          .object();
    const auto client = readClient(json);
    ASSERT_TRUE(client);
    const auto session = client->currentSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->lastActiveOrganizationID, QString("org_1"));
    EXPECT_EQ(session->user, (AuthUser{"user_b", QString("Ada"), std::nullopt, QString("ada@x.io"),
                                       QList<OrganizationMembership>{{"m1", "org_1", "One", "org:member"}}}));

    // Memberships absent differ from an empty list; an ended current session is no session.
    auto ended = json;
    QJsonArray sessions = ended["sessions"].toArray();
    QJsonObject second = sessions[1].toObject();
    second["status"] = "ended";
    sessions[1] = second;
    ended["sessions"] = sessions;
    EXPECT_FALSE(readClient(ended)->currentSession());
    EXPECT_EQ(readUser(QJsonDocument::fromJson(R"({"id":"u"})").object())->organizationMemberships, std::nullopt);
    EXPECT_EQ(readUser(QJsonDocument::fromJson(R"({"id":"u","organization_memberships":[]})").object())->organizationMemberships,
              QList<OrganizationMembership>{});
}

TEST(AuthRecords, SignInStatusesAndSecondFactorKinds) {
    const auto signIn = readSignIn(QJsonDocument::fromJson(R"({"id":"sia_1","status":"needs_client_trust",
        "supported_second_factors":null})")
                                       .object());
    ASSERT_TRUE(signIn);
    EXPECT_EQ(signIn->status, SignInStatus::Other);
    EXPECT_TRUE(signIn->supportedSecondFactors.isEmpty());
    for (auto kind :
         {SecondFactorKind::PhoneCode, SecondFactorKind::EmailCode, SecondFactorKind::Totp, SecondFactorKind::BackupCode})
        EXPECT_EQ(secondFactorKindFromWire(toWire(kind)), kind);
    EXPECT_EQ(secondFactorKindFromWire("passkey"), std::nullopt);
}
