/*
 * Holds a booking form's values, turns them into a request and applies the answer. Setters return
 * early on an unchanged value, then store and only then emit, so handlers read the new state and
 * bindings do not loop. submit() builds the request and settles its operation ID; book() then
 * awaits the booking interface and writes the outcome to m_booked, m_lateBlocked or the error
 * text. m_isSubmitting keeps a second request out while one is in flight, and m_lastAttempt ties a
 * retry to the request before it.
 */
#include "AppointmentConfirmCard.h"

#include "BookingRules.h"
#include "Core/SerialExecutor.h"

namespace tx {

AppointmentConfirmCard::AppointmentConfirmCard(AppointmentBookingProviding* booking, Inputs inputs, QObject* parent,
                                               UuidSource newUuid, QTimeZone zone)
    : QObject(parent),
      m_booking(booking),
      m_newUuid(std::move(newUuid)),
      m_zone(std::move(zone)),
      m_isExpanded(inputs.initiallyExpanded),
      m_kind(inputs.initialKind),
      m_when(inputs.initialWhen),
      m_withName(inputs.initialWithName),
      m_email(inputs.initialEmail),
      m_location(inputs.initialLocation),
      m_booked(std::move(inputs.preview)),
      m_initiallyDetected(inputs.initiallyDetected),
      m_inferredFields(std::move(inputs.inferredFields)),
      m_isDetecting(inputs.isDetecting),
      m_calcomConnected(inputs.calcomConnected) {}

// The form shows only while the card is expanded and not booked, so expanding a booked card
// reports false.
void AppointmentConfirmCard::setIsExpanded(bool expanded) {
    if (m_isExpanded == expanded) return;
    m_isExpanded = expanded;
    emit isExpandedChanged();
    emit formVisibilityChanged(expanded && !m_booked);
}

void AppointmentConfirmCard::setKind(AppointmentKind kind) {
    if (m_kind == kind) return;
    m_kind = kind;
    emit kindChanged();
}

// A wire string that names no kind is dropped without a signal, and the current kind stays.
void AppointmentConfirmCard::setKindWire(const QString& wire) {
    if (const auto kind = appointmentKindFromWire(wire)) setKind(*kind);
}

void AppointmentConfirmCard::setWhen(const QDateTime& when) {
    // QDateTime compares instants, so 10:00 UTC and 12:00 at UTC+2 count as the same time and
    // change nothing. An invalid date never replaces a valid one.
    if (m_when == when || !when.isValid()) return;
    m_when = when;
    emit whenChanged();
}

QString AppointmentConfirmCard::whenLabel() const { return booking::whenLabel(m_when, m_zone); }

void AppointmentConfirmCard::setWithName(const QString& name) {
    if (m_withName == name) return;
    m_withName = name;
    emit withNameChanged();
    emit canConfirmChanged();
}

void AppointmentConfirmCard::setEmail(const QString& email) {
    if (m_email == email) return;
    m_email = email;
    emit emailChanged();
    emit canConfirmChanged();
}

void AppointmentConfirmCard::setLocation(AppointmentLocation location) {
    if (m_location == location) return;
    m_location = location;
    emit locationChanged();
}

void AppointmentConfirmCard::setLocationWire(const QString& wire) {
    if (const auto location = appointmentLocationFromWire(wire)) setLocation(*location);
}

QString AppointmentConfirmCard::bookedHeadline() const { return m_booked ? booking::deliveryHeadline(*m_booked) : QString(); }

QString AppointmentConfirmCard::bookedDetail() const { return m_booked ? booking::sentDetail(*m_booked, m_zone) : QString(); }

void AppointmentConfirmCard::setShowWhenPicker(bool show) {
    if (m_showWhenPicker == show) return;
    m_showWhenPicker = show;
    emit showWhenPickerChanged();
}

// Depends on the name, the e-mail, the connection and the late block. Whatever changes one of
// these must also emit canConfirmChanged, or the button keeps its old state.
bool AppointmentConfirmCard::canConfirm() const {
    return booking::confirmEnabled(m_withName, m_email, m_calcomConnected, m_lateBlocked);
}

void AppointmentConfirmCard::setIsDetecting(bool detecting) {
    if (m_isDetecting == detecting) return;
    m_isDetecting = detecting;
    emit isDetectingChanged();
}

QVariant AppointmentConfirmCard::calcomConnectedValue() const {
    // An invalid QVariant stands for unknown, which keeps it apart from a known false.
    return m_calcomConnected ? QVariant(*m_calcomConnected) : QVariant();
}

void AppointmentConfirmCard::setCalcomConnected(std::optional<bool> connected) {
    if (m_calcomConnected == connected) return;
    m_calcomConnected = connected;
    emit calcomConnectedChanged();
    emit canConfirmChanged();
}

void AppointmentConfirmCard::clearLateBlock() {
    if (!m_lateBlocked) return;
    m_lateBlocked = false;
    emit lateBlockedChanged();
    emit canConfirmChanged();
}

// `engaged` goes out even when the card was already expanded, since setIsExpanded() alone would
// then stay silent.
void AppointmentConfirmCard::engage() {
    setIsExpanded(true);
    emit engaged();
}

void AppointmentConfirmCard::setSubmitting(bool submitting) {
    if (m_isSubmitting == submitting) return;
    m_isSubmitting = submitting;
    emit isSubmittingChanged();
}

void AppointmentConfirmCard::setErrorText(std::optional<QString> text) {
    if (m_errorText == text) return;
    m_errorText = std::move(text);
    emit errorTextChanged();
}

void AppointmentConfirmCard::submit() {
    if (m_isSubmitting || m_booked) return;
    setErrorText(std::nullopt);
    setSubmitting(true);
    CreateBookedAppointmentRequest request = booking::makeRequest(m_kind, m_when, m_withName, m_email, m_location, m_zone);
    if (m_lastAttempt) {
        CreateBookedAppointmentRequest earlier = *m_lastAttempt;
        // The stored attempt carries an operation ID and the new request has none yet, so the ID
        // is left out of the comparison. Example: after a transport error at 10:00, an unchanged
        // retry reuses the ID, while moving the time to 11:00 is refused with the
        // uncertain-outcome text.
        earlier.operationID.reset();
        if (earlier != request) {
            setSubmitting(false);
            setErrorText(booking::kUncertainOutcomeText);
            return;
        }
        request.operationID = m_lastAttempt->operationID;
    } else {
        request.operationID = m_newUuid().toString(QUuid::WithoutBraces).toUpper();
    }
    // Kept before the controller adds the call ID, so a retry compares equal.
    m_lastAttempt = request;
    startDetached(book(std::move(request)));
}

QCoro::Task<> AppointmentConfirmCard::book(CreateBookedAppointmentRequest request) {
    // The card can be destroyed during the await, so no member may be touched after it until
    // `self` is checked.
    QPointer<AppointmentConfirmCard> self(this);
    // This failure stands when there is no booking interface, so that case takes the same error
    // path as a failed request.
    AppointmentBookingResult result(tl::unexpect, BookedAppointmentError::ServiceUnavailable);
    if (m_booking) {
        auto booking = m_booking->confirmAppointment(std::move(request));
        result = co_await booking;
    }
    if (!self) co_return;
    if (result) {
        // Set before the submitting flag falls, so a handler of isSubmittingChanged that calls
        // submit() is still turned away.
        m_booked = std::move(*result);
        setSubmitting(false);
        emit bookedChanged();
        emit formVisibilityChanged(false);
    } else {
        setSubmitting(false);
        const AppointmentBookingFailure& failure = result.error();
        if (booking::isCalcomNotConnected(failure)) {
            // The block takes the place of an error text. m_lastAttempt is kept, so the same
            // details go out again under the same operation ID once the block is cleared.
            m_lateBlocked = true;
            emit lateBlockedChanged();
            emit canConfirmChanged();
        } else {
            setErrorText(booking::userFacingError(failure));
            const auto* error = std::get_if<CallSessionServiceError>(&failure);
            // HTTP 422 is a definite rejection of the content, so the attempt is forgotten: the
            // rep may change the details, and the next submit mints a new ID. The other failures
            // keep it.
            if (error && error->kind == CallSessionServiceError::Kind::Http && error->status == 422) m_lastAttempt.reset();
        }
    }
    emit bookingSettled();
}

}  // namespace tx
