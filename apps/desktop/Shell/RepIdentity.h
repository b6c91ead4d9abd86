#pragma once

#include "Platform/Auth/AuthState.h"

#include <QString>

#include <functional>
#include <optional>

namespace tx {

// First and last name, each trimmed, the non-empty ones joined by one space;
// none when neither has text. The live-call controller shares this rule.
std::optional<QString> repDisplayName(const std::optional<QString>& firstName, const std::optional<QString>& lastName);

// The signed-in representative as the screens show them.
struct RepIdentity {
    std::optional<QString> name;
    std::optional<QString> email;
    bool operator==(const RepIdentity&) const = default;

    // Read anew at every call: follows sign-in, sign-out and profile changes.
    static RepIdentity current(const AuthStateProviding* auth);
    static RepIdentity from(const std::optional<AuthUser>& user);

    std::optional<QString> resolvedName() const;
    QString displayName() const;   // never empty: "Rep" without a name
    QString greetingName() const;  // first space-separated word of displayName

    // "first.last+sales@…" → "First Last Sales"; none when the local part has no word.
    static std::optional<QString> handle(const std::optional<QString>& email);
};

using RepIdentityProvider = std::function<RepIdentity()>;

}  // namespace tx
