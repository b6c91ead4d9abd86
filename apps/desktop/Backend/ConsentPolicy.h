#pragma once

#include "Core/Json.h"

#include <QList>
#include <QString>

#include <optional>

namespace tx {

// The organisation's recording-consent policy.
struct ConsentPolicyResponse {
    static inline const QString statusSet = QStringLiteral("set");

    QString status;
    std::optional<QString> basis;
    std::optional<QString> consentLine;
    std::optional<QString> grantedAt;  // kept as text, never read as a date
    QList<QString> allowedBases;
    bool operator==(const ConsentPolicyResponse&) const = default;

    static json::Result<ConsentPolicyResponse> decode(const QByteArray& body);
};

// The line to show: only for a policy whose status is exactly "set", trimmed,
// and only when something is left.
std::optional<QString> consentLineToShow(const std::optional<ConsentPolicyResponse>& policy);

}  // namespace tx
