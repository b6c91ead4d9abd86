/*
 * Exercises AppointmentSlot and its confirmation card with scripted booking operations and a
 * manual clock, so neither a network nor real waiting is involved. A started slot polls for a
 * proposal until it gets a final answer or runs out of attempts, and then settles on a manual or a
 * prefilled card. Submitting the card leads back to the booking operations, which record each
 * request and hand out the queued answers in order. A test therefore queues its answers before the
 * step that uses them.
 */
#include "ManualClock.h"
#include "SharedFixtures.h"
#include "Summary/AppointmentSlot.h"
#include "WaitUntil.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <deque>

using namespace tx;
using namespace std::chrono_literals;

namespace {

using tx::test::kBerlin;

// The controller's booking operations, scripted.
class ScriptedBooking : public AppointmentBookingProviding {
public:
    // An empty outer optional is a failed fetch, while a response without a proposal is an answer
    // that has none to offer. An exhausted queue also counts as a failed fetch.
    std::deque<std::optional<ProposedAppointmentResponseDTO>> proposals;
    // No value means that the state could not be learned, which is not the same as a known
    // disconnection.
    std::optional<CalcomConnectionStatus> connection;
    // Each confirmation takes one entry from the front, so there must be an answer for every
    // request that a test lets through.
    std::deque<AppointmentBookingResult> bookings;
    int proposalFetches = 0;
    std::vector<CreateBookedAppointmentRequest> requests;

    // Never suspends, so a slot's start runs through to its first sleep or to its end before it
    // returns. That is why some tests assert right after it.
    QCoro::Task<std::optional<ProposedAppointmentResponseDTO>> fetchProposedAppointment() override {
        ++proposalFetches;
        auto answer = proposals.empty() ? std::nullopt : proposals.front();
        if (!proposals.empty()) proposals.pop_front();
        co_return answer;
    }
    QCoro::Task<std::optional<CalcomConnectionStatus>> fetchCalcomConnection() override { co_return connection; }
    QCoro::Task<AppointmentBookingResult> confirmAppointment(CreateBookedAppointmentRequest request) override {
        requests.push_back(request);
        AppointmentBookingResult result = bookings.front();
        bookings.pop_front();
        co_return result;
    }
};

ProposedAppointmentResponseDTO pending() { return {"pending", std::nullopt}; }

ProposedAppointmentDTO proposal() {
    ProposedAppointmentDTO p;
    p.detected = true;
    p.kind = "follow_up_call";
    p.date = "2026-03-05";
    p.time = "14:30";
    p.attendeeName = "Dana Reyes";
    p.attendeeEmail = "dana@example.com";
    p.location = "teams";  // unknown: Google Meet
    p.inferredFields = {"time"};
    return p;
}

class AppointmentSlotTest : public ::testing::Test {
protected:
    // Without arguments the slot has to poll for its proposal. With a proposal and true it holds a
    // prefilled card from the start, and the booking tests need no polling.
    std::unique_ptr<AppointmentSlot> makeSlot(std::optional<ProposedAppointmentDTO> initial = std::nullopt,
                                              std::optional<bool> resolved = std::nullopt) {
        // Copied into the generator, so each slot counts from 1 and its first id ends in
        // 000000000001.
        int uuid = 0;
        AppointmentSlotSeams seams{clock.sleepFunction(), clock.wallClock(), kBerlin, [uuid]() mutable {
                                       return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(++uuid, 12, 10, QChar('0')));
                                   }};
        return std::make_unique<AppointmentSlot>(&booking, std::move(initial), resolved, nullptr, seams);
    }
    // The first round of events lets the slot reach its sleep, the advance ends it, and the second
    // round lets the next fetch run.
    void pollOnce() {
        QCoreApplication::processEvents();
        clock.advance(2s);
        QCoreApplication::processEvents();
    }

    test::ManualClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC)};
    ScriptedBooking booking;
};

TEST_F(AppointmentSlotTest, PendingFiveTimesGivesFiveFetchesFourWaitsAndAManualCard) {
    // Six answers are queued so that a sixth fetch would find one; stopping at five is the slot's
    // own limit.
    for (int i = 0; i < 6; ++i) booking.proposals.push_back(pending());
    auto slot = makeSlot();
    AppointmentConfirmCard* card = slot->card();
    EXPECT_TRUE(card->isDetecting());
    EXPECT_FALSE(card->isExpanded());
    // The manual card suggests the same time a day later: 86,400 seconds after 1 March 10:00 UTC
    // is 2 March 10:00 UTC.
    EXPECT_EQ(card->when(), clock.now().addSecs(86'400));
    slot->start();
    for (int i = 0; i < 6; ++i) pollOnce();
    EXPECT_EQ(booking.proposalFetches, 5);
    // Sleeps lie only between fetches: five fetches have four gaps of 2 s, and none follows the
    // last.
    EXPECT_EQ(clock.requestedSleeps(), std::vector<std::chrono::nanoseconds>(4, 2s));
    EXPECT_TRUE(slot->resolved());
    EXPECT_EQ(slot->card(), card);  // still the manual card, no longer detecting
    EXPECT_FALSE(card->isDetecting());
}

TEST_F(AppointmentSlotTest, AReadyProposalReplacesTheManualCardOncePrefilled) {
    booking.proposals = {pending(), ProposedAppointmentResponseDTO{"ready", proposal()}};
    auto slot = makeSlot();
    int cards = 0;
    QObject::connect(slot.get(), &AppointmentSlot::cardChanged, [&] { ++cards; });
    slot->start();
    pollOnce();
    ASSERT_TRUE(slot->resolved());
    // The pending answer does not touch the card; only the ready one swaps it.
    EXPECT_EQ(cards, 1);
    // The identity joins the proposal's raw values, so it says "teams" although the card falls
    // back to Google Meet.
    EXPECT_EQ(slot->cardIdentity(), "follow_up_call|2026-03-05|14:30|Dana Reyes|dana@example.com|teams");
    const AppointmentConfirmCard* card = slot->card();
    EXPECT_TRUE(card->isExpanded() && card->initiallyDetected() && !card->isDetecting());
    EXPECT_EQ(card->kind(), AppointmentKind::FollowUp);
    EXPECT_EQ(card->location(), AppointmentLocation::GoogleMeet);
    // The proposal's 14:30 is Berlin time, one hour ahead of UTC in early March, hence 13:30 UTC.
    EXPECT_EQ(card->when(), QDateTime(QDate(2026, 3, 5), QTime(13, 30), Qt::UTC));
    EXPECT_EQ(card->withName(), "Dana Reyes");
    EXPECT_EQ(card->inferredFields(), QStringList{"time"});
}

TEST_F(AppointmentSlotTest, AnOpenedCardIsNeverReplacedAndNoProposalMeansManual) {
    booking.proposals = {pending(), ProposedAppointmentResponseDTO{"ready", proposal()}};
    auto slot = makeSlot();
    slot->start();
    // Engaging the card marks it as in use, and from then on a ready proposal must not overwrite
    // what was typed.
    slot->card()->engage();
    slot->card()->setWithName("Typed by the rep");
    pollOnce();
    EXPECT_TRUE(slot->resolved());
    EXPECT_EQ(slot->cardIdentity(), "manual");
    EXPECT_EQ(slot->card()->withName(), "Typed by the rep");
    // Polling still runs to its end; the proposal is fetched but not applied.
    EXPECT_EQ(booking.proposalFetches, 2);

    booking.proposals = {ProposedAppointmentResponseDTO{"ready", std::nullopt}};
    auto empty = makeSlot();
    empty->start();
    QCoreApplication::processEvents();
    EXPECT_TRUE(empty->resolved());
    EXPECT_EQ(empty->cardIdentity(), "manual");

    booking.proposals = {std::nullopt};  // the fetch failed
    auto failed = makeSlot();
    failed->start();
    EXPECT_TRUE(failed->resolved());
}

TEST_F(AppointmentSlotTest, ADismissedSlotStopsPollingAndWritesNothing) {
    booking.proposals = {pending(), pending()};
    auto slot = makeSlot();
    slot->start();
    EXPECT_EQ(clock.pendingSleepers(), 1u);
    // Destroys the slot in the middle of its sleep. The next advance wakes that sleep, and the
    // count must stay at one although another answer is queued.
    slot.reset();
    pollOnce();
    EXPECT_EQ(booking.proposalFetches, 1);
}

TEST_F(AppointmentSlotTest, CalendarConnectionGatesConfirmOnlyWhenKnownDisconnected) {
    booking.proposals = {ProposedAppointmentResponseDTO{"ready", proposal()}};
    auto unknown = makeSlot();
    unknown->start();
    // The result is an optional, and here it is empty: an unknown state does not block confirming.
    EXPECT_FALSE(unknown->calcomConnected());
    EXPECT_TRUE(unknown->card()->canConfirm());

    booking.connection = CalcomConnectionStatus{false, {}, {}};
    booking.proposals = {ProposedAppointmentResponseDTO{"ready", proposal()}};
    auto disconnected = makeSlot();
    disconnected->start();
    // Here the optional holds false, a known disconnection, and that is what blocks the card.
    EXPECT_EQ(disconnected->calcomConnected(), false);
    EXPECT_FALSE(disconnected->card()->canConfirm());
    int prompts = 0;
    QObject::connect(disconnected.get(), &AppointmentSlot::connectCalcomRequested, [&] { ++prompts; });
    // The card's request is passed on by the slot as a signal, which leaves opening the connection
    // to the listener.
    disconnected->card()->connectCalcom();
    EXPECT_EQ(prompts, 1);
}

TEST_F(AppointmentSlotTest, RetriesRepeatTheOperationAndChangedDetailsAreRefusedUntilA422) {
    using E = CallSessionServiceError;
    auto slot = makeSlot(proposal(), true);
    AppointmentConfirmCard* card = slot->card();
    // Used in order by the submissions that get through: a time-out, a refusal with 422 and a
    // success. The submission refused on the card itself takes none.
    booking.bookings = {AppointmentBookingResult(tl::unexpect, TransportError{TransportError::Kind::TimedOut}),
                        AppointmentBookingResult(tl::unexpect, E::http(422, "bad email")),
                        AppointmentBookingResult(BookedAppointmentDTO{.kind = "follow_up_call", .deliveryState = "succeeded"})};

    // After a time-out the booking may or may not exist, so the operation id is kept for a retry
    // with the same details.
    card->submit();
    EXPECT_EQ(card->errorText(), "Couldn't book the appointment. Please try again.");
    card->setEmail("other@example.com");
    card->submit();  // uncertain outcome: a different booking is refused here
    EXPECT_TRUE(card->errorText().startsWith("The last booking's calendar status is uncertain."));
    EXPECT_EQ(booking.requests.size(), 1u);
    card->setEmail("dana@example.com");
    card->submit();  // the same details again: same operation
    ASSERT_EQ(booking.requests.size(), 2u);
    // The whole request is equal, operation id included, so the retry is recognisable as the same
    // booking.
    EXPECT_EQ(booking.requests[0], booking.requests[1]);
    EXPECT_EQ(booking.requests[0].operationID, "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(card->errorText(), "Check the prospect's email and try again.");

    card->setEmail("dana@example.org");  // after a 422 new details go out as a new operation
    card->submit();
    ASSERT_EQ(booking.requests.size(), 3u);
    // The second id shows that only two were drawn: one shared by both equal requests and one for
    // the new details.
    EXPECT_EQ(booking.requests[2].operationID, "00000000-0000-4000-8000-000000000002");
    EXPECT_EQ(booking.requests[2].attendeeEmail, "dana@example.org");
    EXPECT_TRUE(card->isBooked());
    EXPECT_EQ(card->bookedHeadline(), "Calendar booked");
    EXPECT_EQ(card->errorText(), "");
}

TEST_F(AppointmentSlotTest, ANotConnectedAnswerBlocksForGoodWithoutASentence) {
    auto slot = makeSlot(proposal(), true);
    AppointmentConfirmCard* card = slot->card();
    booking.bookings = {
        AppointmentBookingResult(tl::unexpect, CallSessionServiceError::http(409, R"({"code":"calcom_not_connected"})"))};
    card->submit();
    // The connection was not known to be missing beforehand; this answer reveals it, and the card
    // shows a blocked state instead of an error text.
    EXPECT_TRUE(card->lateBlocked());
    EXPECT_EQ(card->errorText(), "");
    EXPECT_FALSE(card->canConfirm());
    // Editing reopens a booking after a 422, but it does not lift this block.
    card->setWithName("Someone else");
    EXPECT_FALSE(card->canConfirm());
}

}  // namespace
