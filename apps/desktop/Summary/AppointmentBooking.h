#pragma once

#include "Backend/Appointments.h"
#include "Backend/CalcomConnection.h"
#include "Backend/CallSessionServiceError.h"

#include <QCoroTask>

#include <tl/expected.hpp>

#include <optional>
#include <variant>

namespace tx {

// What a booking can fail with: no REST client, or the client's failures unchanged.
using AppointmentBookingFailure = std::variant<BookedAppointmentError, CallSessionServiceError, TransportError>;
using AppointmentBookingResult = tl::expected<BookedAppointmentDTO, AppointmentBookingFailure>;

// The live-call controller's booking operations as the summary uses them.
// Every task resumes on the caller's thread.
class AppointmentBookingProviding {
public:
    virtual ~AppointmentBookingProviding() = default;
    // The backend's proposal for the last finished call; none on any failure.
    virtual QCoro::Task<std::optional<ProposedAppointmentResponseDTO>> fetchProposedAppointment() = 0;
    // The Cal.com connection; none on any failure.
    virtual QCoro::Task<std::optional<CalcomConnectionStatus>> fetchCalcomConnection() = 0;
    // Books; the controller fills in the last finished call's ID when the request has none.
    virtual QCoro::Task<AppointmentBookingResult> confirmAppointment(CreateBookedAppointmentRequest request) = 0;
};

}  // namespace tx
