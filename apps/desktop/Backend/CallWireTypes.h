#pragma once

#include "Core/Json.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace tx {

// Body of starting a call.
struct CreateCallRequest {
    std::optional<QUuid> scriptID;
    bool consentAttested = false;
    QString postCallContract = QStringLiteral("saved-post-call-analysis-v1");

    QByteArray toJson() const;
};

// Answer of starting a call.
struct CreateCallResponse {
    QString callID;
    QString wsURL;
    QString sessionToken;
    QString sessionTokenExpiresAt;  // required on the wire, never read

    static json::Result<CreateCallResponse> decode(const QByteArray& body);
};

// What a started call yields.
struct CallSessionInfo {
    QString callID;
    QUrl wsURL;
    QString sessionToken;
    bool operator==(const CallSessionInfo&) const = default;
};

struct CreatePreFlightRequest {
    std::optional<QString> deviceFingerprint;

    QByteArray toJson() const;
};

struct CreatePreFlightResponse {
    QString recordID;
    QString seatID;
    QString wsURL;
    QString sessionToken;
    QString sessionTokenExpiresAt;  // required on the wire, never read

    static json::Result<CreatePreFlightResponse> decode(const QByteArray& body);
};

struct PreFlightInfo {
    QString recordID;
    QString seatID;
    QUrl wsURL;
    QString sessionToken;
    bool operator==(const PreFlightInfo&) const = default;
};

// The latest pre-flight record of a seat; dates read with the tolerant strategy.
struct PreFlightLatestInfo {
    QString id;
    QString status;
    std::optional<QString> deviceFingerprint;
    std::optional<QDateTime> completedAt;
    bool operator==(const PreFlightLatestInfo&) const = default;

    static json::Result<PreFlightLatestInfo> fromJson(const QJsonObject& o);
    // The whole answer: JSON null gives no record.
    static json::Result<std::optional<PreFlightLatestInfo>> decodeOptional(const QByteArray& body);
};

// The backend's error body; only startCall reads it.
struct ErrorEnvelopeDTO {
    QString code;
    QString detail;

    static json::Result<ErrorEnvelopeDTO> decode(const QByteArray& body);
};

// A "ws_url" text as a URL; empty when it does not parse (the empty text does not).
std::optional<QUrl> parseWebSocketURL(const QString& text);

}  // namespace tx
