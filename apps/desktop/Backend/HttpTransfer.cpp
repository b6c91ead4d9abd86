#include "Backend/HttpTransfer.h"

#include <QDeadlineTimer>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

#include <QCoroNetworkReply>

#include <algorithm>
#include <cstring>
#include <memory>

namespace tx {
namespace {

enum class StopReason { None, TimedOut, Cancelled, TooLarge };

// A request body that can be read once only. Qt resends a request whose
// connection closed before an answer, rewinding its body; a body that cannot
// be rewound makes that resend fail instead, so that a request that creates
// something reaches the server at most once.
class OneShotBody final : public QIODevice {
public:
    OneShotBody(QByteArray data, QObject* parent) : QIODevice(parent), m_data(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_data.size() - m_read + QIODevice::bytesAvailable(); }
    bool reset() override { return false; }

protected:
    qint64 readData(char* out, qint64 max) override {
        const qint64 n = std::min(max, m_data.size() - m_read);
        std::memcpy(out, m_data.constData() + m_read, static_cast<size_t>(n));
        m_read += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_read = 0;
};

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        if (reply) reply->deleteLater();
    }
};

TransportError::Kind kindOf(QNetworkReply::NetworkError error, StopReason stop) {
    if (stop == StopReason::TimedOut) return TransportError::Kind::TimedOut;
    if (stop == StopReason::Cancelled) return TransportError::Kind::Cancelled;
    if (stop == StopReason::TooLarge) return TransportError::Kind::TooLarge;
    switch (error) {
        case QNetworkReply::TimeoutError: return TransportError::Kind::TimedOut;
        case QNetworkReply::OperationCanceledError: return TransportError::Kind::Cancelled;
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::ContentReSendError:  // the connection closed before an answer; the body goes once only
            return TransportError::Kind::NoConnection;
        default: return TransportError::Kind::Failed;
    }
}

// Qt marks 4xx/5xx answers as errors too; those still are HTTP answers.
// Network-layer codes are below 100.
bool isHttpLevel(QNetworkReply::NetworkError error) { return error == QNetworkReply::NoError || error >= 200; }

// More hops than any real redirect chain takes.
constexpr int kMaxRedirects = 10;

bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port() == b.port();
}

// One request and its answer, with where a redirect answer points.
struct Exchange {
    HttpAnswer answer;
    QUrl redirectTarget;  // resolved; empty unless the answer is a redirect
};

QCoro::Task<tl::expected<Exchange, TransportError>> sendOnce(QPointer<QNetworkAccessManager> manager, HttpRequestSpec spec,
                                                             QDeadlineTimer deadline, CancelToken cancel) {
    if (cancel.isCancelled() || !manager)
        co_return tl::unexpected(TransportError{TransportError::Kind::Cancelled, QNetworkReply::OperationCanceledError,
                                                QStringLiteral("cancelled before sending")});

    QNetworkRequest request(spec.url);
    // sendHttp follows redirects itself: on a kept-alive connection Qt's own
    // following sometimes sends a request twice.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (spec.bearerToken) request.setRawHeader("Authorization", "Bearer " + spec.bearerToken->toUtf8());
    if (spec.jsonBody) request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));

    // GET goes through get() so that non-HTTP schemes answer too (as status 0).
    QNetworkReply* sent = nullptr;
    if (spec.jsonBody) {
        request.setHeader(QNetworkRequest::ContentLengthHeader, spec.jsonBody->size());
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto* body = new OneShotBody(*spec.jsonBody, nullptr);
        sent = manager->sendCustomRequest(request, spec.verb, body);
        body->setParent(sent);
    } else if (spec.verb == "GET") {
        sent = manager->get(request);
    } else {
        sent = manager->sendCustomRequest(request, spec.verb);
    }
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(sent);
    QPointer<QNetworkReply> watched(reply.get());
    // Shared with the callbacks below, which may outlive this frame's locals.
    auto stop = std::make_shared<StopReason>(StopReason::None);

    // The whole exchange has one time: an answer that trickles in does not extend it.
    QTimer whole;
    whole.setSingleShot(true);
    whole.setTimerType(Qt::PreciseTimer);
    QObject::connect(&whole, &QTimer::timeout, reply.get(), [stop, watched] {
        if (!watched || watched->isFinished()) return;
        *stop = StopReason::TimedOut;
        watched->abort();
    });
    // The body is taken as it comes, so one past the cap is never held whole.
    auto received = std::make_shared<QByteArray>();
    const auto refuseTooLarge = [stop, watched, received] {
        if (*stop != StopReason::None) return;
        *stop = StopReason::TooLarge;
        *received = QByteArray();
        watched->abort();
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [watched, refuseTooLarge] {
        const QVariant announced = watched->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > kMaxAnswerBytes) refuseTooLarge();
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [watched, received, refuseTooLarge] {
        received->append(watched->read(kMaxAnswerBytes + 1 - received->size()));
        if (received->size() > kMaxAnswerBytes) refuseTooLarge();
    });

    whole.start(std::max<qint64>(deadline.remainingTime(), 0));

    const int cancelID = cancel.onCancel([stop, watched] {
        QMetaObject::invokeMethod(
            watched.data(),
            [stop, watched] {
                if (!watched || watched->isFinished() || *stop != StopReason::None) return;
                *stop = StopReason::Cancelled;
                watched->abort();
            },
            Qt::QueuedConnection);
    });

    co_await reply.get();
    cancel.remove(cancelID);
    whole.stop();

    if (*stop == StopReason::None) {
        received->append(reply->read(kMaxAnswerBytes + 1 - received->size()));
        if (received->size() > kMaxAnswerBytes) {
            *stop = StopReason::TooLarge;
            *received = QByteArray();
        }
    }
    const QNetworkReply::NetworkError error = reply->error();
    if (*stop == StopReason::None && isHttpLevel(error)) {
        // Qt gives a file read as it arrives a status of 200; only HTTP has one.
        const bool overHttp = spec.url.scheme() == u"http" || spec.url.scheme() == u"https";
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (overHttp && status.isValid()) {
            const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            co_return Exchange{HttpAnswer{status.toInt(), std::move(*received)},
                               isRedirect(status.toInt()) && target.isValid() ? spec.url.resolved(target) : QUrl()};
        }
        if (error == QNetworkReply::NoError) co_return Exchange{HttpAnswer{0, std::move(*received)}, {}};
    }
    co_return tl::unexpected(TransportError{kindOf(error, *stop), error, reply->errorString()});
}

}  // namespace

QCoro::Task<tl::expected<HttpAnswer, TransportError>> sendHttp(QPointer<QNetworkAccessManager> manager, HttpRequestSpec spec,
                                                               CancelToken cancel) {
    const QDeadlineTimer deadline(spec.timeout);
    for (int hop = 0;; ++hop) {
        auto sending = sendOnce(manager, spec, deadline, cancel);
        auto exchange = co_await sending;
        if (!exchange) co_return tl::unexpected(exchange.error());
        // Only a GET is sent again, and only within the origin (so never from
        // https to http); any other redirect is the answer itself.
        const QUrl& target = exchange->redirectTarget;
        if (spec.verb != "GET" || target.isEmpty() || !sameOrigin(target, spec.url)) co_return std::move(exchange->answer);
        if (hop == kMaxRedirects)
            co_return tl::unexpected(TransportError{TransportError::Kind::Failed, QNetworkReply::TooManyRedirectsError,
                                                    QStringLiteral("too many redirects")});
        spec.url = target;
    }
}

bool isSafeHeaderValue(QStringView value) {
    return std::none_of(value.begin(), value.end(),
                        [](QChar c) { return (c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7f; });
}

std::optional<QUrl> endpointUrl(const QUrl& base, std::initializer_list<PathPart> parts,
                                std::initializer_list<std::pair<QString, QString>> query) {
    if (!base.isValid() || base.isRelative()) return std::nullopt;
    QString path = base.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/')) path.chop(1);
    for (const PathPart& part : parts) {
        if (const auto* fixed = std::get_if<QLatin1StringView>(&part)) {
            path += *fixed;
            continue;
        }
        const QString& id = std::get<PathID>(part).value;
        // These would not stay one segment: an empty one merges with its
        // neighbours where servers fold "//", dot segments climb the path.
        if (id.isEmpty() || id == u"." || id == u"..") return std::nullopt;
        path += QString::fromLatin1(QUrl::toPercentEncoding(id));
    }
    QUrl url = base;
    url.setPath(path, QUrl::StrictMode);
    url.setFragment(QString());
    if (query.size() > 0) {
        QUrlQuery items;
        for (const auto& [name, value] : query)
            items.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(name)),
                               QString::fromLatin1(QUrl::toPercentEncoding(value, "/")));
        url.setQuery(items);
    }
    if (!url.isValid()) return std::nullopt;
    return url;
}

}  // namespace tx
