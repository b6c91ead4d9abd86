#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace tx {

// The signed-in user of the authentication client's current session.
struct AuthUser {
    QString id;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> primaryEmailAddress;
    bool operator==(const AuthUser&) const = default;
};

// What the shell reads of the authentication client's shared state. The
// client itself implements it; main thread only.
class AuthStateProviding : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)
public:
    using QObject::QObject;

    virtual bool isLoaded() const = 0;
    // None without a session, or with a session that has no user.
    virtual std::optional<AuthUser> currentUser() const = 0;

signals:
    void loadedChanged();
    void currentUserChanged();
};

}  // namespace tx
