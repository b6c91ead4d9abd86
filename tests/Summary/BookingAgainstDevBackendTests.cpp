/*
 * Checks booking an appointment after a call, with AppointmentSlot and its card talking over real
 * HTTP to an in-process DevBackend. SetUp starts the backend, runs one call to its end and wraps
 * the service in ControllerBooking, which the slots use to fetch the proposal, read the calendar
 * connection and book. Tests steer the answers by writing to the backend's state or setting a
 * one-off fault, then read the card's state and the backend's records. Waits between proposal
 * fetches run on a ManualClock, while requests and window focus take real time and are waited for.
 */
#include "Backend/CallSessionService.h"
#include "DevBackend.h"
#include "ManualClock.h"
#include "Summary/AppointmentSlot.h"
#include "WaitUntil.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

using namespace tx;
using namespace std::chrono_literals;

namespace {

const QUuid kScript = QUuid::fromString(QStringLiteral("0f4a1c2e-7b3d-4e5f-8a9b-1c2d3e4f5a6b"));

QCoro::Task<std::optional<QString>> devToken() { co_return QStringLiteral("dev-session-token"); }

// The live-call controller's side of booking, over the real REST client: the
// finished call's ID is added to a request that has none.
class ControllerBooking : public AppointmentBookingProviding {
public:
    ControllerBooking(CallSessionService& service, QString callID) : m_service(service), m_callID(std::move(callID)) {}

    QCoro::Task<std::optional<ProposedAppointmentResponseDTO>> fetchProposedAppointment() override {
        // The task is kept in a named local so that it lives in this coroutine's frame until the
        // answer is in. The other two methods do the same.
        auto fetching = m_service.fetchProposedAppointment(m_callID);
        auto answer = co_await fetching;
        // Any service error becomes nullopt here, so the slot learns only that there was no
        // answer, not why.
        co_return answer ? std::optional(*answer) : std::nullopt;
    }
    QCoro::Task<std::optional<CalcomConnectionStatus>> fetchCalcomConnection() override {
        auto fetching = m_service.fetchCalcomConnection();
        auto answer = co_await fetching;
        co_return answer ? std::optional(*answer) : std::nullopt;
    }
    QCoro::Task<AppointmentBookingResult> confirmAppointment(CreateBookedAppointmentRequest request) override {
        // Fills the gap only: an ID already in the request wins. The request was taken by value,
        // so the caller's copy stays as it was.
        if (!request.callID) request.callID = m_callID;
        auto booking = m_service.createBookedAppointment(request);
        auto answer = co_await booking;
        if (answer) co_return *answer;
        // The service's error is a variant of its own. Visiting it rebuilds whichever alternative
        // it holds as an AppointmentBookingFailure, so the kind of failure reaches the card
        // intact.
        co_return tl::unexpected(std::visit([](const auto& e) { return AppointmentBookingFailure(e); }, answer.error()));
    }

private:
    CallSessionService& m_service;
    QString m_callID;
};

class BookingAgainstDevBackend : public ::testing::Test {
protected:
    void SetUp() override {
        // A zero return means the backend did not start; stopping here keeps the service from
        // being built on a useless base URL.
        ASSERT_NE(backend.start(0), 0);
        // The last argument caps each nominal duration it is given at 1500 ms: 30000 becomes 1500,
        // while 800 stays 800.
        service = std::make_unique<CallSessionService>(
            backend.baseUrl(), [] { return devToken(); }, &nam,
            [](std::chrono::milliseconds nominal) { return std::min(nominal, std::chrono::milliseconds(1500)); });
        auto starting = service->startCall(kScript, true);
        const auto call = QCoro::waitFor(starting);
        ASSERT_TRUE(call);
        callID = call->callID;
        // The call must be over before a test begins, since the slot belongs to the summary of a
        // finished call. callID is set just above because call() and ControllerBooking both depend
        // on it.
        ASSERT_TRUE(QCoro::waitFor(service->endCall(callID)));
        booking = std::make_unique<ControllerBooking>(*service, callID);
    }
    // A reference into the backend's own state, not a copy: what a test writes here changes the
    // later answers for this call.
    dev::DevCall& call() { return backend.state().calls[callID]; }
    // Each slot starts afresh but shares the one booking object and the one clock. Its sleeps end
    // only when a test advances that clock.
    std::unique_ptr<AppointmentSlot> makeSlot() {
        return std::make_unique<AppointmentSlot>(booking.get(), std::nullopt, std::nullopt, nullptr,
                                                 AppointmentSlotSeams{clock.sleepFunction(), clock.wallClock()});
    }
    // Waits for a submission to finish, whether it booked or failed. It is also true at once if
    // nothing was sent, so callers check the outcome themselves.
    static bool settle(AppointmentConfirmCard* card) {
        return test::waitUntil([card] { return !card->isSubmitting(); });
    }

    // Declaration order matters: members are destroyed in reverse, so booking goes before the
    // service it refers to, and the service before its network manager and the backend.
    dev::DevBackend backend;
    QNetworkAccessManager nam;
    std::unique_ptr<CallSessionService> service;
    QString callID;
    std::unique_ptr<ControllerBooking> booking;
    test::ManualClock clock;
};

TEST_F(BookingAgainstDevBackend, TheProposalArrivesAfterThePendingAnswersAndBooksOnceAcrossARetry) {
    call().followUp.proposalPendingCount = 2;
    call().followUp.deliveryState = QStringLiteral("pending");
    auto slot = makeSlot();
    slot->start();
    for (int i = 0; i < 3 && !slot->resolved(); ++i) {
        // Advancing is held back until the slot is really asleep, so that each step has a sleep to
        // release. The second condition ends the wait when the slot resolves and no further sleep
        // comes.
        ASSERT_TRUE(test::waitUntil([&] { return clock.pendingSleepers() > 0 || slot->resolved(); }));
        clock.advance(2s);
    }
    ASSERT_TRUE(test::waitUntil([&] { return slot->resolved(); }));
    // Two pending answers and then the proposal make three fetches.
    EXPECT_EQ(call().proposalFetches, 3);
    AppointmentConfirmCard* card = slot->card();
    EXPECT_EQ(card->withName(), "Jordan Lee");
    ASSERT_TRUE(test::waitUntil([&] { return slot->calcomConnected().has_value(); }));

    // Only the first POST hangs; the retry below meets the ordinary route.
    backend.setFault("POST", "/v1/appointments", {.hang = true, .times = 1});
    backend.state().calcomConnected = true;
    card->submit();
    card->submit();  // a double click while the first is in flight sends nothing more
    ASSERT_TRUE(settle(card));
    EXPECT_EQ(card->errorText(), "Couldn't book the appointment. Please try again.");
    card->submit();
    ASSERT_TRUE(settle(card));
    ASSERT_TRUE(card->isBooked());
    EXPECT_EQ(card->bookedHeadline(), QString::fromUtf8("Recorded here \u2014 calendar status pending"));

    // The first answer was lost after the backend booked; the retry carried the same key.
    const QString key = *card->lastAttempt()->operationID;
    EXPECT_EQ(backend.state().appointmentOperationIDs, (QStringList{key, key}));
    // The operation list holds both requests, so the single booking is proved on the stored
    // appointments, narrowed to this call.
    const auto booked = std::count_if(backend.state().appointments.begin(), backend.state().appointments.end(),
                                      [&](const QJsonValue& v) { return v.toObject().value("call_id") == callID; });
    EXPECT_EQ(booked, 1);
}

TEST_F(BookingAgainstDevBackend, A422MintsANewOperationAndANotConnectedAnswerBlocks) {
    call().followUp.proposalOutcome = QStringLiteral("ready_without_proposal");
    auto slot = makeSlot();
    slot->start();
    ASSERT_TRUE(test::waitUntil([&] { return slot->resolved() && slot->calcomConnected().has_value(); }));
    AppointmentConfirmCard* card = slot->card();
    EXPECT_EQ(slot->cardIdentity(), "manual");
    card->setWithName("Dana");
    // An address with an at sign but no dot after it is still sent. The 422 comes from the fault,
    // whatever the address says.
    card->setEmail("dana@example");
    backend.setFault("POST", "/v1/appointments", {.status = 422, .body = R"({"code":"invalid_attendee_email"})", .times = 1});
    backend.state().calcomConnected = true;
    card->submit();
    ASSERT_TRUE(settle(card));
    EXPECT_EQ(card->errorText(), "Check the prospect's email and try again.");
    card->setEmail("dana@example.com");
    card->submit();
    ASSERT_TRUE(settle(card));
    EXPECT_TRUE(card->isBooked());
    // The 422 answer came from the fault before the route saw the key; the corrected booking carries a new one.
    EXPECT_EQ(backend.state().appointmentOperationIDs, QStringList{*card->lastAttempt()->operationID});

    auto second = makeSlot();
    second->start();
    ASSERT_TRUE(test::waitUntil([&] { return second->resolved() && second->calcomConnected().has_value(); }));
    // Switched off only after the slot has read the connection as on, so it is the booking's own
    // answer that reveals the loss.
    backend.state().calcomConnected = false;
    AppointmentConfirmCard* blocked = second->card();
    blocked->setWithName("Dana");
    blocked->setEmail("dana@example.com");
    blocked->submit();
    ASSERT_TRUE(settle(blocked));
    EXPECT_TRUE(blocked->lateBlocked());
    // A missing connection shows as a block, not as an error sentence.
    EXPECT_EQ(blocked->errorText(), "");
    EXPECT_FALSE(blocked->canConfirm());
}

// While the card asks for a connection, moving between windows (Settings
// opened by the card, Ctrl+, or the menu, and closed again) reads it again,
// both for a connection known to be off and for a booking the backend refused
// for want of one.
TEST_F(BookingAgainstDevBackend, ComingBackFromSettingsReadsTheConnectionAgain) {
    call().followUp.proposalOutcome = QStringLiteral("ready_without_proposal");
    backend.state().calcomConnected = true;
    auto slot = makeSlot();
    slot->start();
    ASSERT_TRUE(test::waitUntil([&] { return slot->resolved() && slot->calcomConnected() == true; }));
    AppointmentConfirmCard* card = slot->card();
    card->setWithName("Dana");
    card->setEmail("dana@example.com");

    QWindow main;
    QWindow settings;
    // Activation is asynchronous, so this returns only once the window has the focus or the wait
    // gives up. Without the wait, a second activation could overtake the first.
    const auto activate = [](QWindow& window) {
        window.show();
        window.requestActivate();
        return test::waitUntil([&] { return QGuiApplication::focusWindow() == &window; });
    };
    const auto reads = [&] { return backend.journal().count(QStringLiteral("GET /v1/me/calcom/connection")); };
    ASSERT_TRUE(activate(settings));
    ASSERT_TRUE(activate(main));
    EXPECT_EQ(reads(), 1);  // a card that asks for nothing reads nothing more

    // Not connected: Settings opened without the card's link, connected there, then closed.
    auto second = makeSlot();
    // Cleared before start(), so this slot's first read finds the calendar off, while the first
    // slot still holds its earlier answer.
    backend.state().calcomConnected = false;
    second->start();
    ASSERT_TRUE(test::waitUntil([&] { return second->resolved() && second->calcomConnected() == false; }));
    ASSERT_TRUE(activate(settings));
    // The slot already holds false, so only another read can bring it this change.
    backend.state().calcomConnected = true;
    settings.hide();
    ASSERT_TRUE(activate(main));
    ASSERT_TRUE(test::waitUntil([&] { return second->calcomConnected() == true; }));
    // With the second slot gone, the count can grow only through the first. It is compared with a
    // baseline because the window moves above may have added reads.
    second.reset();
    const qsizetype readsWhenConnected = reads();
    ASSERT_TRUE(activate(settings));
    ASSERT_TRUE(activate(main));
    EXPECT_EQ(reads(), readsWhenConnected);  // once connected, it stops reading

    // Connected when read, refused when booking: the same way back unblocks it.
    backend.state().calcomConnected = false;
    card->submit();
    ASSERT_TRUE(settle(card));
    ASSERT_TRUE(card->lateBlocked());
    ASSERT_TRUE(activate(settings));
    backend.state().calcomConnected = true;
    ASSERT_TRUE(activate(main));
    // The name and email typed at the start are still in the card, so lifting the block is enough
    // to allow confirming.
    ASSERT_TRUE(test::waitUntil([&] { return !card->lateBlocked() && card->canConfirm(); }));
    card->submit();
    ASSERT_TRUE(settle(card));
    EXPECT_TRUE(card->isBooked());
}

}  // namespace
