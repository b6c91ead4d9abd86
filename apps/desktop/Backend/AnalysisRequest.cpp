/*
 * Writes the body of an analysis request and turns the backend's answer into a typed mapping.
 * mapAnalysisAnswer goes by the status first and decodes the body only for a 2xx or a 409.
 * Refusals it recognises become results, a 2xx that does not decode sets decodeError, and an empty
 * mapping leaves status and body to the caller.
 */
#include "Backend/AnalysisRequest.h"

#include "Backend/HttpStatus.h"
#include "Backend/WireRead.h"
#include "Core/IsoDate.h"
#include "Core/Uuid.h"

namespace tx {

using namespace Qt::StringLiterals;

QByteArray AnalysisRequestBodyDTO::toJson() const { return json::compact({{u"request_id"_s, uuidUpper(requestID)}}); }

json::Result<AnalysisRequestReceiptDTO> AnalysisRequestReceiptDTO::decode(const QByteArray& body) {
    TX_READ(o, json::parseObject(body));
    TX_READ(outcome, json::string(o, "outcome"_L1));
    return AnalysisRequestReceiptDTO{outcome};
}

// Only "code" is required, so a refusal without a reason or reset time still decodes.
json::Result<AnalysisRefusalDTO> AnalysisRefusalDTO::decode(const QByteArray& body) {
    TX_READ(o, json::parseObject(body));
    TX_READ(code, json::string(o, "code"_L1));
    TX_READ(reason, json::optionalString(o, "reason"_L1));
    TX_READ(resetsAt, json::optionalString(o, "resets_at"_L1));
    return AnalysisRefusalDTO{code, reason, resetsAt};
}

AnalysisAnswerMapping mapAnalysisAnswer(int status, const QByteArray& body) {
    if (isSuccess(status)) {
        const auto receipt = AnalysisRequestReceiptDTO::decode(body);
        if (!receipt) return {std::nullopt, receipt.error()};
        // An outcome other than "already_requested" counts as a new request, even one unknown
        // here.
        return {receipt->outcome == u"already_requested" ? AnalysisRequestResult::alreadyRequested()
                                                         : AnalysisRequestResult::requested(),
                std::nullopt};
    }
    if (status == 403 || status == 404) return {AnalysisRequestResult::unavailable(), std::nullopt};
    if (status == 409) {
        const auto refusal = AnalysisRefusalDTO::decode(body);
        if (refusal && refusal->code == u"not_eligible")
            return {AnalysisRequestResult::notEligible(refusal->reason.value_or(QString())), std::nullopt};
        if (refusal && refusal->code == u"daily_limit_reached") {
            std::optional<QDateTime> resetsAt;
            if (refusal->resetsAt) resetsAt = parseInternetDate(*refusal->resetsAt, Fraction::Either);
            return {AnalysisRequestResult::dailyLimit(resetsAt), std::nullopt};
        }
    }
    // Reached by a status such as 500, and by a 409 whose body does not decode or carries another
    // code.
    return {};
}

}  // namespace tx
