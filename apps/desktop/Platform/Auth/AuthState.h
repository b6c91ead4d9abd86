#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace tx {

// One of the user's organisation memberships.
struct OrganizationMembership {
    QString id;
    QString organizationID;
    QString organizationName;
    QString role;
    bool operator==(const OrganizationMembership&) const = default;
};

// The signed-in user of the authentication client's current session.
struct AuthUser {
    QString id;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> primaryEmailAddress;
    // Absent when the service's user record did not list them (then they are
    // fetched on demand); an empty list means the user has none.
    std::optional<QList<OrganizationMembership>> organizationMemberships;
    bool operator==(const AuthUser&) const = default;
};

// What the shell reads of the authentication client's shared state. The
// client itself implements it; main thread only.
class AuthStateProviding : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY currentUserChanged)
public:
    using QObject::QObject;

    virtual bool isLoaded() const = 0;
    // None without a session, or with a session that has no user.
    virtual std::optional<AuthUser> currentUser() const = 0;

    // The signed-in user's first and last name, else the e-mail address, else empty.
    QString userName() const;

    // Ends every session of this client; the outcome shows as a change of user.
    Q_INVOKABLE virtual void requestSignOut() {}

signals:
    void loadedChanged();
    void currentUserChanged();
};

}  // namespace tx
