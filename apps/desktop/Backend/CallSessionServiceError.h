#pragma once

#include "Backend/TransportError.h"

#include <QString>

#include <tl/expected.hpp>

#include <variant>

namespace tx {

// A failure of a backend REST operation that got an answer (or sent nothing).
// It carries no display text: each screen words the case itself.
struct CallSessionServiceError {
    enum class Kind {
        Backend,          // startCall only: a failure answer holding the error envelope
        Http,             // any other answer outside 200–299
        DecodeFailed,     // a 2xx answer that does not decode
        InvalidWSURL,     // a URL could not be formed
        MissingClerkJWT,  // no session token; nothing was sent
    };
    Kind kind = Kind::Http;
    int status = 0;   // Backend, Http (0: the answer was not HTTP)
    QString code;     // Backend
    QString detail;   // Backend
    QString message;  // Http: the body, or "<empty body>"
    QString text;     // DecodeFailed: what failed; InvalidWSURL: the text that is no URL

    static CallSessionServiceError backend(int status, QString code, QString detail) {
        return {Kind::Backend, status, std::move(code), std::move(detail), {}, {}};
    }
    static CallSessionServiceError http(int status, QString message) {
        return {Kind::Http, status, {}, {}, std::move(message), {}};
    }
    static CallSessionServiceError decodeFailed(QString text) { return {Kind::DecodeFailed, 0, {}, {}, {}, std::move(text)}; }
    static CallSessionServiceError invalidWSURL(QString text) { return {Kind::InvalidWSURL, 0, {}, {}, {}, std::move(text)}; }
    static CallSessionServiceError missingClerkJWT() { return {Kind::MissingClerkJWT, 0, {}, {}, {}, {}}; }

    bool operator==(const CallSessionServiceError&) const = default;
};

// What an operation may fail with: the service's own error, or the transport's, unchanged.
using CallSessionFailure = std::variant<CallSessionServiceError, TransportError>;
template <typename T>
using CallSessionResult = tl::expected<T, CallSessionFailure>;

// A developer-facing text of a failure (case and payload), for private logs
// and failed tiles; never a user sentence.
QString describe(const CallSessionServiceError& error);
QString describe(const TransportError& error);
QString describe(const CallSessionFailure& failure);

}  // namespace tx
