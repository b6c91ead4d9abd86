#pragma once

#include "AppointmentConfirmCard.h"
#include "Core/Cancellation.h"
#include "Core/Clocks.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace tx {

struct AppointmentSlotSeams {
    SleepFunction sleep = systemSleep();  // monotonic
    WallClock now = systemWallClock();
    QTimeZone zone = QTimeZone::systemTimeZone();
    AppointmentConfirmCard::UuidSource newUuid = &QUuid::createUuid;
};

// The summary's follow-up slot: asks for the backend's proposal (polling while
// it is pending), reads the Cal.com connection, and keeps the booking card
// built from them. The connection is read once, and again each time the user
// moves between windows while the card asks for a connection, so that
// connecting in Settings (however it was opened) unblocks the booking they
// left. The card lives as long as its identity (the proposal's identity key,
// or "manual"); a new identity starts a new card.
class AppointmentSlot : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the summary")
    Q_PROPERTY(tx::AppointmentConfirmCard* card READ card NOTIFY cardChanged)
    Q_PROPERTY(bool resolved READ resolved NOTIFY resolvedChanged)

public:
    static constexpr int kMaxProposalFetches = 5;
    static constexpr std::chrono::seconds kProposalPollInterval{2};

    using Seams = AppointmentSlotSeams;

    AppointmentSlot(AppointmentBookingProviding* booking, std::optional<ProposedAppointmentDTO> initialProposed,
                    std::optional<bool> initiallyResolved, QObject* parent = nullptr, Seams seams = {});
    ~AppointmentSlot() override;

    AppointmentConfirmCard* card() const { return m_card; }
    bool resolved() const { return m_resolved; }
    const std::optional<ProposedAppointmentDTO>& proposed() const { return m_proposed; }
    std::optional<bool> calcomConnected() const { return m_calcomConnected; }
    QString cardIdentity() const;

    // The slot was shown: runs both loads; they end with the slot.
    Q_INVOKABLE void start();
    QCoro::Task<> loadProposed();
    QCoro::Task<> loadCalcomConnection();
    // Reads the connection again while the card asks for one.
    QCoro::Task<> recheckCalcomConnection();

signals:
    void cardChanged();
    void resolvedChanged();
    // The card's connect prompt: open settings on the calendar pane.
    void connectCalcomRequested();
    void formVisibilityChanged(bool visible);

private:
    AppointmentConfirmCard::Inputs cardInputs() const;
    void refreshCard();
    void setResolved();
    void awaitConnectionIfAsked();

    AppointmentBookingProviding* m_booking;
    Seams m_seams;
    CancelToken m_lifetime;
    std::optional<ProposedAppointmentDTO> m_proposed;
    bool m_resolved;
    bool m_repEngaged = false;
    std::optional<bool> m_calcomConnected;
    bool m_awaitingConnection = false;
    bool m_recheckRunning = false;
    bool m_recheckAgain = false;
    QMetaObject::Connection m_focusWatch;
    QString m_cardIdentity;
    QPointer<AppointmentConfirmCard> m_card;
};

}  // namespace tx
