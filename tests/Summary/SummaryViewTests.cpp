/*
 * Loads the summary's QML views in real windows and checks what they show, say and do when
 * clicked. The fixture first runs and ends a call against the development backend and fills a
 * guidance hub; each test then sets the backend's answers, opens a window on the shared session
 * and hub, and waits for the appointment slot's loads where they matter. Clicks go through the
 * view to the session's models, and the tests compare the view, the models and the backend's
 * record. The session adapter is tested without a window, and the month calendar without a call.
 */
#include "SessionTestSupport.h"
#include "SummaryViewTestSupport.h"

#include "Guidance/CoachingViewModels.h"
#include "Guidance/DiscoveryViewModel.h"
#include "Guidance/EndOfCallSummaryViewModel.h"
#include "Guidance/PhaseBreadcrumbViewModel.h"
#include "Summary/AppointmentSlot.h"
#include "Summary/BookingRules.h"
#include "Summary/SessionAppointmentBooking.h"
#include "Summary/SummaryAnnouncer.h"
#include "Summary/SummaryText.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QTest>

#include <functional>

// The views import these modules by name. Naming the plugins here makes the linker keep them when
// they are linked statically; otherwise the imports would fail at run time.
Q_IMPORT_QML_PLUGIN(Talvoranex_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_SignInPlugin)
Q_IMPORT_QML_PLUGIN(Talvoranex_SummaryPlugin)

using namespace tx;
using namespace tx::test;
using Kind = AnalysisRequestViewModel::Kind;
using Phase = PhaseBreadcrumbViewModel::PhaseItem;

namespace {

// A call that really ran against the development backend, ended with the
// summary up, and a guidance hub holding what the call produced.
class SummaryViewTest : public LiveCallTest {
protected:
    // Order matters: the call ID is read while the call is running and kept, so that tests can
    // find the backend's record of the call after it has ended. If the summary does not come up,
    // the fatal assertion stops the test body from running.
    void SetUp() override {
        LiveCallTest::SetUp();
        readyToStart();
        start();
        callID = currentCall();
        session->setActiveScriptName(QStringLiteral("Discovery call"));
        endCall();
        ASSERT_TRUE(session->showEndOfCallSummary());

        using S = Coaching::PhaseState;
        // Two phases done and one active out of five give (2 + 0.5) / 5 = 0.5, the phase ratio the
        // score check below relies on.
        hub.breadcrumb()->setPhases({Phase{"p1", "Opening", S::Done}, Phase{"p2", "Discovery", S::Done},
                                     Phase{"p3", "Demo", S::Active}, Phase{"p4", "Pricing", S::Muted},
                                     Phase{"p5", "Close", S::Muted}});
        // Two rubric items without an answer keep the discovery ratio at 0 until a test sends
        // goals.
        hub.discovery()->loadRubric({{"budget", "Budget"}, {"timeline", "Timeline"}});
        ObjectionFire objection;
        objection.objectionId = "o1";
        objection.tag = "price";
        objection.category = "budget";
        hub.summary()->applyObjectionFire(objection);
    }
    // Returns a reference into the backend's state, so changing followUp through it changes what
    // the backend answers next.
    dev::DevCall& call() { return backend.state().calls[callID]; }
    // Builds the view's initial properties. The objects are passed as plain pointers that stay
    // owned by the fixture, so a window must not outlive the test. The two times are added when
    // given; otherwise the view keeps its own defaults for them.
    QVariantMap properties(std::optional<QDateTime> frozenNow = std::nullopt, std::optional<QDateTime> pinned = std::nullopt) {
        QVariantMap map{{"session", QVariant::fromValue<QObject*>(session.get())},
                        {"viewModels", QVariant::fromValue<QObject*>(&hub)},
                        {"analysisRequest", QVariant::fromValue<QObject*>(session->analysisRequest())}};
        if (frozenNow) map.insert("frozenNow", *frozenNow);
        if (pinned) map.insert("pinnedAppearedAt", *pinned);
        return map;
    }
    // Looks the announcer up through the window's own engine, because that is the instance the
    // view speaks through.
    static QStringList spoken(SummaryWindow& view) {
        const int id = qmlTypeId("Talvoranex.Summary", 1, 0, "SummaryAnnouncer");
        return view.engine.singletonInstance<SummaryAnnouncer*>(id)->spoken();
    }
    // The slot's loads are done, so the card and the layout stay as they are for a screenshot.
    bool slotSettled(SummaryWindow& view) {
        // Either connection answer will do, true or false; what counts is that one has arrived.
        auto* slot = view.find<QQuickItem>("appointmentSlot")->property("slot").value<AppointmentSlot*>();
        return slot && waitFor([&] { return slot->resolved() && slot->calcomConnected().has_value(); });
    }
    // A QML action that names `recorder` after `name` when run.
    static QJSValue recordingAction(SummaryWindow& view, QObject* recorder, const QString& name) {
        // The recorder lives on the caller's stack. Without explicit C++ ownership the script
        // engine could take over an object that has no parent and delete it during garbage
        // collection.
        QQmlEngine::setObjectOwnership(recorder, QQmlEngine::CppOwnership);
        // The outer function takes the object as an argument and returns the action that closes
        // over it. The name is pasted into the script between single quotes, so it must not
        // contain one.
        return view.engine.evaluate(QStringLiteral("(function(o) { return function() { o.objectName = '%1' } })").arg(name))
            .call({view.engine.newQObject(recorder)});
    }

    CoachingViewModels hub;
    QString callID;
};

TEST_F(SummaryViewTest, TheBarFillsOverTheFirstSecondsAndTheFiguresComeFromTheModels) {
    const QDateTime appeared = QDateTime::currentDateTimeUtc();
    const std::pair<int, double> stages[] = {{400, 0.0}, {1000, 0.6 / 1.1}, {1600, 1.0}};
    for (const auto& [ms, progress] : stages) {
        // With both times fixed, the elapsed time stays at exactly ms however long loading and
        // layout take, so each window shows one still moment of the animation.
        SummaryWindow view("EndOfCallSummaryView.qml", properties(appeared.addMSecs(ms), appeared));
        ASSERT_TRUE(view.root);
        ASSERT_TRUE(slotSettled(view));
        auto* bar = view.find<QQuickItem>("qualityBar");
        ASSERT_TRUE(bar);
        // The score is read from the text on screen, which ties the bar's width to the number the
        // user sees.
        const int score = view.find("score")->property("text").toString().toInt();
        // The fill is the score's share of the bar, scaled by progress. For example, a score of 50
        // on a bar 200 wide gives 100 when full and about 54.5 at 1000 ms. Half a pixel of
        // tolerance allows for rounding.
        EXPECT_NEAR(qobject_cast<QQuickItem*>(SummaryWindow::findIn(bar, "fill"))->width(),
                    score / 100.0 * bar->width() * progress, 0.5)
            << ms;
        EXPECT_EQ(view.root->property("animationComplete").toBool(), ms >= 1500);
        view.screenshot(QStringLiteral("summary-%1s").arg(ms / 1000.0, 0, 'f', 1));
        // What follows does not depend on the animation stage, so it runs once, in the last
        // window.
        if (ms != 1600) continue;

        // The arguments are the fixture's phase ratio of 0.5 and a discovery ratio of 0, as no
        // rubric item has been answered.
        EXPECT_EQ(score, hub.summary()->qualityScore(0.5, 0.0));
        EXPECT_EQ(view.find("subtitle")->property("text").toString(), session->repName() +
                                                                          QString::fromUtf8(" \u00B7 Discovery call \u00B7 ") +
                                                                          summary::durationText(*session->lastCallDuration()));
        EXPECT_EQ(SummaryWindow::findIn(view.find("metric-phases"), "value")->property("text").toString(),
                  "2<font color=\"#626975\">/5</font>");
        EXPECT_TRUE(view.shown("metric-objections"));

        QObject recorder;
        // Each action writes its name into the recorder, so the name found after a click tells
        // which action ran. The second click must replace "back" with "again".
        view.root->setProperty("onBackToMenu", QVariant::fromValue(recordingAction(view, &recorder, "back")));
        view.root->setProperty("onStartAnotherCall", QVariant::fromValue(recordingAction(view, &recorder, "again")));
        ASSERT_TRUE(view.click("backToMenu"));
        EXPECT_EQ(recorder.objectName(), "back");
        ASSERT_TRUE(view.click("startAnotherCall"));
        EXPECT_EQ(recorder.objectName(), "again");
        EXPECT_EQ(view.root->property("accessibilityLabel").toString(),
                  QString::fromUtf8("Call summary \u2014 quality score %1 out of 100").arg(score));
    }
}

TEST_F(SummaryViewTest, TheV2EngineShowsNoEstimateAndTwoCells) {
    GuidanceUpdate update;
    update.type = QStringLiteral("guidance.update");
    update.direction.kind = QStringLiteral("explore_pain");
    update.status = QStringLiteral("on_track");
    update.stage = QStringLiteral("discovery");
    update.goals = {GuidanceGoal{"budget", "answered", "40k", std::nullopt}, GuidanceGoal{"timeline", "open", "", std::nullopt}};
    // The update has to be fully consumed before the window is created, so that the view starts
    // out in V2 mode. waitFor keeps the event loop running until the coroutine has finished.
    QCoro::waitFor(hub.consume(WSInboundEvent(update)));
    ASSERT_EQ(hub.engineMode(), Coaching::EngineSessionMode::V2);

    const QDateTime appeared = QDateTime::currentDateTimeUtc();
    // Two seconds is past the 1.5 s animation, so the screenshot shows a finished view.
    SummaryWindow view("EndOfCallSummaryView.qml", properties(appeared.addSecs(2), appeared));
    ASSERT_TRUE(view.root);
    ASSERT_TRUE(slotSettled(view));
    EXPECT_TRUE(view.shown("estimateUnavailable"));
    EXPECT_FALSE(view.shown("qualityRow"));
    EXPECT_TRUE(view.shown("metric-discovery"));
    // This is stricter than the check on the quality row: the objections cell must not exist at
    // all, whereas a hidden row would pass above.
    EXPECT_FALSE(view.find("metric-objections"));
    view.screenshot("summary-v2");
}

TEST_F(SummaryViewTest, EachAnalysisAnswerShowsAndAnnouncesItsState) {
    SummaryWindow view("EndOfCallSummaryView.qml", properties());
    ASSERT_TRUE(view.root);
    AnalysisRequestViewModel* model = session->analysisRequest();
    ASSERT_TRUE(model);
    ASSERT_TRUE(slotSettled(view));
    EXPECT_TRUE(view.shown("sendButton"));
    view.screenshot("analysis-ready");

    // While the backend holds the request the button says so and takes no second press.
    backend.setFault("POST", "/v1/calls/<arg>/analysis", {.hang = true, .times = 1});
    model->prepare(QUuid::fromString(callID));
    ASSERT_TRUE(view.click("sendButton"));
    // Checked without waiting, since the state must change with the press and not with the
    // backend's reply.
    EXPECT_EQ(model->stateKind(), Kind::Sending);
    EXPECT_FALSE(view.click("sendButton"));
    view.screenshot("analysis-sending");

    const struct {
        const char* script;
        Kind kind;
        const char* spoken;
    } answers[] = {
        {"requested", Kind::Sent, "Sent for analysis."},
        {"already_requested", Kind::AlreadySent, "Already sent for analysis."},
        {"not_eligible:in_progress", Kind::NotEligible, "The transcript is still being finished. Try again in a moment."},
        {"not_eligible:no_customer_speech", Kind::NotEligible, "No customer speech in this call."},
        {"daily_limit_without_reset", Kind::DailyLimit, "Analysis isn\u2019t available right now. Try again later."},
        {"unavailable", Kind::Unavailable, "Analysis isn\u2019t available for this call."},
    };
    // Each round calls prepare first, because the previous one left an answer behind. The first
    // round starts while the held request is still unanswered, so prepare must also bring the
    // button back from Sending.
    for (const auto& answer : answers) {
        call().followUp.analysis = QString::fromUtf8(answer.script);
        model->prepare(QUuid::fromString(callID));
        ASSERT_TRUE(view.click("sendButton")) << answer.script;
        ASSERT_TRUE(waitFor([&] { return model->stateKind() != Kind::Sending; })) << answer.script;
        EXPECT_EQ(model->stateKind(), answer.kind) << answer.script;
        // The announcer's list grows over the whole test, so the newest entry is the one that
        // belongs to this answer.
        EXPECT_EQ(spoken(view).last(), QString::fromUtf8(answer.spoken));
        // The confirmation and the note exclude each other: the two sent states show the
        // confirmation, the other answers show the note.
        const bool confirmed = answer.kind == Kind::Sent || answer.kind == Kind::AlreadySent;
        EXPECT_EQ(view.shown("analysisConfirmation"), confirmed) << answer.script;
        EXPECT_EQ(view.shown("analysisNote"), !confirmed) << answer.script;
        // The colon in an answer such as "not_eligible:in_progress" is replaced because Windows
        // does not allow it in file names.
        view.screenshot(QStringLiteral("analysis-%1").arg(QString::fromUtf8(answer.script).replace(':', '-')));
    }

    // A failure keeps the button, and the retry carries the same request ID.
    call().followUp.analysis = QStringLiteral("requested");
    model->prepare(QUuid::fromString(callID));
    // The fault applies to one request, so the first press fails and the second reaches the
    // scripted "requested" answer.
    backend.setFault("POST", "/v1/calls/<arg>/analysis", {.status = 500, .body = "{}", .times = 1});
    ASSERT_TRUE(view.click("sendButton"));
    ASSERT_TRUE(waitFor([&] { return model->stateKind() == Kind::Failed; }));
    EXPECT_EQ(spoken(view).last(), QString::fromUtf8("Couldn\u2019t send this call for analysis. Try again."));
    view.screenshot("analysis-failed");
    // There is deliberately no prepare before this retry: the request under test is the one that
    // just failed, and it has to keep its ID.
    ASSERT_TRUE(view.click("sendButton"));
    ASSERT_TRUE(waitFor([&] { return model->stateKind() == Kind::Sent; }));
    const QStringList ids = backend.state().analysisRequestIDs;
    ASSERT_FALSE(ids.isEmpty());
    // Comparing parsed UUIDs keeps letter case and braces from mattering.
    EXPECT_EQ(QUuid::fromString(ids.last()), model->requestID());
}

TEST_F(SummaryViewTest, NotConnectedShowsTheConnectPromptAndTheCalendarPopover) {
    // Set before the window opens, so that the slot's first look at the connection already finds
    // it missing.
    backend.state().calcomConnected = false;
    SummaryWindow view("EndOfCallSummaryView.qml", properties());
    ASSERT_TRUE(view.root);
    // The signal is looked up by its text signature, because one declared in QML has no C++ member
    // to point to.
    QSignalSpy panes(view.root.get(), SIGNAL(settingsPaneRequested(QString)));
    auto* slot = view.find<QQuickItem>("appointmentSlot")->property("slot").value<AppointmentSlot*>();
    ASSERT_TRUE(slot);
    ASSERT_TRUE(waitFor([&] { return slot->resolved() && slot->calcomConnected().has_value(); }));
    ASSERT_TRUE(waitFor([&] { return view.root->property("isBookingFormOpen").toBool(); }));
    // The column reaches its narrow width some time after the form opens, so the exact value is
    // waited for.
    EXPECT_TRUE(waitFor([&] { return view.find<QQuickItem>("statsColumn")->width() == 312; }));
    EXPECT_TRUE(view.shown("connectPrompt"));
    EXPECT_FALSE(view.find("confirmButton")->property("enabled").toBool());
    view.screenshot("booking-connect-prompt");
    ASSERT_TRUE(view.click("openSettings"));
    // Fatal, because reading the first entry of an empty spy is not allowed.
    ASSERT_EQ(panes.size(), 1);
    EXPECT_EQ(panes.first().first().toString(), "calendar");

    ASSERT_TRUE(view.click("whenRow"));
    auto* popover = view.find("whenPicker");
    ASSERT_TRUE(waitFor([&] { return popover->property("opened").toBool(); }));
    view.screenshot("booking-when-popover");

    // A tapped day keeps the time of day; the steppers change the hour; the popover stays open.
    AppointmentConfirmCard* card = slot->card();
    const QDateTime before = card->when();
    // Day cells are named after their ISO date, such as day-2026-03-12.
    ASSERT_TRUE(view.click("day-" + before.addDays(1).date().toString(Qt::ISODate)));
    EXPECT_EQ(card->when().date(), before.addDays(1).date());
    EXPECT_EQ(card->when().time().hour(), before.time().hour());
    EXPECT_EQ(card->when().time().minute(), before.time().minute());
    auto* hour = view.find("hourStepper");
    // Setting the value from code does not count as a user's change, so valueModified is raised by
    // hand to reach the handler. The remainder wraps 23 to 0 and keeps the hour valid late in the
    // evening.
    hour->setProperty("value", (before.time().hour() + 1) % 24);
    QMetaObject::invokeMethod(hour, "valueModified");
    EXPECT_EQ(card->when().time().hour(), (before.time().hour() + 1) % 24);
    EXPECT_EQ(view.find("whenText")->property("text").toString(), card->whenLabel());
    EXPECT_TRUE(popover->property("opened").toBool());
}

TEST_F(SummaryViewTest, TheCardGoesFromFormToCollapsedToBooked) {
    backend.state().calcomConnected = true;
    SummaryWindow view("EndOfCallSummaryView.qml", properties());
    ASSERT_TRUE(view.root);
    auto* slot = view.find<QQuickItem>("appointmentSlot")->property("slot").value<AppointmentSlot*>();
    // An optional without a value does not equal true, so this waits through the unanswered state
    // as well.
    ASSERT_TRUE(waitFor([&] { return slot->resolved() && slot->calcomConnected() == true; }));
    AppointmentConfirmCard* card = slot->card();
    ASSERT_TRUE(waitFor([&] { return view.root->property("isBookingFormOpen").toBool(); }));
    EXPECT_EQ(view.find("formHeader")->property("text").toString(),
              QString::fromUtf8("DETECTED FROM THIS CALL \u2014 CHECK & CONFIRM"));
    EXPECT_EQ(view.find("withField")->property("text").toString(), card->withName());
    view.screenshot("booking-form");

    ASSERT_TRUE(view.click("closeForm"));
    ASSERT_TRUE(waitFor([&] { return !view.root->property("isBookingFormOpen").toBool(); }));
    EXPECT_TRUE(view.shown("collapsedRow"));
    view.screenshot("booking-collapsed");

    // The collapsed row is also the way back: clicking it must bring the form up again before it
    // can be confirmed.
    ASSERT_TRUE(view.click("collapsedRow"));
    ASSERT_TRUE(view.shown("bookingForm"));
    ASSERT_TRUE(view.click("confirmButton"));
    ASSERT_TRUE(waitFor([&] { return card->isBooked(); }));
    EXPECT_TRUE(view.shown("sentRow"));
    // A successful booking closes the form by itself, with no click on the close button.
    EXPECT_FALSE(view.root->property("isBookingFormOpen").toBool());
    EXPECT_EQ(view.find("sentSymbol")->property("symbol").toString(), "checkmark.circle.fill");
    view.screenshot("booking-booked");
}

TEST_F(SummaryViewTest, WhileTheBackendIsStillWorkingTheRowSaysItIsChecking) {
    call().followUp.proposalPendingCount = 5;
    SummaryWindow view("EndOfCallSummaryView.qml", properties());
    ASSERT_TRUE(view.root);
    // Waits for a first fetch, so the row reflects a pending answer from the backend. slotSettled
    // would not do here, since it waits for the very resolution that ends this state.
    ASSERT_TRUE(waitFor([&] { return call().proposalFetches >= 1; }));
    EXPECT_TRUE(view.shown("collapsedRow"));
    auto* slot = view.find<QQuickItem>("appointmentSlot")->property("slot").value<AppointmentSlot*>();
    EXPECT_TRUE(slot->card()->isDetecting());
    view.screenshot("booking-collapsed-detecting");
}

// The adapter books through the controller, which adds the finished call's ID.
TEST_F(SummaryViewTest, TheSessionAdapterFetchesAndBooksThroughTheController) {
    backend.state().calcomConnected = true;
    SessionAppointmentBooking booking(session.get());
    const auto proposal = QCoro::waitFor(booking.fetchProposedAppointment());
    ASSERT_TRUE(proposal);
    EXPECT_EQ(proposal->status, "ready");
    const auto connection = QCoro::waitFor(booking.fetchCalcomConnection());
    ASSERT_TRUE(connection);
    EXPECT_TRUE(connection->connected);

    // The request carries no call ID. The one found in the backend's record further down must
    // therefore have been added on the way.
    CreateBookedAppointmentRequest request;
    request.kind = "demo";
    request.start = QDateTime::currentDateTimeUtc().addDays(1);
    request.attendeeName = "Dana";
    request.attendeeEmail = "dana@example.com";
    request.sendInvite = true;
    request.operationID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto booked = QCoro::waitFor(booking.confirmAppointment(request));
    ASSERT_TRUE(booked);
    EXPECT_EQ(backend.state().appointments.last().toObject().value("call_id").toString(), callID);

    // A single 401 on the same request checks the other path: the refusal comes back as an error
    // value, which is then turned into the sentence shown to the user.
    backend.setFault("POST", "/v1/appointments", {.status = 401, .body = "{}", .times = 1});
    const auto refused = QCoro::waitFor(booking.confirmAppointment(request));
    ASSERT_FALSE(refused);
    EXPECT_EQ(tx::booking::userFacingError(refused.error()), "Please sign in again to book.");
}

// The booking form's month calendar under the pointer: a day's circle fades
// in and out over 0.12 s, a pager button's outline and symbol colour over
// 0.15 s; neither has arrived as the pointer moves, both have soon after.
TEST(MonthCalendarView, HoverEasesTheDaysAndThePagerButtonsInAndOut) {
    const QDateTime today(QDate(2026, 3, 5), QTime(9, 0));
    // Today is fixed at 5 March, which is also the earliest date, so March is the first month that
    // can be shown. The selection falls on 10 March; the day tested, 12 March, is neither selected
    // nor today and so has a plain resting look.
    SummaryWindow view("MonthCalendarView.qml",
                       {{"selection", today.addDays(5)}, {"minDate", today}, {"frozenToday", today}}, QSize(240, 260));
    ASSERT_TRUE(view.root);
    const auto part = [&](const QString& control, const char* name) { return SummaryWindow::findIn(view.find(control), name); };
    const auto centre = [&](const QString& control) {
        auto* item = view.find<QQuickItem>(control);
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    };
    // The alpha channel is part of the text, so a fade from #00f8f6f4 to #fff8f6f4 shows up
    // although the colour itself stays the same.
    const auto colour = [](QObject* item) { return item->property("color").value<QColor>().name(QColor::HexArgb); };
    // How much of a pager's outline shows: its border's own alpha and the outline's opacity.
    const auto outline = [](QObject* item) {
        const QColor border = item->property("border").value<QObject*>()->property("color").value<QColor>();
        // Either factor can hide the outline, so they are multiplied: "1" needs both at full and
        // "0" needs just one at zero.
        return QString::number(item->property("opacity").toDouble() * border.alphaF());
    };
    const QString day = QStringLiteral("day-2026-03-12");
    QObject* dayCircle = part(day, "dayCircle");
    QObject* nextOutline = part("nextMonth", "pagerOutline");
    QObject* nextSymbol = part("nextMonth", "pagerSymbol");
    QObject* previousOutline = part("previousMonth", "pagerOutline");
    QObject* previousSymbol = part("previousMonth", "pagerSymbol");
    ASSERT_TRUE(dayCircle && nextOutline && nextSymbol && previousOutline && previousSymbol);
    const QPoint away(1, 1);
    // Parks the pointer in the corner, away from the tested controls, so that they start at rest.
    QTest::mouseMove(&view.window, away);

    // look is a function and not a stored value, because the same parts are read again at rest,
    // just after a move and while waiting.
    struct Case {
        QString control;
        std::function<QStringList()> look;
        QStringList resting;
        QStringList hovered;
    };
    const Case cases[] = {
        {day, [&] { return QStringList{colour(dayCircle)}; }, {"#00f8f6f4"}, {"#fff8f6f4"}},
        {QStringLiteral("nextMonth"), [&] { return QStringList{outline(nextOutline), colour(nextSymbol)}; },
         {"0", "#ff4b5159"}, {"1", "#ff171a21"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control.toStdString());
        EXPECT_EQ(c.look(), c.resting);
        for (const bool entering : {true, false}) {
            QTest::mouseMove(&view.window, entering ? centre(c.control) : away);
            const QStringList& target = entering ? c.hovered : c.resting;
            // Read straight after the move, before the easing can finish. Each part must still
            // differ from its target, which a jump without animation would fail.
            const QStringList moving = c.look();
            for (qsizetype i = 0; i < target.size(); ++i) EXPECT_NE(moving[i], target[i]) << entering << " part " << i;
            EXPECT_TRUE(waitUntil([&] { return c.look() == target; }, 1000)) << qPrintable(c.look().join(' '));
            // Keeps the text before the first dash: the day's name becomes "day", while
            // "nextMonth" has no dash and stays whole.
            if (entering) view.screenshot(QStringLiteral("calendar-hover-") + c.control.section('-', 0, 0));
        }
    }

    // A page that disables the button under the pointer greys it at once.
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre("nextMonth"));
    // Paging on to April makes the previous button usable, since March can be reached again.
    ASSERT_TRUE(view.find("previousMonth")->property("enabled").toBool());
    QTest::mouseMove(&view.window, centre("previousMonth"));
    // The outline must be fully visible first, or its absence after the click would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return outline(previousOutline) == "1"; }, 1000));
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre("previousMonth"));
    // The click returns to March, the earliest month, which disables the button while the pointer
    // is still over it. The checks do not wait, so easing out over 0.15 s would fail them.
    EXPECT_FALSE(view.find("previousMonth")->property("enabled").toBool());
    EXPECT_EQ(outline(previousOutline), "0");
    EXPECT_EQ(colour(previousSymbol), "#ff626975");
}

}  // namespace
