/*
 * Checks how the analysis request model moves between its states when its backend answers late,
 * fails or is no longer wanted. ScriptedAnalysis stands in for the backend: it records the
 * arguments of a request and holds it open until the test pushes an answer. A test prepares a call
 * ID, sends, looks at the recorded request, then answers and waits for the resulting state.
 */
#include "SessionTestSupport.h"

using namespace tx;
using namespace tx::test;

namespace {

using Kind = AnalysisRequestViewModel::Kind;
using State = AnalysisRequestViewModel::State;
using Answer = tl::expected<AnalysisRequestResult, CallSessionFailure>;

// A backend that answers each request when the test says so.
struct ScriptedAnalysis {
    struct Call {
        QUuid callID;
        QUuid requestID;
        CancelToken cancel;
    };
    // The coroutine uses this object through its captured pointer, so the backend must outlive the
    // model; the tests declare it first for that reason. The call is recorded before the first
    // wait, so it can be read right after send(). If the queue ends without an answer, the request
    // finishes as a cancelled transport error.
    AnalysisRequestViewModel::Request operation() {
        return [this](QUuid callID, QUuid requestID, CancelToken cancel) -> QCoro::Task<Answer> {
            calls.append({callID, requestID, cancel});
            const std::optional<Answer> answer = co_await answers.next();
            co_return answer.value_or(tl::unexpected(CallSessionFailure(TransportError{TransportError::Kind::Cancelled})));
        };
    }
    // Answers are queued and carry no request ID: they go to waiting requests in the order pushed.
    void answer(Answer answer) { answers.push(std::move(answer)); }

    QList<Call> calls;
    AsyncQueue<Answer> answers;
};

// Gives the event loop 20 ms to deliver a pushed answer. It is for checks that nothing changed,
// where there is no condition to wait for.
void settleModel() {
    waitUntil([] { return false; }, 20);
}

}  // namespace

TEST(AnalysisRequestViewModel, ResultsMapToStatesAndOnlySomeStatesMaySend) {
    const QDateTime reset(QDate(2026, 12, 17), QTime(0, 0), Qt::UTC);
    // Of these answers only "in_progress" leaves sending possible, since that reason can pass. The
    // other reason for not being eligible, "no_customer_speech", blocks it, so canSend() depends
    // on the reason and not just on the kind.
    const QList<std::tuple<AnalysisRequestResult, State, bool>> cases{
        {AnalysisRequestResult::notEligible(QStringLiteral("in_progress")), State::notEligible(QStringLiteral("in_progress")),
         true},
        {AnalysisRequestResult::notEligible(QStringLiteral("no_customer_speech")),
         State::notEligible(QStringLiteral("no_customer_speech")), false},
        {AnalysisRequestResult::dailyLimit(reset), State::dailyLimit(reset), false},
        {AnalysisRequestResult::requested(), State::of(Kind::Sent), false},
        {AnalysisRequestResult::alreadyRequested(), State::of(Kind::AlreadySent), false},
        {AnalysisRequestResult::unavailable(), State::of(Kind::Unavailable), false},
    };
    for (const auto& [result, state, canSend] : cases) {
        // The mapping is checked alone first, then through a full prepare, send and answer.
        EXPECT_EQ(AnalysisRequestViewModel::state(result), state);
        ScriptedAnalysis backend;
        AnalysisRequestViewModel model(backend.operation());
        model.prepare(QUuid::createUuid());
        model.send();
        backend.answer(result);
        ASSERT_TRUE(waitUntil([&] { return model.state() == state; }));
        EXPECT_EQ(model.canSend(), canSend);
    }
}

TEST(AnalysisRequestViewModel, ARetrySendsTheSameRequestIDAndTheNextCallANewOne) {
    ScriptedAnalysis backend;
    AnalysisRequestViewModel model(backend.operation());
    const QUuid call = QUuid::createUuid();
    model.send();  // nothing prepared: nothing sent
    EXPECT_EQ(model.state(), State::of(Kind::Ready));
    model.prepare(call);
    model.send();
    model.send();  // sending: the second press does nothing
    EXPECT_EQ(model.state(), State::of(Kind::Sending));
    EXPECT_FALSE(model.canSend());
    backend.answer(tl::unexpected(CallSessionFailure(CallSessionServiceError::http(500, QStringLiteral("boom")))));
    ASSERT_TRUE(waitUntil([&] { return model.state() == State::of(Kind::Failed); }));
    model.send();
    backend.answer(AnalysisRequestResult::requested());
    ASSERT_TRUE(waitUntil([&] { return model.state() == State::of(Kind::Sent); }));
    // Three presses came after prepare(), but the one made while sending added no request: two
    // calls, the failed one and its retry.
    ASSERT_EQ(backend.calls.size(), 2);
    EXPECT_EQ(backend.calls[0].callID, call);
    // Reusing the ID lets a backend recognise the retry as the same request.
    EXPECT_EQ(backend.calls[0].requestID, backend.calls[1].requestID);

    // Preparing another call replaces the request ID and takes the model from Sent back to Ready.
    model.prepare(QUuid::createUuid());
    EXPECT_NE(model.requestID(), backend.calls[0].requestID);
    EXPECT_EQ(model.state(), State::of(Kind::Ready));
}

TEST(AnalysisRequestViewModel, AnAnswerAfterCancelOrPrepareIsDropped) {
    for (const bool prepareAgain : {false, true}) {
        ScriptedAnalysis backend;
        AnalysisRequestViewModel model(backend.operation());
        model.prepare(QUuid::createUuid());
        model.send();
        ASSERT_EQ(backend.calls.size(), 1);
        const QUuid next = QUuid::createUuid();
        if (prepareAgain)
            model.prepare(next);
        else
            model.cancel();
        // Both ways of leaving a request cancel its token, but the scripted backend ignores the
        // token and still answers. The model itself must therefore drop the late result.
        EXPECT_TRUE(backend.calls[0].cancel.isCancelled());
        backend.answer(AnalysisRequestResult::requested());
        settleModel();
        EXPECT_EQ(model.state(), State::of(Kind::Ready));
        // cancel() forgets the call, while prepare() leaves the new one in place.
        EXPECT_EQ(model.callID(), prepareAgain ? std::optional(next) : std::nullopt);
    }
}
