#pragma once

#include <QNetworkReply>
#include <QString>

namespace tx {

// A request that got no HTTP answer: it is passed to the caller as it is,
// never turned into a service error, and its kind tells the usual causes apart.
struct TransportError {
    enum class Kind {
        NoConnection,  // refused, host not found, network down, connection dropped
        TimedOut,      // the operation's time-out passed before the whole answer came
        Cancelled,     // the caller cancelled the operation
        TooLarge,      // the answer's body passed kMaxAnswerBytes; the rest was not read
        Failed,        // anything else: TLS, redirect loops, unsupported URL
    };
    Kind kind = Kind::Failed;
    QNetworkReply::NetworkError networkError = QNetworkReply::UnknownNetworkError;
    QString description;  // Qt's own text, for private logs

    bool operator==(const TransportError&) const = default;
};

}  // namespace tx
