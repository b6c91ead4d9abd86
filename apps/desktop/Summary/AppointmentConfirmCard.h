/*
 * Exposes a booking card's state to QML as notifying properties over plain members, with C++
 * accessors for the code that owns the card. Starting values come in once through Inputs; after
 * that the form edits its fields through writable properties, while detection and connection state
 * have no WRITE and are pushed in from C++. Kind and location cross to QML as wire strings and
 * stay enums inside. A submit passes from submit() to the private book(), whose result shows
 * through the booked, late-block or error properties before bookingSettled is emitted.
 */
#pragma once

#include "AppointmentBooking.h"
#include "Backend/AppointmentKinds.h"

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <optional>

namespace tx {

// The follow-up booking card: what the rep entered, the booking in flight and
// its result. One request per details: the first submit mints an operation ID
// and every retry repeats the same details under it, so a booking of unknown
// outcome can never become two bookings.
class AppointmentConfirmCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the appointment slot")
    Q_PROPERTY(bool isExpanded READ isExpanded WRITE setIsExpanded NOTIFY isExpandedChanged)
    Q_PROPERTY(QString kind READ kindWire WRITE setKindWire NOTIFY kindChanged)
    Q_PROPERTY(QDateTime when READ when WRITE setWhen NOTIFY whenChanged)
    Q_PROPERTY(QString whenLabel READ whenLabel NOTIFY whenChanged)
    Q_PROPERTY(QString withName READ withName WRITE setWithName NOTIFY withNameChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString location READ locationWire WRITE setLocationWire NOTIFY locationChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY isSubmittingChanged)
    Q_PROPERTY(bool isBooked READ isBooked NOTIFY bookedChanged)
    Q_PROPERTY(QString bookedHeadline READ bookedHeadline NOTIFY bookedChanged)
    Q_PROPERTY(QString bookedDetail READ bookedDetail NOTIFY bookedChanged)
    Q_PROPERTY(bool deliverySucceeded READ deliverySucceeded NOTIFY bookedChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool showWhenPicker READ showWhenPicker WRITE setShowWhenPicker NOTIFY showWhenPickerChanged)
    Q_PROPERTY(bool lateBlocked READ lateBlocked NOTIFY lateBlockedChanged)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY canConfirmChanged)
    Q_PROPERTY(bool initiallyDetected READ initiallyDetected CONSTANT)
    Q_PROPERTY(QStringList inferredFields READ inferredFields CONSTANT)
    Q_PROPERTY(bool isDetecting READ isDetecting NOTIFY isDetectingChanged)
    // null while unknown, else a bool
    Q_PROPERTY(QVariant calcomConnected READ calcomConnectedValue NOTIFY calcomConnectedChanged)

public:
    // Read only by the constructor. A later change to these values needs a setter or a new card;
    // the detected flag and the inferred fields have no setter and are CONSTANT for QML.
    struct Inputs {
        bool initiallyExpanded = false;
        AppointmentKind initialKind = AppointmentKind::Demo;
        // Left invalid by default, and setWhen() refuses invalid dates, so the creator should
        // supply a real time here.
        QDateTime initialWhen;
        QString initialWithName;
        QString initialEmail;
        AppointmentLocation initialLocation = AppointmentLocation::GoogleMeet;
        bool initiallyDetected = false;
        QStringList inferredFields;
        bool isDetecting = false;
        // Empty means the connection has not been read yet, which differs from a known false.
        std::optional<bool> calcomConnected;
        // When set, the card starts out booked: the form counts as hidden and submit() does
        // nothing.
        std::optional<BookedAppointmentDTO> preview;
    };
    using UuidSource = std::function<QUuid()>;

    // The ID source and the time zone are parameters so that a caller can fix both and get
    // repeatable requests and labels. With the defaults, IDs are random and times use the system
    // zone.
    AppointmentConfirmCard(AppointmentBookingProviding* booking, Inputs inputs, QObject* parent = nullptr,
                           UuidSource newUuid = &QUuid::createUuid, QTimeZone zone = QTimeZone::systemTimeZone());

    bool isExpanded() const { return m_isExpanded; }
    void setIsExpanded(bool expanded);
    AppointmentKind kind() const { return m_kind; }
    void setKind(AppointmentKind kind);
    // The enum's wire form, which setKindWire() reads back, so QML handles only strings.
    QString kindWire() const { return toWire(m_kind); }
    void setKindWire(const QString& wire);
    QDateTime when() const { return m_when; }
    void setWhen(const QDateTime& when);
    QString whenLabel() const;
    QString withName() const { return m_withName; }
    void setWithName(const QString& name);
    QString email() const { return m_email; }
    void setEmail(const QString& email);
    AppointmentLocation location() const { return m_location; }
    void setLocation(AppointmentLocation location);
    QString locationWire() const { return toWire(m_location); }
    void setLocationWire(const QString& wire);
    bool isSubmitting() const { return m_isSubmitting; }
    // The reference points into the card and its content changes when a booking succeeds, so copy
    // it to keep it longer.
    const std::optional<BookedAppointmentDTO>& booked() const { return m_booked; }
    bool isBooked() const { return m_booked.has_value(); }
    QString bookedHeadline() const;
    QString bookedDetail() const;
    // The calendar confirmed the booking.
    bool deliverySucceeded() const { return m_booked && m_booked->deliveryState == QStringLiteral("succeeded"); }
    // The last request submitted, with its operation ID but without a call ID added later by the
    // controller. Empty before the first submit and after a 422 answer.
    const std::optional<CreateBookedAppointmentRequest>& lastAttempt() const { return m_lastAttempt; }
    // No error and an empty error text read the same here; the member itself tells them apart.
    QString errorText() const { return m_errorText.value_or(QString()); }
    bool showWhenPicker() const { return m_showWhenPicker; }
    void setShowWhenPicker(bool show);
    // True from a booking refused for want of a calendar connection until clearLateBlock(). It is
    // separate from calcomConnected, which may still be true or unknown at that moment.
    bool lateBlocked() const { return m_lateBlocked; }
    bool canConfirm() const;
    bool initiallyDetected() const { return m_initiallyDetected; }
    QStringList inferredFields() const { return m_inferredFields; }
    bool isDetecting() const { return m_isDetecting; }
    void setIsDetecting(bool detecting);
    std::optional<bool> calcomConnected() const { return m_calcomConnected; }
    QVariant calcomConnectedValue() const;
    void setCalcomConnected(std::optional<bool> connected);
    // The calendar was connected after the backend refused a booking for want of it.
    void clearLateBlock();

    // Books the current details (see the class comment). Returns once the request
    // is sent or refused; `bookingSettled` follows when the answer is applied.
    Q_INVOKABLE void submit();
    // The rep opened the collapsed card.
    Q_INVOKABLE void engage();
    // Changes nothing in the card: it only passes the request on to whoever is connected to the
    // signal.
    Q_INVOKABLE void connectCalcom() { emit connectCalcomRequested(); }

signals:
    void isExpandedChanged();
    void kindChanged();
    void whenChanged();
    void withNameChanged();
    void emailChanged();
    void locationChanged();
    void isSubmittingChanged();
    void bookedChanged();
    void errorTextChanged();
    void showWhenPickerChanged();
    void lateBlockedChanged();
    // Has no value of its own; it accompanies changes to the name, the e-mail, the connection and
    // the late block.
    void canConfirmChanged();
    void isDetectingChanged();
    void calcomConnectedChanged();
    void engaged();
    void connectCalcomRequested();
    // Emitted when the card expands or collapses and when a booking succeeds. A new card does not
    // announce its first state.
    void formVisibilityChanged(bool visible);
    // Comes last, after either outcome has been applied, and not at all if the card was destroyed
    // while waiting.
    void bookingSettled();

private:
    // Takes the request by value because the coroutine outlives the call to submit() that started
    // it.
    QCoro::Task<> book(CreateBookedAppointmentRequest request);
    void setSubmitting(bool submitting);
    void setErrorText(std::optional<QString> text);

    // Not owned, and may be null: a submit then ends as service unavailable. Otherwise it must
    // outlive the card's use of it.
    AppointmentBookingProviding* m_booking;
    UuidSource m_newUuid;
    QTimeZone m_zone;

    bool m_isExpanded;
    AppointmentKind m_kind;
    QDateTime m_when;
    QString m_withName;
    QString m_email;
    AppointmentLocation m_location;
    bool m_isSubmitting = false;
    // Once set it is never cleared, so a card makes at most one successful booking.
    std::optional<BookedAppointmentDTO> m_booked;
    // Kept across failures of unknown outcome, which is what lets a retry repeat the same
    // operation ID.
    std::optional<CreateBookedAppointmentRequest> m_lastAttempt;
    std::optional<QString> m_errorText;
    bool m_showWhenPicker = false;
    bool m_lateBlocked = false;
    bool m_initiallyDetected;
    QStringList m_inferredFields;
    bool m_isDetecting;
    std::optional<bool> m_calcomConnected;
};

}  // namespace tx
