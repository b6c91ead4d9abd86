/*
 * Drives the calendar settings model through checking a key, choosing an event type, saving,
 * loading and disconnecting, and compares the resulting state as a whole. Most tests use a
 * scripted service: answers are queued before the operation that takes them, and with holdAnswers
 * set each one waits for release(), so a test decides which operation finishes first. Awaited
 * operations run to their end inside QCoro::waitFor, while the start methods return at once and
 * need waitUntil. The fixture at the end repeats the main path with the real service against the
 * development backend.
 */
#include "Settings/CalendarSettingsViewModel.h"

#include "Backend/CallSessionService.h"
#include "Core/Logging.h"
#include "Core/SerialExecutor.h"
#include "DevBackend.h"
#include "ScriptedCalcomService.h"
#include "WaitUntil.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace tx;
using tx::test::ScriptedCalcomService;
using Model = CalendarSettingsViewModel;
using State = Model::State;
using Kind = Model::StateKind;
using EK = Model::ErrorKind;
using CK = CalcomConnectionError::Kind;

namespace tx {
// GoogleTest finds this by argument-dependent lookup, so it has to live in the namespace of the
// model. Without it a failed comparison would print the state as raw bytes. An error of -1 means
// that none is set.
inline void PrintTo(const State& s, std::ostream* os) {
    *os << "state(" << int(s.kind) << ", options " << s.options.size() << ", error " << (s.error ? int(*s.error) : -1)
        << ", connected " << s.status.connected << ")";
}
}  // namespace tx

namespace {

// The order matters: a successful check preselects the first entry, so tests expect 101 until they
// choose otherwise.
const QList<CalcomEventTypeOption> kTwo{{101, "30 min demo", "demo-30"}, {102, "15 min follow-up", "follow-up-15"}};

CalcomFailure refusal(CK kind) { return CalcomConnectionError::of(kind); }

}  // namespace

TEST(CalendarModel, AKeyOfBlanksChecksNothingAndATrimmedKeyIsSent) {
    ScriptedCalcomService service;
    Model model(service);
    EXPECT_EQ(model.state(), State::of(Kind::Loading));

    // Line breaks and tabs count as blanks too. The check then returns before it reaches the
    // service or changes the state.
    model.setApiKey(" \n\t ");
    EXPECT_FALSE(model.canValidate());
    QCoro::waitFor(model.validate());
    EXPECT_TRUE(service.calls.isEmpty());
    EXPECT_EQ(model.state(), State::of(Kind::Loading));

    model.setApiKey("  cal_live_x \n");
    EXPECT_TRUE(model.canValidate());
    // The answer must be queued before the check runs, because the service takes it at the moment
    // of the call and answers an empty queue with a 500 failure.
    service.validateAnswers.push_back(kTwo);
    QCoro::waitFor(model.validate());
    EXPECT_EQ(service.calls, QStringList{"validate:cal_live_x"});
    // Only the copy that is sent gets trimmed; the field keeps what was typed.
    EXPECT_EQ(model.apiKey(), "  cal_live_x \n");
    EXPECT_EQ(model.state(), State::picking(kTwo, std::nullopt));
    EXPECT_EQ(model.selectedEventTypeID(), 101);
    EXPECT_EQ(model.eventTypeTitle(), "30 min demo");
    model.selectEventType(102);
    EXPECT_EQ(model.eventTypeTitle(), "15 min follow-up");
    // An id that is not among the options has no title, so the prompt is shown and not the title
    // of the previous choice.
    model.selectEventType(7);
    EXPECT_EQ(model.eventTypeTitle(), "Choose an event type");
}

TEST(CalendarModel, EveryOperationEndsInAStateByItsOutcome) {
    // One operation on a fresh service and model, with the complete state it must end in.
    struct Case {
        const char* name;
        std::function<void(ScriptedCalcomService&, Model&)> run;
        State expected;
    };
    // The returned function captures the answer by value, since it runs in the loop below, long
    // after this call's parameter is gone. It also sets a key, because without one the check would
    // not start.
    const auto validateWith = [](CalcomResult<QList<CalcomEventTypeOption>> answer) {
        return [answer](ScriptedCalcomService& s, Model& m) {
            s.validateAnswers.push_back(answer);
            m.setApiKey("k");
            QCoro::waitFor(m.validate());
        };
    };
    const auto fetchWith = [](CalcomResult<CalcomConnectionStatus> answer) {
        return [answer](ScriptedCalcomService& s, Model& m) {
            s.fetchAnswers.push_back(answer);
            QCoro::waitFor(m.load());
        };
    };
    const CalcomConnectionStatus connected{true, QString("rep1"), QString("Intro call")};
    // A failed load reads as not connected whatever the cause, with no error shown. A failed check
    // keeps InvalidKey and Unavailable apart and turns the other failures listed here into
    // Generic. Disconnect reports even Unavailable as Generic.
    const Case cases[] = {
        {"load connected", fetchWith(connected), State::connected(connected)},
        {"load not connected drops the texts", fetchWith(CalcomConnectionStatus{false, QString("x"), {}}),
         State::of(Kind::NotConnected)},
        {"load 503", fetchWith(tl::unexpected(refusal(CK::Unavailable))), State::of(Kind::NotConnected)},
        {"load without token", fetchWith(tl::unexpected(refusal(CK::MissingClerkJWT))), State::of(Kind::NotConnected)},
        {"load network failure", fetchWith(tl::unexpected(CalcomFailure(TransportError{}))), State::of(Kind::NotConnected)},
        {"validate no options", validateWith(QList<CalcomEventTypeOption>{}), State::of(Kind::NoEventTypes)},
        {"validate invalid key", validateWith(tl::unexpected(refusal(CK::InvalidKey))), State::failed(EK::InvalidKey)},
        {"validate 503", validateWith(tl::unexpected(refusal(CK::Unavailable))), State::failed(EK::Unavailable)},
        {"validate no token", validateWith(tl::unexpected(refusal(CK::MissingClerkJWT))), State::failed(EK::Generic)},
        {"validate transport", validateWith(tl::unexpected(CalcomFailure(TransportError{}))), State::failed(EK::Generic)},
        {"disconnect 503 reads generic",
         [](ScriptedCalcomService& s, Model& m) {
             s.disconnectAnswers.push_back(tl::unexpected(refusal(CK::Unavailable)));
             QCoro::waitFor(m.disconnect());
         },
         State::failed(EK::Generic)},
    };
    for (const Case& c : cases) {
        // A new pair for each row keeps queued answers, keys and selections from leaking into the
        // next one.
        ScriptedCalcomService service;
        Model model(service);
        c.run(service, model);
        EXPECT_EQ(model.state(), c.expected) << c.name;
    }
}

TEST(CalendarModel, SaveKeepsTheChoiceOnScreenUnlessTheKeyWasRejected) {
    ScriptedCalcomService service;
    Model model(service);
    QCoro::waitFor(model.save());  // no selection: nothing at all
    EXPECT_TRUE(service.calls.isEmpty());
    EXPECT_EQ(model.state(), State::of(Kind::Loading));

    model.setApiKey(" key ");
    service.validateAnswers.push_back(kTwo);
    QCoro::waitFor(model.validate());
    model.selectEventType(102);

    // A refused event type returns to the picker with the same options and a banner, so another
    // choice can be made without checking the key again.
    service.saveAnswers.push_back(tl::unexpected(refusal(CK::InvalidEventType)));
    QCoro::waitFor(model.save());
    // Saving trims the key just as checking does: " key " is sent as "key".
    EXPECT_EQ(service.calls.last(), "save:key:102");
    EXPECT_EQ(model.state(), State::picking(kTwo, EK::InvalidEventType));
    EXPECT_EQ(model.selectedEventTypeID(), 102);

    // A refused key makes the options worthless, so the picker is left for an error state, but the
    // typed key stays in the field to be corrected.
    service.saveAnswers.push_back(tl::unexpected(refusal(CK::InvalidKey)));
    QCoro::waitFor(model.save());
    EXPECT_EQ(model.state(), State::failed(EK::InvalidKey));
    EXPECT_EQ(model.apiKey(), " key ");

    const CalcomConnectionStatus saved{true, QString("rep1"), QString("15 min follow-up")};
    // No new check is needed before this save: both the key and the selection outlived the error
    // state.
    service.saveAnswers.push_back(saved);
    QCoro::waitFor(model.save());
    EXPECT_EQ(model.state(), State::connected(saved));
    // Success clears the key from the form but leaves the selection in place.
    EXPECT_EQ(model.apiKey(), "");
    EXPECT_EQ(model.selectedEventTypeID(), 102);

    // No options pending after a save: a later failure stands alone.
    service.saveAnswers.push_back(tl::unexpected(refusal(CK::InvalidEventType)));
    // The key is empty by now, yet the remaining selection is enough for the save to reach the
    // service and receive the scripted refusal.
    QCoro::waitFor(model.save());
    EXPECT_EQ(model.state(), State::failed(EK::InvalidEventType));

    // An empty CalcomResult<void> holds success, not an error.
    service.disconnectAnswers.push_back({});
    QCoro::waitFor(model.disconnect());
    EXPECT_EQ(model.state(), State::of(Kind::NotConnected));
    EXPECT_EQ(model.selectedEventTypeID(), std::nullopt);
}

TEST(CalendarModel, OverlappingOperationsLetTheLastToFinishDecide) {
    ScriptedCalcomService service;
    // From here each call adds a gate to held, and the index counts calls of every kind together:
    // 0 is the check, 1 the save, 2 the load and 3 the disconnect.
    service.holdAnswers = true;
    Model model(service);
    model.setApiKey("key");
    service.validateAnswers.push_back(kTwo);
    model.startValidate();
    // The state changes before the start method returns, so the view can show progress at once.
    EXPECT_EQ(model.state(), State::of(Kind::Validating));
    service.release(0);
    // The held coroutine may resume through the event loop, so the state is awaited and not read
    // directly. The save below depends on the selection made here, hence ASSERT.
    ASSERT_TRUE(tx::test::waitUntil([&] { return model.stateKind() == Kind::PickingEventType; }));

    // A save is under way; start over resets the fields at once, and the
    // save's answer still replaces the state when it comes.
    service.saveAnswers.push_back(tl::unexpected(refusal(CK::InvalidEventType)));
    model.startSave();
    EXPECT_EQ(model.state(), State::of(Kind::Saving));
    model.startOver();
    EXPECT_EQ(model.state(), State::of(Kind::NotConnected));
    EXPECT_EQ(model.apiKey(), "");
    EXPECT_EQ(model.selectedEventTypeID(), std::nullopt);
    // Starting over also dropped the options, so this refusal becomes a plain error and not a
    // return to the picker as in the previous test.
    service.release(1);
    ASSERT_TRUE(tx::test::waitUntil([&] { return model.stateKind() == Kind::Error; }));
    EXPECT_EQ(model.state(), State::failed(EK::InvalidEventType));

    // A load and a disconnect overlap; the load finishes last and wins.
    const CalcomConnectionStatus connected{true, QString("rep1"), {}};
    service.fetchAnswers.push_back(connected);
    service.disconnectAnswers.push_back({});
    // Started without waiting, since the answer is held. It has to come before the disconnect for
    // the indexes 2 and 3 to fit.
    startDetached(model.load());
    model.startDisconnect();
    service.release(3);
    ASSERT_TRUE(tx::test::waitUntil([&] { return model.stateKind() == Kind::NotConnected; }));
    service.release(2);
    ASSERT_TRUE(tx::test::waitUntil([&] { return model.stateKind() == Kind::Connected; }));
}

TEST(CalendarModel, AHiddenPanesCheckAndAnEarlierUsersOperationsApplyNothing) {
    ScriptedCalcomService service;
    service.holdAnswers = true;
    Model model(service);
    // This answer would turn the state to Connected if it were applied, which makes the unchanged
    // Loading below meaningful.
    service.fetchAnswers.push_back(CalcomConnectionStatus{true, {}, {}});
    model.paneShown();
    model.paneHidden();
    service.release(0);
    // There is no state change to wait for. Processing events gives the dropped answer its chance
    // to arrive; without it the check could pass too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.state(), State::of(Kind::Loading));

    // A key pasted and a check under way when the user changes: the next
    // user starts from an empty form and the old answer is dropped.
    model.setApiKey("first user's key");
    service.validateAnswers.push_back(kTwo);
    model.startValidate();
    // Answers are taken in call order: the connected one goes to the first user's load, the other
    // to the reload after the reset. If the old load were applied, the state would read Connected.
    service.fetchAnswers.push_back(CalcomConnectionStatus{true, {}, {}});
    service.fetchAnswers.push_back(CalcomConnectionStatus{false, {}, {}});
    model.paneShown();
    model.resetForUserChange();  // reloads for the pane that is shown
    EXPECT_EQ(model.apiKey(), "");
    EXPECT_EQ(model.state(), State::of(Kind::Loading));
    // Gate 0 was opened above. The rest are the old check, the old load and the reload, in that
    // order.
    for (std::size_t i = 1; i < service.held.size(); ++i) service.release(i);
    ASSERT_TRUE(tx::test::waitUntil([&] { return model.stateKind() == Kind::NotConnected; }));
    // A further round of events, so that a late answer for the earlier user would still show up in
    // the checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.state(), State::of(Kind::NotConnected));
    EXPECT_EQ(model.selectedEventTypeID(), std::nullopt);
    // The last fetch is the reload made by the reset; the one before it belongs to the earlier
    // user's pane.
    EXPECT_EQ(service.calls, (QStringList{"fetch", "validate:first user's key", "fetch", "fetch"}));
}

TEST(CalendarModel, SublabelAndBannerTexts) {
    using S = CalcomConnectionStatus;
    // The separator appears only between two parts that are both present. A missing or empty part
    // is left out, and with neither part the line falls back to "Your account".
    EXPECT_EQ(Model::connectedSublabel(S{true, QString("rep1"), QString("Intro call")}), "@rep1 \u00B7 Intro call");
    EXPECT_EQ(Model::connectedSublabel(S{true, {}, QString("Intro call")}), "Intro call");
    EXPECT_EQ(Model::connectedSublabel(S{true, QString("rep1"), QString("")}), "@rep1");
    EXPECT_EQ(Model::connectedSublabel(S{true, QString(""), {}}), "Your account");
    // The name is tested for being empty, not for being blank, so a single space still counts as a
    // name.
    EXPECT_EQ(Model::connectedSublabel(S{true, QString(" "), {}}), "@ ");
    EXPECT_EQ(Model::bannerText(EK::InvalidKey), "That key was rejected. Check you pasted the full cal_live_ key.");
    EXPECT_EQ(Model::bannerText(EK::Generic), "Something went wrong. Please try again.");
}

// Against the development backend over real sockets.
class CalendarModelOnDevBackend : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so tests can use service and
    // model without null checks. The backend is started before its base URL is handed to the
    // service.
    void SetUp() override {
        ASSERT_TRUE(backend.loadError().isEmpty()) << backend.loadError().toStdString();
        ASSERT_NE(backend.start(0), 0);
        service = std::make_unique<CallSessionService>(
            backend.baseUrl(), [] { return token(); }, &nam);
        model = std::make_unique<Model>(*service);
    }
    static QCoro::Task<std::optional<QString>> token() { co_return QStringLiteral("dev-session-token"); }

    // Members are destroyed in reverse order: the model goes before the service it uses, and the
    // service before the network manager and the backend.
    dev::DevBackend backend;
    QNetworkAccessManager nam;
    std::unique_ptr<CallSessionService> service;
    std::unique_ptr<Model> model;
};

TEST_F(CalendarModelOnDevBackend, ConnectChooseSaveReloadAndDisconnect) {
    // Created before the first operation so that the search at the end covers the log records of
    // the whole run.
    LogCapture logs;
    Log::setPrivateLoggingEnabled(true);  // even private values must not hold the key
    QCoro::waitFor(model->load());
    EXPECT_EQ(model->state(), State::of(Kind::NotConnected));

    // The backend chooses its answer by the text of the key, so one model passes through each
    // outcome in turn. A failed check leaves nothing behind that blocks the next.
    model->setApiKey("wrong");
    QCoro::waitFor(model->validate());
    EXPECT_EQ(model->state(), State::failed(EK::InvalidKey));
    model->setApiKey("cal_live_unavailable");
    QCoro::waitFor(model->validate());
    EXPECT_EQ(model->state(), State::failed(EK::Unavailable));
    model->setApiKey("cal_live_empty");
    QCoro::waitFor(model->validate());
    EXPECT_EQ(model->state(), State::of(Kind::NoEventTypes));
    model->setApiKey("cal_live_single");
    QCoro::waitFor(model->validate());
    EXPECT_EQ(model->state(), State::picking({{101, "30 min demo", "demo-30"}}, std::nullopt));

    model->setApiKey(" cal_live_dev_key\n");
    QCoro::waitFor(model->validate());
    ASSERT_EQ(model->stateKind(), Kind::PickingEventType);
    EXPECT_EQ(model->state().options.size(), 2);
    model->selectEventType(999);
    QCoro::waitFor(model->save());
    // The expected options are read from the model itself, so this line proves only the kind and
    // the error; their number was checked above.
    EXPECT_EQ(model->state(), State::picking(model->state().options, EK::InvalidEventType));

    // The key is still in the form after the refusal, so a new choice can be saved directly.
    model->selectEventType(102);
    QCoro::waitFor(model->save());
    const State connected = State::connected({true, QString("alex-dev"), QString("15 min follow-up")});
    EXPECT_EQ(model->state(), connected);
    EXPECT_EQ(model->apiKey(), "");

    // A later check agrees with the save.
    Model reopened(*service);
    // The two models share only the service, so the connection shown here comes from the backend
    // and not from the first model's state.
    QCoro::waitFor(reopened.load());
    EXPECT_EQ(reopened.state(), connected);

    QCoro::waitFor(model->disconnect());
    EXPECT_EQ(model->state(), State::of(Kind::NotConnected));
    // Disconnecting what is no longer connected (409) reads as a plain failure.
    QCoro::waitFor(reopened.disconnect());
    EXPECT_EQ(reopened.state(), State::failed(EK::Generic));

    // The key is searched without its surrounding blanks, so a record with either the typed or the
    // trimmed form would be found.
    for (const LogRecord& record : logs.records())
        EXPECT_FALSE(record.message.contains("cal_live_dev_key")) << record.message.toStdString();
    // The switch is global, so it is turned off again for the tests that follow in the same
    // process.
    Log::setPrivateLoggingEnabled(false);
}
