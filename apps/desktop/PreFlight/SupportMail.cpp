#include "SupportMail.h"

#include "Platform/BundleInfo.h"

#include <QDesktopServices>

namespace tx {

QUrl SupportMail::mailURL() {
    const QString address = platform::mainBundleInfo().value(QStringLiteral("TXSupportEmail")).toString().trimmed();
    if (address.isEmpty()) return {};
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    return url;
}

void SupportMail::compose() {
    if (const QUrl url = mailURL(); url.isValid() && !url.isEmpty()) QDesktopServices::openUrl(url);
}

}  // namespace tx
