#include "FocusWalk.h"
#include "QmlViewWindow.h"
#include "SessionTestSupport.h"

#include "Guidance/CoachingViewModels.h"
#include "Summary/AppointmentSlot.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QTest>

using namespace tx;
using namespace tx::test;

namespace {

constexpr auto kSummaryComponent = "import Talvoranex.Summary\nEndOfCallSummaryView {}";

// The live window as the app shows it when a call has ended: the real summary
// over the idle panel and the title bar, in a window of the given size, after
// a call that really ran against the development backend.
class SummaryKeyboardTest : public LiveCallTest {
protected:
    void TearDown() override {
        view.reset();
        summary.reset();
        LiveCallTest::TearDown();
    }
    dev::DevCall& call() { return backend.state().calls[callID]; }

    // Runs a call in a live window of `size` and ends it; `prepare` sets up
    // the backend's answers for the call before its summary asks.
    void endCallIn(QSize size, const std::function<void(dev::DevCall&)>& prepare = {}) {
        runCallIn(size, prepare);
        endCall();
        ASSERT_TRUE(waitFor([&] { return find("summaryLayer")->opacity() == 1; }));
    }
    // The same call, left running for the test to end.
    void runCallIn(QSize size, const std::function<void(dev::DevCall&)>& prepare = {}) {
        readyToStart();
        start();
        callID = currentCall();
        if (prepare) prepare(call());
        view = std::make_unique<QmlViewWindow>(
            QStringLiteral("LiveWindow"), QStringLiteral("MainWindowView.qml"),
            QVariantMap{{"session", QmlViewWindow::model(session.get())}, {"viewModels", QmlViewWindow::model(&hub)}}, size);
        ASSERT_TRUE(view->root);
        summary = std::make_unique<QQmlComponent>(&view->engine);
        summary->setData(kSummaryComponent, QUrl(QStringLiteral("memory:/Summary.qml")));
        ASSERT_TRUE(waitFor([&] { return !summary->isLoading(); }));
        ASSERT_TRUE(summary->isReady()) << summary->errorString().toStdString();
        view->root->setProperty("summaryComponent", QVariant::fromValue(summary.get()));
        view->window.requestActivate();
        ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == &view->window; }));
    }
    // Popups included: they draw in the window's overlay, outside the view.
    QQuickItem* find(const QString& name) const {
        return qobject_cast<QQuickItem*>(QmlViewWindow::findVisual(view->window.contentItem(), name));
    }
    AppointmentSlot* slot() const { return find("appointmentSlot")->property("slot").value<AppointmentSlot*>(); }
    AppointmentConfirmCard* card() const { return slot()->card(); }
    bool slotSettled() {
        return waitFor(
            [&] { return find("appointmentSlot") && slot() && slot()->resolved() && slot()->calcomConnected().has_value(); });
    }
    QQuickItem* focused() const { return view->window.activeFocusItem(); }
    // The keyboard is on the named control (or inside it).
    bool focusOn(const QString& name) const {
        QQuickItem* item = find(name);
        return item && focused() && (item == focused() || item->isAncestorOf(focused()));
    }
    ::testing::AssertionResult waitForFocusOn(const QString& name) {
        if (waitFor([&] { return focusOn(name); }, 3000)) return ::testing::AssertionSuccess();
        QStringList chain;
        for (QQuickItem* item = focused(); item; item = item->parentItem())
            chain << QString::fromLatin1(item->metaObject()->className()) + ":" + item->objectName();
        return ::testing::AssertionFailure() << "the keyboard is on " << chain.join(" < ").toStdString();
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&view->window, key, modifiers);
        QCoreApplication::processEvents();
    }
    void type(const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(&view->window, *c);
    }
    // Once the card has its final width after a layout change.
    void screenshot(const QString& name) {
        EXPECT_TRUE(waitFor([&] { return find("endOfCallSummary")->property("layoutSettled").toBool(); }, 5000));
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        saveScreenshot(view->window.grabWindow(), QStringLiteral("Summary"), name);
    }

    CoachingViewModels hub;
    QString callID;
    std::unique_ptr<QmlViewWindow> view;
    std::unique_ptr<QQmlComponent> summary;
};

// Tab and Shift+Tab go round the summary's own controls only; the idle
// panel's start button and the title bar's buttons under it never take a key.
TEST_F(SummaryKeyboardTest, TabGoesRoundTheSummaryOnlyAtBothWindowSizes) {
    backend.state().calcomConnected = true;
    for (const QSize size : {QSize(1240, 780), QSize(1000, 640)}) {
        SCOPED_TRACE(size.width());
        endCallIn(size, [](dev::DevCall& call) { call.followUp.proposalOutcome = QStringLiteral("ready_without_proposal"); });
        ASSERT_TRUE(slotSettled());
        ASSERT_TRUE(waitFor([&] { return find("statsColumn")->width() > 0; }));
        QQuickItem* summaryView = find("endOfCallSummary");
        // The keyboard waits on the card itself: a Return there opens nothing.
        ASSERT_TRUE(waitForFocusOn("summaryCard"));
        EXPECT_FALSE(focusRingShown(view->window)) << "no key has moved the focus yet";
        screenshot(QStringLiteral("keyboard-arrival-%1").arg(size.width()));
        key(Qt::Key_Return);
        EXPECT_FALSE(card()->isExpanded());
        key(Qt::Key_Tab);
        ASSERT_TRUE(focusOn("collapsedRow"));

        for (const auto modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
            QList<QQuickItem*> stops{focused()};
            for (int i = 0; i < 12; ++i) {
                key(Qt::Key_Tab, modifiers);
                ASSERT_TRUE(summaryView->isAncestorOf(focused())) << i;
                EXPECT_TRUE(focusRingShown(view->window)) << i;
                if (focused() == stops.first()) break;
                stops.append(focused());
            }
            EXPECT_EQ(focused(), stops.first()) << "Tab comes back round";
            // The collapsed row, Send for analysis, Back to menu, Start another call.
            EXPECT_EQ(stops.size(), 4);
        }
        EXPECT_FALSE(find("startCallButton")->isAncestorOf(focused()));
        key(Qt::Key_Space);
        EXPECT_TRUE(session->showEndOfCallSummary());
        EXPECT_TRUE(waitForFocusOn("bookingForm"));
        session->dismissSummary();
        view.reset();
    }
}

// The summary appears under keys still going: Return held down on "End
// call" (the desktop repeats it) and a fresh Return as the summary shows.
// Neither leaves, dismisses nor collapses the detected appointment.
TEST_F(SummaryKeyboardTest, AReturnHeldOnEndCallOrPressedAsTheSummaryShowsChangesNothing) {
    backend.state().calcomConnected = true;
    runCallIn({1240, 780});
    ASSERT_TRUE(waitFor([&] { return !find("coachingScroll") || find("coachingScroll")->hasActiveFocus(); }));
    for (int i = 0; i < 12 && !focusOn("endCallButton"); ++i) key(Qt::Key_Tab);
    ASSERT_TRUE(focusOn("endCallButton"));

    const auto send = [&](QEvent::Type type, bool autoRepeat) {
        QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
        QCoreApplication::sendEvent(&view->window, &event);
    };
    send(QEvent::KeyPress, false);
    int repeats = 0;
    const auto holding = [&] {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
        ++repeats;
        QTest::qWait(30);
    };
    const auto formHasTheKeyboard = [&] {
        QQuickItem* layer = find("summaryLayer");
        if (!layer || layer->opacity() != 1 || !find("appointmentSlot") || !slot() || !card()) return false;
        return card()->isExpanded() && focusOn("pill-" + card()->kindWire());
    };
    while (repeats < 300 && !formHasTheKeyboard()) holding();
    ASSERT_TRUE(session->showEndOfCallSummary());
    for (int i = 0; i < 20; ++i) holding();
    send(QEvent::KeyRelease, false);
    EXPECT_TRUE(session->showEndOfCallSummary());
    EXPECT_TRUE(card()->isExpanded());
    EXPECT_TRUE(focusOn("pill-" + card()->kindWire()));

    key(Qt::Key_Return);
    EXPECT_TRUE(session->showEndOfCallSummary());
    EXPECT_TRUE(card()->isExpanded());
    screenshot("keyboard-held-return-first-focus");
}

// While the call is still being checked for an appointment, a Return as the
// summary shows opens nothing, so the detected appointment fills the form;
// the keyboard then moves to the form unless the rep has moved it on.
TEST_F(SummaryKeyboardTest, TheDetectedAppointmentFillsTheFormAfterAReturnAsTheSummaryShows) {
    backend.state().calcomConnected = true;
    for (const bool tabAway : {false, true}) {
        SCOPED_TRACE(tabAway ? "tabbed on to Back to menu" : "Return as the summary shows");
        // Pending for as many polls as the card waits through, until the test lets it end.
        endCallIn({1240, 780}, [](dev::DevCall& call) {
            call.followUp.proposalPendingCount = AppointmentSlot::kMaxProposalFetches - 1;
        });
        ASSERT_TRUE(waitFor([&] { return find("appointmentSlot") && slot() && card() && card()->isDetecting(); }));
        ASSERT_TRUE(waitForFocusOn("summaryCard"));
        ASSERT_TRUE(card()->isDetecting());
        key(Qt::Key_Return);
        EXPECT_FALSE(card()->isExpanded());
        if (tabAway) {
            for (int i = 0; i < 6 && !focusOn("backToMenu"); ++i) key(Qt::Key_Tab);
            ASSERT_TRUE(focusOn("backToMenu"));
        }
        screenshot(tabAway ? "keyboard-detecting-back-to-menu" : "keyboard-detecting-after-return");
        ASSERT_TRUE(card()->isDetecting());
        call().followUp.proposalPendingCount = 0;  // the next poll finds the appointment

        ASSERT_TRUE(waitFor([&] { return slot()->resolved() && card()->isExpanded(); }, 15000));
        EXPECT_TRUE(card()->initiallyDetected());
        EXPECT_EQ(card()->withName(), "Jordan Lee");
        EXPECT_EQ(card()->when().toLocalTime().time(), QTime(15, 30));
        if (tabAway) {
            for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();  // the form's own focus move comes on a later turn
            EXPECT_TRUE(focusOn("backToMenu"));
        } else {
            EXPECT_TRUE(waitForFocusOn("pill-" + card()->kindWire()));
        }
        screenshot(tabAway ? "keyboard-detected-back-to-menu" : "keyboard-detected-type-choice");
        EXPECT_TRUE(session->showEndOfCallSummary());
        session->dismissSummary();
        view.reset();
    }
}

// With the calendar connected the rep books a follow-up with keys alone: the
// proposal's dismiss, the chips, the date and time in the popover, the
// fields, and the booking button; the day digits have equal widths.
TEST_F(SummaryKeyboardTest, AFollowUpIsBookedWithKeysAlone) {
    backend.state().calcomConnected = true;
    endCallIn({1240, 780});
    ASSERT_TRUE(slotSettled());
    const QString kind = card()->kindWire();
    ASSERT_TRUE(waitForFocusOn("pill-" + kind)) << "the proposal's form opens with the keyboard on its type";
    key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(focusOn("closeForm"));
    key(Qt::Key_Space);
    ASSERT_TRUE(waitForFocusOn("collapsedRow"));
    EXPECT_FALSE(card()->isExpanded());
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForFocusOn("pill-" + kind));
    ASSERT_TRUE(card()->isExpanded());

    // Type: the arrows choose as in a radio group.
    key(Qt::Key_Right);
    EXPECT_NE(card()->kindWire(), kind);
    EXPECT_TRUE(focusOn("pill-" + card()->kindWire()));
    key(Qt::Key_Left);
    EXPECT_EQ(card()->kindWire(), kind);
    key(Qt::Key_Left);
    EXPECT_TRUE(focusOn("pill-" + card()->kindWire()));
    const QString chosenKind = card()->kindWire();
    screenshot("keyboard-type-chip");

    // When: the popover takes the keyboard on the selected day; Return on the next day chooses it and closes.
    key(Qt::Key_Tab);
    ASSERT_TRUE(focusOn("whenRow"));
    const QDateTime before = card()->when().toLocalTime();
    key(Qt::Key_Space);
    QObject* popover = view->root->findChild<QObject*>("whenPicker");
    ASSERT_TRUE(waitFor([&] { return popover->property("opened").toBool(); }));
    const QString selectedDay = "day-" + before.date().toString(Qt::ISODate);
    ASSERT_TRUE(waitForFocusOn(selectedDay));
    QQuickItem* otherDay = find("day-" + before.date().addDays(2).toString(Qt::ISODate));
    ASSERT_TRUE(otherDay);
    // The face the day numbers really resolve to: equal-width digits, Medium
    // (the fallback for a missing face would be another weight).
    const QFontInfo dayFace(otherDay->findChild<QQuickItem*>("dayNumber")->property("font").value<QFont>());
    EXPECT_EQ(dayFace.family(), "Plus Jakarta Sans Tabular");
    EXPECT_EQ(dayFace.styleName(), "Medium");
    EXPECT_EQ(dayFace.weight(), QFont::Medium);
    key(Qt::Key_Right);
    ASSERT_TRUE(waitForFocusOn("day-" + before.date().addDays(1).toString(Qt::ISODate)));
    screenshot("keyboard-when-popover");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !popover->property("opened").toBool(); }));
    EXPECT_EQ(card()->when().date(), before.date().addDays(1));
    EXPECT_EQ(card()->when().time().hour(), before.time().hour());
    EXPECT_TRUE(waitForFocusOn("whenRow"));

    // Five weeks on the arrows always leave the month: the calendar pages along.
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return popover->property("opened").toBool(); }));
    for (int week = 0; week < 5; ++week) key(Qt::Key_Down);
    const QDate fiveWeeksOn = before.date().addDays(36);
    ASSERT_TRUE(waitForFocusOn("day-" + fiveWeeksOn.toString(Qt::ISODate)));
    EXPECT_EQ(find("monthTitle")->property("text").toString(),
              QLocale(QLocale::English, QLocale::UnitedStates).toString(fiveWeeksOn, "MMMM yyyy"));

    // Paging back with the button until it disables itself hands the keyboard to the grid.
    key(Qt::Key_Tab, Qt::ShiftModifier);
    key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(focusOn("previousMonth"));
    for (int page = 0; page < 3 && focusOn("previousMonth"); ++page) key(Qt::Key_Space);
    EXPECT_FALSE(find("previousMonth")->isEnabled());
    EXPECT_TRUE(waitForFocusOn("day-" + card()->when().toLocalTime().date().toString(Qt::ISODate)));

    // The time steppers in the popover; Escape closes it and gives the keyboard back.
    key(Qt::Key_Tab);
    ASSERT_TRUE(waitForFocusOn("hourStepper"));
    key(Qt::Key_Up);
    EXPECT_EQ(card()->when().time().hour(), (before.time().hour() + 1) % 24);
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !popover->property("opened").toBool(); }));
    EXPECT_TRUE(waitForFocusOn("whenRow"));

    key(Qt::Key_Tab);
    ASSERT_TRUE(focusOn("withField"));
    key(Qt::Key_A, Qt::ControlModifier);
    type("Dana Whit");
    key(Qt::Key_Tab);
    ASSERT_TRUE(focusOn("emailField"));
    key(Qt::Key_A, Qt::ControlModifier);
    type("dana@example.com");
    EXPECT_EQ(card()->withName(), "Dana Whit");
    EXPECT_EQ(card()->email(), "dana@example.com");

    key(Qt::Key_Tab);
    ASSERT_TRUE(focusOn("pill-" + card()->locationWire()));
    key(Qt::Key_Down);
    const QString location = card()->locationWire();
    EXPECT_TRUE(focusOn("pill-" + location));

    key(Qt::Key_Tab);
    ASSERT_TRUE(focusOn("confirmButton"));
    screenshot("keyboard-confirm");
    key(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return card()->isBooked(); }));
    const QJsonObject booked = backend.state().appointments.last().toObject();
    EXPECT_EQ(booked.value("call_id").toString(), callID);
    EXPECT_EQ(booked.value("attendee_name").toString(), "Dana Whit");
    EXPECT_EQ(booked.value("kind").toString(), chosenKind);
    EXPECT_EQ(booked.value("location").toString(), location);
    // The booked row has no control: the keyboard goes on to the next one.
    EXPECT_TRUE(waitForFocusOn("sendButton"));
    screenshot("keyboard-booked");
}

// Settings opened some other way than the card's link (Ctrl+, or the menu):
// connecting there and coming back unblocks the booking, which then goes out
// from the keyboard.
TEST_F(SummaryKeyboardTest, ACalendarConnectedInSettingsOpenedAnyWayUnblocksBooking) {
    endCallIn({1000, 640}, [](dev::DevCall& call) { call.followUp.proposalOutcome = QStringLiteral("ready_without_proposal"); });
    ASSERT_TRUE(slotSettled());
    ASSERT_EQ(slot()->calcomConnected(), false);
    ASSERT_TRUE(waitForFocusOn("summaryCard"));
    key(Qt::Key_Tab);
    ASSERT_TRUE(focusOn("collapsedRow"));
    key(Qt::Key_Space);
    ASSERT_TRUE(waitForFocusOn("bookingForm"));
    for (int i = 0; i < 6 && !focusOn("openSettings"); ++i) key(Qt::Key_Tab);
    ASSERT_TRUE(focusOn("openSettings"));
    EXPECT_FALSE(find("confirmButton")->isEnabled());
    screenshot("keyboard-connect-prompt");

    QWindow settings;
    settings.show();
    settings.requestActivate();
    ASSERT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == &settings; }));
    backend.state().calcomConnected = true;
    settings.hide();
    view->window.requestActivate();
    ASSERT_TRUE(waitFor([&] { return slot()->calcomConnected() == true; }));
    EXPECT_FALSE(find("connectPrompt")->isVisible());
    card()->setWithName("Dana");
    card()->setEmail("dana@example.com");
    EXPECT_TRUE(card()->canConfirm());
    for (int i = 0; i < 8 && !focusOn("confirmButton"); ++i) key(Qt::Key_Tab);
    ASSERT_TRUE(focusOn("confirmButton"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return card()->isBooked(); }));
    screenshot("keyboard-booked-after-connecting");
}

}  // namespace
