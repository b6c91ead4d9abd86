#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tx::platform {

// Where crash reports go: "https://<public key>@<host>[:port][/path]/<project id>".
// Plain http is accepted only to this machine.
struct CrashDsn {
    QUrl base;  // scheme, host, port and any path prefix, without the key
    QString publicKey;
    QString projectID;

    static std::optional<CrashDsn> parse(const QString& text, QString* reason = nullptr);
    QUrl envelopeUrl() const;  // <base>/api/<project id>/envelope/
    QByteArray authHeader(const QString& client) const;
    bool operator==(const CrashDsn&) const = default;
};

}  // namespace tx::platform
