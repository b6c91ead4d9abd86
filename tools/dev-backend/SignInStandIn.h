#pragma once

#include "DevBackend.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QHttpServerResponse;

namespace tx::dev {

// One request the stand-in received, kept in memory for tests (never printed).
struct SignInRequestRecord {
    QByteArray method;
    QString path;              // decoded path
    QString query;             // as sent
    QByteArray authorization;  // the client token as sent, empty when none
    QByteArray apiVersion;
    QByteArray contentType;
    QByteArray body;  // as sent
};

// A local stand-in of the authentication service's Frontend API for a native
// client, over the users of the seed's "auth" section: password sign-in,
// first-factor e-mail codes, second factors (authenticator app by RFC 6238,
// text-message and e-mail codes, backup codes), organisation memberships,
// session activation, HS256 session tokens that the REST endpoints accept
// while their session is active, and sign-out. Codes it "sends" are printed
// and readable through lastCode().
class SignInStandIn : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // Attaches a stand-in to the backend (it becomes the backend's child) and
    // makes the REST endpoints accept its session tokens as well.
    static SignInStandIn* attach(DevBackend& backend);
    static SignInStandIn* of(DevBackend& backend);

    // "pk_test_" and base64 of "127.0.0.1:<port>$": the key that points a
    // client at this stand-in (valid once the backend listens).
    QString publishableKey() const;

    // The user ID of a session token that is valid now, none otherwise.
    std::optional<QString> userOfSessionToken(const QString& jwt) const;

    // The last code sent to an e-mail address or phone number.
    std::optional<QString> lastCode(const QString& destination) const;

    // Test knobs.
    void setClock(Clock clock) { m_now = std::move(clock); }
    void expireSessions();  // every active session of every client
    // Failures and delays go through the backend's fault table; this is the
    // service's error body for them.
    static QJsonObject serviceErrorBody(const QString& code, const QString& message, const QString& longMessage = {});
    // A fault answering `status` with that body, for the next `times` requests (0: all).
    static RouteFault refusal(int status, const QString& message, const QString& longMessage = {}, int times = 1);
    const QList<SignInRequestRecord>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // RFC 6238 (SHA-1, 30-second steps, 6 digits) for a base32 secret.
    static QString totpCode(const QString& base32Secret, const QDateTime& at);

private:
    struct User {
        QString id;
        QString firstName;
        QString lastName;
        QString email;
        QString password;
        bool firstFactorEmailCode = false;
        QString totpSecret;  // base32; empty: no authenticator app
        bool emailSecondFactor = false;
        QString phoneNumber;  // empty: no text-message factor
        QStringList backupCodes;
        QJsonArray memberships;  // organisation memberships as the API shows them
        bool membershipsInUserRecord = true;
        bool hasSecondFactor() const;
    };
    struct Session {
        QString id;
        QString clientID;
        int userIndex = 0;
        QString status;  // active, ended, expired
        QString lastActiveOrganizationID;
    };
    struct SignIn {
        QString id;
        int userIndex = 0;
        QString status;
        QString createdSessionID;
    };
    struct Client {
        QString id;
        QString token;
        QString lastActiveSessionID;
    };
    struct Reply {
        int status = 200;
        QJsonObject body;
    };

    SignInStandIn(DevBackend& backend, QList<User> users);
    ~SignInStandIn() override;

    void addRoutes(DevBackend& backend);
    // The clients and their sessions, and the key their tokens are signed
    // with, so that a restarted backend still knows a signed-in application.
    QJsonObject stored() const;
    bool restore(const QJsonObject& stored, QString* reason);
    QHttpServerResponse serve(const QHttpServerRequest& request);
    Reply dispatch(const QHttpServerRequest& request, Client*& client);
    Reply signInRoute(Client& client, const QStringList& parts, const QHash<QString, QString>& form);
    Reply sessionRoute(Client& client, const QStringList& parts, const QHash<QString, QString>& form);
    Reply memberships(Client& client, const QHttpServerRequest& request);
    Client& newClient();
    Session& openSession(Client& client, int userIndex);
    QString sendCode(const QString& destination);
    QString makeJwt(const Session& session) const;
    QJsonObject clientJson(const Client& client) const;
    QJsonObject sessionJson(const Session& session) const;
    QJsonObject userJson(const User& user) const;
    QJsonObject signInJson(const SignIn& signIn) const;

    DevBackend& m_backend;
    QList<User> m_users;
    QList<Client> m_clients;
    QList<Session> m_sessions;
    QList<SignIn> m_signIns;
    QHash<QString, QString> m_codes;  // destination → last code
    QList<SignInRequestRecord> m_requests;
    QByteArray m_jwtSecret;
    Clock m_now;
    int m_nextID = 1;
};

}  // namespace tx::dev
