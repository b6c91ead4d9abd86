#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace tx::auth {

// The API version this client speaks; its answers carry the client record.
inline constexpr const char* kApiVersion = "2024-10-01";

using FormFields = QList<std::pair<QString, QString>>;

// The Frontend API origin a publishable key names: "pk_test_" or "pk_live_"
// followed by base64 of the host and a "$". https, or http to this machine
// only. None for any other key.
std::optional<QUrl> frontendApiOrigin(const QString& publishableKey);

// An application/x-www-form-urlencoded body with every key and value
// percent-encoded ("+", "&", "=", "%" and non-ASCII included).
QByteArray formBody(const FormFields& fields);

// The "exp" claim of a JWT as a UTC date, without checking the signature
// (the service checks it; the client only needs to know when to refresh).
std::optional<QDateTime> jwtExpiry(const QString& jwt);

}  // namespace tx::auth
