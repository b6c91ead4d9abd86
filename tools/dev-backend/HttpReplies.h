/*
 * Turns values into JSON answers and reads typed values out of incoming requests. The refusals
 * share one error envelope, so a client can read the code and detail of each failure in the same
 * way. The readers return nothing for input they cannot use, which leaves the choice of reply to
 * the calling route.
 */
#pragma once

// Replies and request readers shared by the development backend's routes.

#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tx::dev {

using Method = QHttpServerRequest::Method;
using Status = QHttpServerResponse::StatusCode;

// UTC in whole seconds, so the text ends in "Z".
inline QString now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate); }
inline QString newID() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
// The Id128 form has 32 hex digits and no dashes, unlike newID.
inline QString newToken(QLatin1StringView prefix) { return prefix + QUuid::createUuid().toString(QUuid::Id128); }

inline QHttpServerResponse json(const QJsonObject& object, Status status = Status::Ok) {
    return QHttpServerResponse(object, status);
}

// The backend's error envelope: {"code": …, "detail": …}.
inline QHttpServerResponse refusal(Status status, const QString& code, const QString& detail) {
    return json(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("detail"), detail}}, status);
}

inline QHttpServerResponse unauthorized() {
    return refusal(Status::Unauthorized, QStringLiteral("unauthorized"), QStringLiteral("A valid bearer token is required."));
}

inline QHttpServerResponse invalidRequest(const QString& detail) {
    return refusal(Status::UnprocessableEntity, QStringLiteral("invalid_request"), detail);
}

// An empty body, malformed JSON and a top-level array all give nothing.
inline std::optional<QJsonObject> bodyObject(const QHttpServerRequest& request) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(request.body(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

// 2 and 2.0 pass, while 2.5 and the string "2" do not.
inline bool isWholeNumber(const QJsonValue& v) {
    return v.isDouble() && std::isfinite(v.toDouble()) && v.toDouble() == std::trunc(v.toDouble());
}

// A whole number a double holds exactly, or nothing.
inline std::optional<qint64> wholeNumber(const QJsonValue& v) {
    // The bound stays just under 2^53 (about 9.007e15), beyond which neighbouring integers
    // collapse into one double.
    if (!isWholeNumber(v) || std::fabs(v.toDouble()) > 9.0e15) return std::nullopt;
    return static_cast<qint64>(v.toDouble());
}

// One audio frame on the wire: 50 ms of 16 kHz mono 16-bit PCM.
constexpr int kFrameBytes = 1600;

// A missing parameter reads as empty text, which fails to parse just like "abc" or a number too
// large for int.
inline std::optional<int> queryInt(const QHttpServerRequest& request, const QString& name) {
    bool ok = false;
    const int value = request.query().queryItemValue(name).toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

}  // namespace tx::dev
