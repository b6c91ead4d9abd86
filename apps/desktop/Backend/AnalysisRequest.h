#pragma once

#include "Core/Json.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace tx {

// The outcome of asking for a finished call's analysis; expected refusals are
// results, not errors.
struct AnalysisRequestResult {
    enum class Kind { NotEligible, DailyLimit, Requested, AlreadyRequested, Unavailable };
    Kind kind = Kind::Requested;
    QString reason;                     // NotEligible: empty when the backend gave none
    std::optional<QDateTime> resetsAt;  // DailyLimit, when known

    static AnalysisRequestResult notEligible(QString reason) { return {Kind::NotEligible, std::move(reason), {}}; }
    static AnalysisRequestResult dailyLimit(std::optional<QDateTime> resetsAt) { return {Kind::DailyLimit, {}, resetsAt}; }
    static AnalysisRequestResult requested() { return {Kind::Requested, {}, {}}; }
    static AnalysisRequestResult alreadyRequested() { return {Kind::AlreadyRequested, {}, {}}; }
    static AnalysisRequestResult unavailable() { return {Kind::Unavailable, {}, {}}; }
    bool operator==(const AnalysisRequestResult&) const = default;
};

struct AnalysisRequestBodyDTO {
    QUuid requestID;

    QByteArray toJson() const;
};

struct AnalysisRequestReceiptDTO {
    QString outcome;

    static json::Result<AnalysisRequestReceiptDTO> decode(const QByteArray& body);
};

struct AnalysisRefusalDTO {
    QString code;
    std::optional<QString> reason;
    std::optional<QString> resetsAt;

    static json::Result<AnalysisRefusalDTO> decode(const QByteArray& body);
};

// Maps an answer to a result; empty when the answer is a failure the caller
// turns into an error (a 2xx that does not decode is reported through
// `decodeError`).
struct AnalysisAnswerMapping {
    std::optional<AnalysisRequestResult> result;
    std::optional<QString> decodeError;
};
AnalysisAnswerMapping mapAnalysisAnswer(int status, const QByteArray& body);

}  // namespace tx
