/*
 * Judges a URL by its scheme and the literal text of its host, so no name lookup takes place; a
 * URL without a host is refused under either scheme.
 */
#include "Platform/HostPolicy.h"

#include <QHostAddress>

namespace tx::platform {

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

bool isSecureOrLoopbackHttp(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (url.host().isEmpty()) return false;
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

}  // namespace tx::platform
