/*
 * Reads the support address from the bundle info and either opens it as a mailto link or copies it
 * to the clipboard.
 */
#include "SupportMail.h"

#include "Platform/BundleInfo.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

namespace tx {

QString SupportMail::address() {
    return platform::mainBundleInfo().value(QStringLiteral("TXSupportEmail")).toString().trimmed();
}

QUrl SupportMail::mailURL() {
    const QString to = address();
    // The default QUrl returned here is invalid, which compose() takes as "no address" and answers
    // with true.
    if (to.isEmpty()) return {};
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(to);
    return url;
}

bool SupportMail::compose() {
    const QUrl url = mailURL();
    if (!url.isValid() || url.isEmpty()) return true;  // no address: nothing to show instead
    return QDesktopServices::openUrl(url);
}

void SupportMail::copyAddress() { QGuiApplication::clipboard()->setText(address()); }

}  // namespace tx
