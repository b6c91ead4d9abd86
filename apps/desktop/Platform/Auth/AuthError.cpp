/*
 * Turns an AuthError into one sentence for the user: the first non-empty text wins, and the kind
 * decides only when the error carries no text at all.
 */
#include "Platform/Auth/AuthError.h"

namespace tx {

QString describe(const AuthError& error) {
    if (!error.longMessage.isEmpty()) return error.longMessage;
    if (!error.message.isEmpty()) return error.message;
    if (!error.transportText.isEmpty()) return error.transportText;
    switch (error.kind) {
        case AuthError::Kind::NotConfigured: return QStringLiteral("The sign-in service is not configured.");
        case AuthError::Kind::Transport: return QStringLiteral("The sign-in service could not be reached.");
        case AuthError::Kind::TooLarge: return QStringLiteral("The sign-in service's answer was too large.");
        case AuthError::Kind::TokenTooLong: return QStringLiteral("The sign-in service sent a token that is too long.");
        // These two kinds go with an HTTP status, so they leave the switch for the closing
        // sentence, such as "answered HTTP 500."
        case AuthError::Kind::Service:
        case AuthError::Kind::BadAnswer: break;
    }
    return QStringLiteral("The sign-in service answered HTTP %1.").arg(error.status);
}

}  // namespace tx
