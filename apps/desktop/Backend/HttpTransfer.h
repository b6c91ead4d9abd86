#pragma once

#include "Backend/HttpStatus.h"
#include "Backend/TransportError.h"
#include "Core/Cancellation.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>

#include <QCoroTask>
#include <tl/expected.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

namespace tx {

// The largest answer body read. No answer of the backend comes near it; a
// larger one is cut off as TransportError::Kind::TooLarge.
inline constexpr qint64 kMaxAnswerBytes = 8 * 1024 * 1024;

// What came back over HTTP; status 0 when the answer is not an HTTP answer.
struct HttpAnswer {
    int status = 0;
    QByteArray body;
};

struct HttpRequestSpec {
    QByteArray verb;
    QUrl url;
    std::optional<QString> bearerToken;  // "Authorization: Bearer …" when present
    std::optional<QByteArray> jsonBody;  // sent with "Content-Type: application/json"
    std::chrono::milliseconds timeout{60000};  // for the whole exchange, redirects included
};

// True when `value` can be sent as a header value as it is: no line break or
// other control character that would end the header or add another one.
bool isSafeHeaderValue(QStringView value);

// Maps an operation's nominal time-out to the one applied (tests shorten it).
using TimeoutPolicy = std::function<std::chrono::milliseconds(std::chrono::milliseconds nominal)>;

// Sends one request through `manager` on the caller's thread (the manager's
// thread) and waits for the whole answer. The time-out counts from the start
// and bounds the whole exchange: a peer sending a byte now and then does not
// keep it open. A GET follows redirects within the origin (so the
// bearer token never leaves it), each hop sent once; any other redirect is
// the answer. The body is read as it arrives, and the
// transfer stops once it is (or is announced as) larger than kMaxAnswerBytes.
QCoro::Task<tl::expected<HttpAnswer, TransportError>> sendHttp(QPointer<QNetworkAccessManager> manager, HttpRequestSpec spec,
                                                               CancelToken cancel);

// Appends path segments to the base URL, keeping the base's own path. Fixed
// segments are given as they are; `PathID` wraps an identifier from outside,
// which goes in as one percent-encoded segment ("/", "?", "#", "%" included).
// Query items are encoded so that "+", "&", "=" and "#" survive ("/" stays).
// Empty when the base is not an absolute URL or an identifier is empty, "."
// or "..".
struct PathID {
    QString value;
};
using PathPart = std::variant<QLatin1StringView, PathID>;
std::optional<QUrl> endpointUrl(const QUrl& base, std::initializer_list<PathPart> parts,
                                std::initializer_list<std::pair<QString, QString>> query = {});

}  // namespace tx
