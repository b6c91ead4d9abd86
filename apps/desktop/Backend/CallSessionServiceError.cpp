/*
 * Turns a failure into a short text of its case name and payload. The variant overload hands over
 * to the overload of whichever error it holds, and both switches name each kind without a default.
 */
#include "Backend/CallSessionServiceError.h"

namespace tx {

QString describe(const CallSessionServiceError& error) {
    using Kind = CallSessionServiceError::Kind;
    switch (error.kind) {
        case Kind::Backend:
            // Both strings go in with one arg call, so a "%3" inside the code stays text instead
            // of taking the detail.
            return QStringLiteral("backend(status: %1, code: %2, detail: %3)").arg(error.status).arg(error.code, error.detail);
        case Kind::Http: return QStringLiteral("http(status: %1, message: %2)").arg(error.status).arg(error.message);
        case Kind::DecodeFailed: return QStringLiteral("decodeFailed(%1)").arg(error.text);
        case Kind::InvalidWSURL: return QStringLiteral("invalidWSURL(%1)").arg(error.text);
        case Kind::MissingClerkJWT: return QStringLiteral("missingClerkJWT");
    }
    return {};
}

QString describe(const TransportError& error) {
    switch (error.kind) {
        case TransportError::Kind::NoConnection: return QStringLiteral("transport(noConnection: %1)").arg(error.description);
        case TransportError::Kind::TimedOut: return QStringLiteral("transport(timedOut)");
        case TransportError::Kind::Cancelled: return QStringLiteral("transport(cancelled)");
        case TransportError::Kind::TooLarge: return QStringLiteral("transport(tooLarge)");
        case TransportError::Kind::Failed: return QStringLiteral("transport(failed: %1)").arg(error.description);
    }
    return {};
}

QString describe(const CallSessionFailure& failure) {
    // An error type without its own overload would convert back to the variant here and recurse
    // without end.
    return std::visit([](const auto& error) { return describe(error); }, failure);
}

}  // namespace tx
