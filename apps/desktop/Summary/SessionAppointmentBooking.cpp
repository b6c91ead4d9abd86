/*
 * Forwards booking calls to a session that it does not own, and answers by itself once that
 * session is gone: none for the two fetches, ServiceUnavailable for a confirmation. Failures of a
 * confirmation are flattened on the way back. AppointmentSlots::make ties such a forwarder to a
 * new slot, so both share one lifetime.
 */
#include "SessionAppointmentBooking.h"

#include "AppointmentSlot.h"
#include "Session/CoachingSessionState.h"

namespace tx {

SessionAppointmentBooking::SessionAppointmentBooking(CoachingSessionState* session, QObject* parent)
    : QObject(parent), m_session(session) {}

QCoro::Task<std::optional<ProposedAppointmentResponseDTO>> SessionAppointmentBooking::fetchProposedAppointment() {
    // The session is held by a QPointer, so this also catches one destroyed after construction.
    if (!m_session) co_return std::nullopt;
    co_return co_await m_session->fetchProposedAppointment();
}

QCoro::Task<std::optional<CalcomConnectionStatus>> SessionAppointmentBooking::fetchCalcomConnection() {
    if (!m_session) co_return std::nullopt;
    co_return co_await m_session->fetchCalcomConnection();
}

QCoro::Task<AppointmentBookingResult> SessionAppointmentBooking::confirmAppointment(CreateBookedAppointmentRequest request) {
    if (!m_session) co_return tl::unexpected(AppointmentBookingFailure(BookedAppointmentError::ServiceUnavailable));
    auto booking = m_session->confirmAppointment(std::move(request));
    auto booked = co_await booking;
    if (booked) co_return std::move(*booked);
    // The controller's failure nests the client's; the summary reads them flat.
    co_return tl::unexpected(std::visit(
        [](const auto& failure) -> AppointmentBookingFailure {
            using F = std::decay_t<decltype(failure)>;
            // The outer failure is either the plain error or a variant of its own, which needs a
            // second visit. The branch is chosen at compile time because std::visit would not
            // compile on the plain error.
            if constexpr (std::is_same_v<F, BookedAppointmentError>)
                return failure;
            else
                return std::visit([](const auto& inner) { return AppointmentBookingFailure(inner); }, failure);
        },
        booked.error()));
}

AppointmentSlot* AppointmentSlots::make(QObject* session, const QVariant& initialProposed, const QVariant& initiallyResolved,
                                        QObject* owner) const {
    std::optional<ProposedAppointmentDTO> proposed;
    if (initialProposed.canConvert<ProposedAppointmentDTO>()) proposed = initialProposed.value<ProposedAppointmentDTO>();
    std::optional<bool> resolved;
    // Three states are kept apart: an absent or null value stays none and is not turned into
    // false.
    if (initiallyResolved.isValid() && !initiallyResolved.isNull()) resolved = initiallyResolved.toBool();
    // The cast gives null for an object of another type, and the forwarder then answers as it does
    // for a lost session.
    auto* booking = new SessionAppointmentBooking(qobject_cast<CoachingSessionState*>(session));
    auto* slot = new AppointmentSlot(booking, std::move(proposed), resolved, owner);
    // The slot's constructor needs the forwarder, so that is created first without a parent and
    // handed over here; the slot then deletes it.
    booking->setParent(slot);
    return slot;
}

}  // namespace tx
