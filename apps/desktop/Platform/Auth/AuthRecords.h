#pragma once

#include "Platform/Auth/AuthState.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tx {

// Status of a sign-in attempt; statuses this client does not know are Other.
enum class SignInStatus { Complete, NeedsIdentifier, NeedsFirstFactor, NeedsSecondFactor, NeedsNewPassword, Other };
SignInStatus signInStatusFromWire(const QString& wire);

// The four kinds of second factor this client verifies.
enum class SecondFactorKind { PhoneCode, EmailCode, Totp, BackupCode };
QString toWire(SecondFactorKind kind);
std::optional<SecondFactorKind> secondFactorKindFromWire(const QString& wire);

// One factor a sign-in offers: its strategy and the identifier a code goes to.
struct SignInFactor {
    QString strategy;
    std::optional<QString> emailAddressID;
    std::optional<QString> phoneNumberID;
    bool operator==(const SignInFactor&) const = default;
};

struct SignInRecord {
    QString id;
    SignInStatus status = SignInStatus::Other;
    QList<SignInFactor> supportedFirstFactors;
    QList<SignInFactor> supportedSecondFactors;  // absent on the wire: empty
    bool operator==(const SignInRecord&) const = default;
};

struct AuthSession {
    QString id;
    QString status;  // "active" for a usable session
    std::optional<AuthUser> user;
    std::optional<QString> lastActiveOrganizationID;
    bool operator==(const AuthSession&) const = default;
};

// The service's client: this installation's sessions and which one is current.
struct ClientRecord {
    QString id;
    QList<AuthSession> sessions;
    std::optional<QString> lastActiveSessionID;
    bool operator==(const ClientRecord&) const = default;

    // The active session named by lastActiveSessionID, if any.
    std::optional<AuthSession> currentSession() const;
};

// Readers of the service's JSON objects; none when a required field is missing.
std::optional<SignInRecord> readSignIn(const QJsonObject& object);
std::optional<AuthUser> readUser(const QJsonObject& object);
std::optional<OrganizationMembership> readMembership(const QJsonObject& object);
std::optional<ClientRecord> readClient(const QJsonObject& object);

}  // namespace tx
