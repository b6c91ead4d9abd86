#pragma once

#include "Core/Json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tx {

// The body of a booking. Absent optional fields are left out of the JSON.
struct CreateBookedAppointmentRequest {
    std::optional<QString> callID;
    QString kind;
    QDateTime start;
    std::optional<qint64> durationMin;
    std::optional<QString> attendeeName;
    std::optional<QString> attendeeEmail;
    std::optional<QString> location;
    std::optional<QString> attendeeTimezone;
    bool sendInvite = false;
    std::optional<QString> operationID;
    bool operator==(const CreateBookedAppointmentRequest&) const = default;

    // "start" in UTC with "Z" and whole seconds.
    QByteArray toJson() const;
};

// One appointment as the backend records it; dates read with the tolerant strategy.
struct BookedAppointmentDTO {
    QString id;
    std::optional<QString> callID;
    QString kind;
    std::optional<QDateTime> start;
    std::optional<qint64> durationMin;
    std::optional<QString> attendeeName;
    std::optional<QString> attendeeEmail;
    std::optional<QString> location;
    QString status;
    bool inviteSent = false;
    std::optional<QString> calcomBookingUID;
    QDateTime createdAt;
    std::optional<QString> deliveryState;
    std::optional<QString> deliveryReason;
    bool operator==(const BookedAppointmentDTO&) const = default;

    static json::Result<BookedAppointmentDTO> fromJson(const QJsonObject& o);
    static json::Result<BookedAppointmentDTO> decode(const QByteArray& body);
};

struct BookedAppointmentListResponse {
    QList<BookedAppointmentDTO> data;

    static json::Result<BookedAppointmentListResponse> decode(const QByteArray& body);
};

// A booking asked of the live-call controller while it has no REST client.
enum class BookedAppointmentError { ServiceUnavailable };

// The backend's proposal of a follow-up appointment agreed on in a call.
struct ProposedAppointmentDTO {
    bool detected = false;
    std::optional<QString> kind;
    std::optional<QString> date;  // "YYYY-MM-DD", no zone
    std::optional<QString> time;  // "HH:MM", no zone
    std::optional<QString> attendeeName;
    std::optional<QString> attendeeEmail;
    std::optional<QString> location;
    QString confidence;
    QList<QString> inferredFields;  // empty when absent or null
    std::optional<QString> evidenceQuote;
    bool operator==(const ProposedAppointmentDTO&) const = default;

    // kind|date|time|attendeeName|attendeeEmail|location, absent ones empty.
    QString identityKey() const;
    static json::Result<ProposedAppointmentDTO> fromJson(const QJsonObject& o);
};

struct ProposedAppointmentResponseDTO {
    QString status;  // "pending", "ready", or anything else (stop asking)
    std::optional<ProposedAppointmentDTO> proposedAppointment;
    bool operator==(const ProposedAppointmentResponseDTO&) const = default;

    static json::Result<ProposedAppointmentResponseDTO> decode(const QByteArray& body);
};

}  // namespace tx
