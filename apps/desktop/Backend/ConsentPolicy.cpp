/*
 * Reads the consent policy answer and picks the line a screen may show from it. Status and the
 * list of allowed bases are required, the other texts optional.
 */
#include "Backend/ConsentPolicy.h"

#include "Backend/WireRead.h"

namespace tx {

using namespace Qt::StringLiterals;

json::Result<ConsentPolicyResponse> ConsentPolicyResponse::decode(const QByteArray& body) {
    TX_READ(o, json::parseObject(body));
    TX_READ(status, json::string(o, "status"_L1));
    TX_READ(basis, json::optionalString(o, "basis"_L1));
    TX_READ(consentLine, json::optionalString(o, "consent_line"_L1));
    TX_READ(grantedAt, json::optionalString(o, "granted_at"_L1));
    TX_READ(basesArray, json::array(o, "allowed_bases"_L1));
    TX_READ(bases, wire::stringList(basesArray, "allowed_bases"_L1));
    return ConsentPolicyResponse{status, basis, consentLine, grantedAt, bases};
}

std::optional<QString> consentLineToShow(const std::optional<ConsentPolicyResponse>& policy) {
    // The missing policy is tested first, as the later tests dereference it; the status match is
    // case-sensitive, so "Set" shows nothing.
    if (!policy || policy->status != ConsentPolicyResponse::statusSet || !policy->consentLine) return std::nullopt;
    const QString line = policy->consentLine->trimmed();
    if (line.isEmpty()) return std::nullopt;
    return line;
}

}  // namespace tx
