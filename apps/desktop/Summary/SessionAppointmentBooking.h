#pragma once

#include "AppointmentBooking.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QVariant>

namespace tx {

class AppointmentSlot;
class CoachingSessionState;

// The summary's booking operations over the live-call controller: the
// controller adds the finished call's ID and logs its own failures.
class SessionAppointmentBooking : public QObject, public AppointmentBookingProviding {
    Q_OBJECT
public:
    explicit SessionAppointmentBooking(CoachingSessionState* session, QObject* parent = nullptr);

    QCoro::Task<std::optional<ProposedAppointmentResponseDTO>> fetchProposedAppointment() override;
    QCoro::Task<std::optional<CalcomConnectionStatus>> fetchCalcomConnection() override;
    QCoro::Task<AppointmentBookingResult> confirmAppointment(CreateBookedAppointmentRequest request) override;

private:
    QPointer<CoachingSessionState> m_session;
};

// Builds the summary's appointment slot over a session controller, for the views.
class AppointmentSlots : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // `initialProposed` holds a ProposedAppointmentDTO or nothing, `initiallyResolved` a bool or
    // nothing; the slot is a child of `owner` and starts nothing until shown.
    Q_INVOKABLE tx::AppointmentSlot* make(QObject* session, const QVariant& initialProposed, const QVariant& initiallyResolved,
                                          QObject* owner) const;
};

}  // namespace tx

Q_DECLARE_METATYPE(tx::ProposedAppointmentDTO)
