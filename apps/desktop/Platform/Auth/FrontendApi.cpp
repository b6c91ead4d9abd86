/*
 * Holds the stateless text work for talking to the service: finding its origin from the
 * publishable key, encoding form bodies and reading a token's expiry. Input that does not fit
 * gives none instead of a partial result.
 */
#include "Platform/Auth/FrontendApi.h"

#include "Platform/HostPolicy.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace tx::auth {

std::optional<QUrl> frontendApiOrigin(const QString& publishableKey) {
    QString encoded;
    for (const char* prefix : {"pk_test_", "pk_live_"})
        if (publishableKey.startsWith(QLatin1StringView(prefix))) encoded = publishableKey.mid(8);
    // Both prefixes are eight characters long, hence mid(8). A key with another prefix, or with
    // nothing after it, leaves this empty.
    if (encoded.isEmpty()) return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !(*decoded).endsWith('$')) return std::nullopt;
    const QString host = QString::fromUtf8((*decoded).chopped(1));
    if (host.isEmpty() || host.contains(QLatin1Char('/')) || host.contains(QLatin1Char('@'))) return std::nullopt;
    // A loopback host (the development stand-in) is spoken to over plain http.
    QUrl origin(QStringLiteral("https://") + host);
    if (origin.isValid() && platform::isLoopbackHost(origin.host())) origin.setScheme(QStringLiteral("http"));
    if (!origin.isValid() || origin.host().isEmpty() || !origin.path().isEmpty() || origin.hasQuery() ||
        !platform::isSecureOrLoopbackHttp(origin))
        return std::nullopt;
    return origin;
}

// Fields keep their order, and repeated keys are kept: ("a", "b c") and ("d", "e+f") give
// "a=b%20c&d=e%2Bf".
QByteArray formBody(const FormFields& fields) {
    QByteArray body;
    for (const auto& [key, value] : fields) {
        if (!body.isEmpty()) body += '&';
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

std::optional<QDateTime> jwtExpiry(const QString& jwt) {
    const QStringList parts = jwt.split(QLatin1Char('.'));
    if (parts.size() != 3) return std::nullopt;
    const auto payload =
        QByteArray::fromBase64Encoding(parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals |
                                                                QByteArray::AbortOnBase64DecodingErrors);
    if (!payload) return std::nullopt;
    const QJsonValue exp = QJsonDocument::fromJson(*payload).object().value(QLatin1StringView("exp"));
    // The bounds keep the cast to qint64 within range; a fraction is cut off, so 1000.9 becomes
    // 1000 seconds.
    if (!exp.isDouble() || !std::isfinite(exp.toDouble()) || exp.toDouble() < 0 || exp.toDouble() > 1.0e11) return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(exp.toDouble()), Qt::UTC);
}

}  // namespace tx::auth
