/*
 * Loads a proposed appointment and the calendar connection, and keeps one card in step with both.
 * The loads are coroutines that write their answer to members and then call refreshCard(), which
 * updates the current card or replaces it when its identity changes. After each await they check
 * that the slot still exists before touching it. A card that lacks a connection arms a focus
 * watch, whose handler reads the connection again until an answer lifts the need.
 */
#include "AppointmentSlot.h"

#include "BookingRules.h"
#include "Core/SerialExecutor.h"

#include <QGuiApplication>
#include <QWindow>

namespace tx {

// An initial proposal counts as resolved unless the caller says otherwise. The initialiser reads
// m_proposed, not the moved-from parameter, so m_proposed must stay declared before m_resolved.
AppointmentSlot::AppointmentSlot(AppointmentBookingProviding* booking, std::optional<ProposedAppointmentDTO> initialProposed,
                                 std::optional<bool> initiallyResolved, QObject* parent, Seams seams)
    : QObject(parent),
      m_booking(booking),
      m_seams(std::move(seams)),
      m_proposed(std::move(initialProposed)),
      m_resolved(initiallyResolved.value_or(m_proposed.has_value())) {
    refreshCard();
}

AppointmentSlot::~AppointmentSlot() { m_lifetime.cancel(); }

QString AppointmentSlot::cardIdentity() const { return m_proposed ? m_proposed->identityKey() : QStringLiteral("manual"); }

AppointmentConfirmCard::Inputs AppointmentSlot::cardInputs() const {
    AppointmentConfirmCard::Inputs inputs;
    inputs.initiallyExpanded = m_proposed.has_value();
    inputs.initiallyDetected = m_proposed.has_value();
    inputs.isDetecting = !m_resolved;
    inputs.calcomConnected = m_calcomConnected;
    // Exactly 24 hours from now (86,400 seconds); a proposal replaces it only if its date and time
    // give a usable value.
    inputs.initialWhen = m_seams.now().addSecs(86'400);
    if (!m_proposed) return inputs;
    const ProposedAppointmentDTO& p = *m_proposed;
    inputs.initialKind = appointmentKindFromWire(p.kind.value_or(QString())).value_or(AppointmentKind::Demo);
    if (const auto when = booking::prefillDate(p.date, p.time, m_seams.zone)) inputs.initialWhen = *when;
    inputs.initialWithName = p.attendeeName.value_or(QString());
    inputs.initialEmail = p.attendeeEmail.value_or(QString());
    inputs.initialLocation =
        appointmentLocationFromWire(p.location.value_or(QString())).value_or(AppointmentLocation::GoogleMeet);
    inputs.inferredFields = p.inferredFields;
    return inputs;
}

void AppointmentSlot::refreshCard() {
    const QString identity = cardIdentity();
    // The same identity means the rep's edits must survive, so only the detection and connection
    // state is pushed in.
    if (m_card && identity == m_cardIdentity) {
        m_card->setIsDetecting(!m_resolved);
        m_card->setCalcomConnected(m_calcomConnected);
    } else {
        // Deletion waits for the event loop, so the old card is still valid while cardChanged
        // moves its users to the new one.
        if (m_card) m_card->deleteLater();
        m_cardIdentity = identity;
        m_card = new AppointmentConfirmCard(m_booking, cardInputs(), this, m_seams.newUuid, m_seams.zone);
        // The flag lives in the slot because loadProposed() checks it after each fetch.
        connect(m_card, &AppointmentConfirmCard::engaged, this, [this] { m_repEngaged = true; });
        connect(m_card, &AppointmentConfirmCard::connectCalcomRequested, this, &AppointmentSlot::connectCalcomRequested);
        connect(m_card, &AppointmentConfirmCard::lateBlockedChanged, this, &AppointmentSlot::awaitConnectionIfAsked);
        connect(m_card, &AppointmentConfirmCard::formVisibilityChanged, this, &AppointmentSlot::formVisibilityChanged);
        emit cardChanged();
    }
    awaitConnectionIfAsked();
}

void AppointmentSlot::setResolved() {
    if (m_resolved) return;
    m_resolved = true;
    emit resolvedChanged();
    refreshCard();
}

void AppointmentSlot::awaitConnectionIfAsked() {
    // An unknown connection does not compare equal to false, so it asks for nothing.
    const bool asks = m_calcomConnected == false || (m_card && m_card->lateBlocked());
    if (!asks) return;
    m_awaitingConnection = true;
    // The watch is connected once and stays; m_awaitingConnection decides whether a focus change
    // leads to a read.
    if (m_focusWatch) return;
    // Opening Settings (by the card, Ctrl+, or the menu) and coming back, or
    // closing it, all move the focus between windows; each move reads again.
    m_focusWatch = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] {
        if (m_awaitingConnection) startDetached(recheckCalcomConnection());
    });
}

void AppointmentSlot::start() {
    startDetached(loadProposed());
    startDetached(loadCalcomConnection());
}

QCoro::Task<> AppointmentSlot::loadProposed() {
    if (m_resolved || !m_booking) {
        setResolved();
        co_return;
    }
    QPointer<AppointmentSlot> self(this);
    // The coroutine keeps its own token, so it needs no member of the slot to learn that its time
    // is over.
    const CancelToken lifetime = m_lifetime;
    for (int fetch = 1;; ++fetch) {
        auto fetching = m_booking->fetchProposedAppointment();
        const std::optional<ProposedAppointmentResponseDTO> answer = co_await fetching;
        if (!self || lifetime.isCancelled()) co_return;
        if (!answer || m_repEngaged) break;  // a proposal never replaces a card the rep opened
        if (answer->status == QStringLiteral("ready")) {
            if (answer->proposedAppointment) m_proposed = answer->proposedAppointment;
            break;
        }
        // Five pending answers mean four waits of 2 seconds, 8 in all, since the fifth ends the
        // loop before sleeping. An unknown status also ends it.
        if (answer->status != QStringLiteral("pending") || fetch == kMaxProposalFetches) break;
        auto waiting = m_seams.sleep(kProposalPollInterval, lifetime);
        co_await waiting;
        if (!self || lifetime.isCancelled()) co_return;
    }
    // Every other way out of the loop lands here, with any new proposal already stored, so one
    // refresh both swaps the card and ends its detecting state.
    m_resolved = true;
    emit resolvedChanged();
    refreshCard();
}

QCoro::Task<> AppointmentSlot::loadCalcomConnection() {
    if (m_calcomConnected || !m_booking) co_return;
    QPointer<AppointmentSlot> self(this);
    const CancelToken lifetime = m_lifetime;
    auto fetching = m_booking->fetchCalcomConnection();
    const std::optional<CalcomConnectionStatus> status = co_await fetching;
    // A failed read leaves the connection unknown rather than false.
    if (!self || lifetime.isCancelled() || !status) co_return;
    m_calcomConnected = status->connected;
    refreshCard();
}

QCoro::Task<> AppointmentSlot::recheckCalcomConnection() {
    if (!m_booking || !m_awaitingConnection) co_return;
    // One read at a time; a change during a read reads once more after it.
    if (m_recheckRunning) {
        // The running read may have started before the user connected, so its answer could be
        // stale; the flag makes the loop discard it and read again.
        m_recheckAgain = true;
        co_return;
    }
    m_recheckRunning = true;
    QPointer<AppointmentSlot> self(this);
    const CancelToken lifetime = m_lifetime;
    std::optional<CalcomConnectionStatus> status;
    do {
        m_recheckAgain = false;
        auto fetching = m_booking->fetchCalcomConnection();
        status = co_await fetching;
        if (!self || lifetime.isCancelled()) co_return;
    } while (m_recheckAgain);
    m_recheckRunning = false;
    // After a failure m_awaitingConnection stays true, so the next focus change tries again.
    if (!status) co_return;
    m_calcomConnected = status->connected;
    m_awaitingConnection = false;  // until the card still asks
    // m_calcomConnected is already updated here. Clearing the block calls
    // awaitConnectionIfAsked(), which would start waiting again on an old false.
    if (status->connected && m_card) m_card->clearLateBlock();
    // If the answer was still false, this refresh sets m_awaitingConnection again.
    refreshCard();
}

}  // namespace tx
