#pragma once

#include "Backend/TransportError.h"
#include "Core/Json.h"

#include <QList>
#include <QString>

#include <QCoroTask>
#include <tl/expected.hpp>

#include <optional>
#include <variant>

namespace tx {

// One bookable event type of the user's Cal.com account.
struct CalcomEventTypeOption {
    qint64 eventTypeID = 0;
    QString name;
    QString slug;
    bool operator==(const CalcomEventTypeOption&) const = default;
};

// The backend's view of the user's Cal.com connection.
struct CalcomConnectionStatus {
    bool connected = false;
    std::optional<QString> calcomUsername;
    std::optional<QString> eventTypeName;
    bool operator==(const CalcomConnectionStatus&) const = default;
};

struct CalcomConnectionError {
    enum class Kind { Http, DecodeFailed, MissingClerkJWT, InvalidKey, InvalidEventType, NotConnected, Unavailable };
    Kind kind = Kind::Http;
    int status = 0;   // Http (0: the answer was not HTTP)
    QString message;  // Http: the body, or "<empty body>"; DecodeFailed: what failed

    static CalcomConnectionError http(int status, QString message) { return {Kind::Http, status, std::move(message)}; }
    static CalcomConnectionError decodeFailed(QString text) { return {Kind::DecodeFailed, 0, std::move(text)}; }
    static CalcomConnectionError of(Kind kind) { return {kind, 0, {}}; }

    // The error of a refused request (any status outside 200–299); never fails.
    static CalcomConnectionError from(int status, const QByteArray& data);

    bool operator==(const CalcomConnectionError&) const = default;
};

using CalcomFailure = std::variant<CalcomConnectionError, TransportError>;
template <typename T>
using CalcomResult = tl::expected<T, CalcomFailure>;

// The calendar-connection service as the settings window and the live call
// see it. Every operation resumes on the caller's thread.
class CalcomConnectionServicing {
public:
    virtual ~CalcomConnectionServicing() = default;
    virtual QCoro::Task<CalcomResult<QList<CalcomEventTypeOption>>> validateCalcomKey(QString apiKey) = 0;
    virtual QCoro::Task<CalcomResult<CalcomConnectionStatus>> saveCalcomConnection(QString apiKey, qint64 eventTypeID) = 0;
    virtual QCoro::Task<CalcomResult<CalcomConnectionStatus>> fetchCalcomConnection() = 0;
    virtual QCoro::Task<CalcomResult<void>> disconnectCalcom() = 0;
};

// Wire records of the exchange.
struct CalcomValidateRequest {
    QString apiKey;
    QByteArray toJson() const;
};

struct CalcomEventTypeOptionDTO {
    qint64 eventTypeID = 0;
    QString name;
    QString slug;
    static json::Result<CalcomEventTypeOptionDTO> fromJson(const QJsonObject& o);
};

struct CalcomValidateResponseDTO {
    QList<CalcomEventTypeOptionDTO> eventTypes;
    static json::Result<CalcomValidateResponseDTO> decode(const QByteArray& body);
    QList<CalcomEventTypeOption> toOptions() const;
};

struct CalcomConnectionUpsertRequest {
    QString apiKey;
    qint64 eventTypeID = 0;
    QByteArray toJson() const;
};

struct CalcomConnectionStatusDTO {
    bool connected = false;
    std::optional<QString> calcomUsername;
    std::optional<QString> eventTypeName;
    static json::Result<CalcomConnectionStatusDTO> decode(const QByteArray& body);
    CalcomConnectionStatus toStatus() const { return {connected, calcomUsername, eventTypeName}; }
};

struct CalcomErrorEnvelopeDTO {
    QString code;
    static json::Result<CalcomErrorEnvelopeDTO> decode(const QByteArray& body);
};

QString describe(const CalcomConnectionError& error);
QString describe(const CalcomFailure& failure);

}  // namespace tx
