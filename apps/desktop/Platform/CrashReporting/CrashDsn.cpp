/*
 * Splits a Sentry DSN into base address, public key and project ID, and builds the envelope
 * address and authentication header from them. Parsing stops at the first unmet rule and passes
 * its reason to the caller, if one was asked for.
 */
#include "CrashDsn.h"

#include "Platform/HostPolicy.h"

namespace tx::platform {

std::optional<CrashDsn> CrashDsn::parse(const QString& text, QString* reason) {
    const auto fail = [reason](const char* why) {
        if (reason) *reason = QString::fromLatin1(why);
        return std::nullopt;
    };
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return fail("not an address with a host");
    if (!isSecureOrLoopbackHttp(url)) return fail("not https (plain http only to this machine)");
    if (url.userName().isEmpty() || !url.password().isEmpty()) return fail("no public key");
    // In the encoded form an escaped slash stays "%2F", and the character check below then refuses
    // its percent sign.
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/')) path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString project = path.mid(slash + 1);
    if (project.isEmpty()) return fail("no project");
    for (QChar c : project)
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_') return fail("project is not one path segment");

    CrashDsn dsn;
    dsn.publicKey = url.userName();
    dsn.projectID = project;
    dsn.base = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    // For "/sentry/42/" the trimmed path splits at index 7 into base path "/sentry" and project
    // "42"; "/42" leaves an empty base path.
    dsn.base.setPath(path.left(slash < 0 ? 0 : slash));
    return dsn;
}

QUrl CrashDsn::envelopeUrl() const {
    QUrl url = base;
    url.setPath(base.path() + QStringLiteral("/api/") + projectID + QStringLiteral("/envelope/"));
    return url;
}

QByteArray CrashDsn::authHeader(const QString& client) const {
    return QStringLiteral("Sentry sentry_version=7, sentry_client=%1, sentry_key=%2").arg(client, publicKey).toUtf8();
}

}  // namespace tx::platform
