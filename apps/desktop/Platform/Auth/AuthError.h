#pragma once

#include <QString>

namespace tx {

// No answer of the sign-in service comes near this; a larger one is cut off.
inline constexpr qint64 kMaxAuthAnswerBytes = 1024 * 1024;
// The service keeps its tokens within 4 KB (they travel as cookies too); a
// longer one would be sent in a header with every request, so it is refused.
inline constexpr qsizetype kMaxAuthTokenChars = 4 * 1024;

// A failed operation of the authentication client. Its description is what
// the user sees: never empty and never a secret (no token, code or body).
struct AuthError {
    enum class Kind {
        Service,        // the service answered with an error status
        Transport,      // no HTTP answer (network, TLS, time-out)
        NotConfigured,  // no usable publishable key
        BadAnswer,      // a success status whose body could not be read
        TooLarge,       // the answer passed kMaxAuthAnswerBytes; the rest was not read
        TokenTooLong,   // a client or session token passed kMaxAuthTokenChars; it was not kept
    };
    Kind kind = Kind::Service;
    int status = 0;         // HTTP status; 0 without an answer
    QString code;           // the service's error code, when it gave one
    QString message;        // its short message
    QString longMessage;    // its long message
    QString transportText;  // Qt's description of a transport failure

    bool operator==(const AuthError&) const = default;

    static AuthError notConfigured() { return {.kind = Kind::NotConfigured}; }
};

// The long message, else the short one, else Qt's transport text, else a
// sentence naming the status.
QString describe(const AuthError& error);

}  // namespace tx
