/*
 * Drives the home screen through its QML view in a real window and checks what it shows against
 * scripted backend answers and manually stepped clocks. The fixture builds the models, hands them
 * to the view as initial properties and finds items by object name. Tests set faults, stored
 * passes, permissions and preferences first, then call show(), wait for the models to load, and
 * read properties or scene geometry. Two further tests run without the fixture, on a card header
 * and on the wide grid alone. Waits poll a condition with a time limit, because loading, layout
 * and animation finish later than the call that starts them.
 */
#include "HomeTestSupport.h"

#include "Design/AppMenuIcon.h"
#include "Home/HomeTexts.h"
#include "Home/MicrophoneChoice.h"
#include "Shell/UpdateAvailabilityModel.h"

#include "FocusWalk.h"
#include "QmlViewWindow.h"

#include <QDir>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QJSValue>
#include <QMouseEvent>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cmath>
#include <functional>

namespace tx::test {
namespace {

// The home screen over the real models, in a real window.
class HomeViewTest : public HomeTest {
public:
    // The base set-up has to come first, since the two models built here dereference the service
    // and the session.
    void SetUp() override {
        HomeTest::SetUp();
        scripts = std::make_unique<ScriptSelectionViewModel>(*service, preferences, *session);
        // The process list is read through the lambda at each call, so a test changes what the
        // poll finds by assigning `processes`. The two-second interval sleeps on pollClock and
        // passes when a test advances that clock, not in real time.
        capture = std::make_unique<CaptureTargetViewModel>(
            preferences, [this] { return processes; }, [](const std::optional<QString>&) { return false; },
            std::chrono::seconds(2), pollClock.sleepFunction());
        // Image providers belong to the engine, so they are installed before a view made by it can
        // ask for an image.
        AppMenuIcon::installImageProviders(engine);
    }
    // The view goes first: it was given plain pointers to the models and must not outlive them.
    void TearDown() override {
        view.reset();
        QmlViewWindow::dropCachedImages();
        HomeTest::TearDown();
    }

    // Signs in, creates the view with its models, and returns once the window is exposed. Whatever
    // the first load should meet, such as faults, backend data or permissions, is set before this
    // call.
    void show(int width, int height = 820) {
        signIn();
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt-project.org/imports/Talvoranex/Home/HomeView.qml")));
        if (!component.isReady()) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            FAIL();
        }
        // Initial properties are in place before the component's bindings first run, so the view
        // does not start with null models and correct itself later.
        const QVariantMap properties{
            {"viewModel", QVariant::fromValue(home.get())},  {"flow", QVariant::fromValue(flow.get())},
            {"session", QVariant::fromValue(session.get())}, {"scripts", QVariant::fromValue(scripts.get())},
            {"capture", QVariant::fromValue(capture.get())}, {"frozenNow", frozenNow},
            {"greetingName", QStringLiteral("Dana")},        {"displayName", QStringLiteral("Dana Reyes")}};
        // The cast gives null both when creation fails and when the root is not an item. The
        // unique_ptr stays the owner, as setParentItem below sets the visual parent and not the
        // QObject parent.
        view.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties)));
        if (!view) {
            std::fprintf(stderr, "status %d: %s\n", int(component.status()), qPrintable(component.errorString()));
            std::abort();
        }
        // Window and view are sized separately, because an item does not follow the size of the
        // window it is placed in. A test that resizes later has to repeat both calls.
        window.resize(width, height);
        view->setParentItem(window.contentItem());
        view->setSize(QSizeF(width, height));
        window.show();
        // Grabs and input need a window that is really on screen, and show() on a window returns
        // before that.
        ASSERT_TRUE(waitUntil([this] { return window.isExposed(); }, 5000));
    }
    template <typename T = QObject>
    T* find(const QString& name) const {
        // Searches the whole object tree below the view and gives the first object with this name
        // and type, or null if there is none.
        return view->findChild<T*>(name);
    }
    void screenshot(const QString& name) {
        // A condition that never holds turns waitUntil into a plain wait. Its false result is
        // expected and so not looked at.
        waitUntil([] { return false; }, 50);
        QDir().mkpath(QStringLiteral(TX_SCREENSHOT_DIR));
        const QImage image = window.grabWindow();
        // An image without pixels means that nothing was grabbed, and the test fails here instead
        // of writing a useless file.
        ASSERT_FALSE(image.isNull());
        image.save(QStringLiteral(TX_SCREENSHOT_DIR "/%1.png").arg(name));
    }
    QString text(const QString& name) const { return find(name)->property("text").toString(); }
    // Shown and active, so that key presses reach it.
    void showForKeys(int width, int height) {
        show(width, height);
        window.requestActivate();
        // requestActivate only asks the window system for the focus, so the helper waits until the
        // window has it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Tabs to `opener`, presses Space and returns the pop-up that opened.
    QObject* openWithKeys(const QString& opener) {
        // EXPECT and not ASSERT: the fatal checks return without a value, which a function
        // returning a pointer cannot do. Callers assert on the returned pointer instead.
        EXPECT_TRUE(tabTo(window, opener));
        press(window, Qt::Key_Space);
        QObject* opened = nullptr;
        waitUntil(
            [&] {
                // The tree is searched afresh at each poll, so a pop-up created by the key press
                // is found too. `opened` turns true once the enter transition is over, which means
                // the returned pop-up has finished appearing.
                for (QObject* child : view->findChildren<QObject*>())
                    if (child->inherits("QQuickPopup") && child->property("opened").toBool()) opened = child;
                return opened != nullptr;
            },
            2000);
        EXPECT_TRUE(opened) << "nothing opened from " << qPrintable(opener);
        return opened;
    }
    // Opens the first pop-up (popover or menu) below `owner` and returns it.
    QObject* openPopup(QObject* owner) {
        // Calls the pop-up's own open(), so no click or key handling is tested on this way.
        // openWithKeys() is the helper that goes through the opener.
        for (QObject* child : owner->findChildren<QObject*>()) {
            if (!child->inherits("QQuickPopup")) continue;
            QMetaObject::invokeMethod(child, "open");
            waitUntil([child] { return child->property("opened").toBool(); }, 2000);
            return child;
        }
        ADD_FAILURE() << "no pop-up under " << qPrintable(owner->objectName());
        return nullptr;
    }
    QQuickItem* inPopup(QObject* popup, const QString& name) {
        // A pop-up is not an item itself; its visible content hangs from contentItem, so the
        // search starts there. The result is null when the name is not found.
        return popup->property("contentItem").value<QQuickItem*>()->findChild<QQuickItem*>(name);
    }

    // A fixed time for the view, so that what it works out from the time does not change between
    // runs.
    QVariant frozenNow = QDateTime(QDate(2026, 12, 16), QTime(8, 30), QTimeZone::utc());
    ManualClock pollClock;  // the call-application poll's, apart from the health loop's
    std::unique_ptr<ScriptSelectionViewModel> scripts;
    std::unique_ptr<CaptureTargetViewModel> capture;
    // Members are destroyed in reverse order, so the view goes before the window that shows it and
    // the engine that made it.
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> view;
};

TEST_F(HomeViewTest, WideLoadingThenLoaded) {
    // One slow answer of 600 ms leaves the screen in its loading state while the first screenshot,
    // taken after a 50 ms wait, is made.
    backend.setFault("GET", "/v1/dashboard/user/call-history", {.delay = std::chrono::milliseconds(600), .times = 1});
    show(1240);
    screenshot("wide-loading");
    ASSERT_TRUE(waitLoaded());
    // The scripts come from a model of their own, so their loading is waited for separately from
    // the home model's.
    ASSERT_TRUE(waitUntil([this] { return scripts->loadState().kind != ScriptSelectionViewModel::LoadState::Kind::Loading; }));
    EXPECT_TRUE(text("greeting").startsWith("Good "));
    EXPECT_FALSE(find("pinnedStartBar")->property("visible").toBool());
    screenshot("wide-loaded-no-pass");
}

TEST_F(HomeViewTest, StackedPinsTheStartBarUntilScrolledTo) {
    // The pass is stored before the view is shown and dated by the test clock, which lets the
    // session report the pre-flight as passed without running one.
    storePass(backend.state().seatID(), clock.now());
    show(880, 600);
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(waitUntil([this] { return session->hasPassedPreFlight(); }));
    // Time for the layout to settle, as the pin depends on where the start section lies in the
    // scrolled content.
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(view->property("startSectionPinned").toBool());
    screenshot("stacked-pinned");
    auto* flick = view->property("scrollView").value<QObject*>();
    // Setting contentY moves the content at once, without a flick, and brings the start section
    // far enough into view to release the pin.
    flick->setProperty("contentY", 500);
    ASSERT_TRUE(waitUntil([this] { return !view->property("startSectionPinned").toBool(); }, 2000));
    screenshot("stacked-scrolled");
    flick->setProperty("contentY", 1500);
    waitUntil([] { return false; }, 100);
    screenshot("stacked-scrolled-far");
}

// Through the breakpoint and back: the pin follows the card built for each
// arrangement, so the consent row shows once, and the bar covers no card title.
TEST_F(HomeViewTest, ResizingThroughTheBreakpointAndBackKeepsOneConsentRowAndEveryTitleClear) {
    storePass(backend.state().seatID(), clock.now());
    show(1240, 780);
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(waitUntil([this] { return session->hasPassedPreFlight(); }));
    auto* flick = view->property("scrollView").value<QQuickItem*>();
    auto* bar = find<QQuickItem>("pinnedStartBar");
    // The bar, the rows and the titles have different parents, so their rectangles are compared in
    // scene coordinates.
    const auto sceneRect = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    const auto check = [&](const char* size) {
        SCOPED_TRACE(size);
        waitUntil([] { return false; }, 400);  // the bar's 0.18 s motion
        const QRectF viewport = sceneRect(flick);
        int consentRows = 0;
        // The card and the bar can each hold a row of this name, and an item scrolled out of sight
        // still reports itself visible. A row therefore counts only if it also overlaps the area
        // that shows it: the bar for the bar's own row, the scroll viewport for the others.
        for (QQuickItem* row : view->findChildren<QQuickItem*>("consent-attestation-toggle")) {
            const bool inBar = bar->isAncestorOf(row);
            if (row->isVisible() && sceneRect(row).intersects(inBar ? sceneRect(bar) : viewport)) ++consentRows;
        }
        EXPECT_EQ(consentRows, 1);
        // Without a bar no title can be covered. The return leaves this lambda, not the test.
        if (!bar->isVisible()) return;
        for (QQuickItem* title : view->findChildren<QQuickItem*>("cardTitle")) {
            // Hidden titles and those scrolled fully out of the viewport cannot be covered in a
            // way the user sees, so they are passed over.
            if (!title->isVisible() || !sceneRect(title).intersects(viewport)) continue;
            EXPECT_FALSE(sceneRect(title).intersects(sceneRect(bar))) << title->property("text").toString().toStdString();
        }
    };
    check("wide");
    EXPECT_FALSE(view->property("startSectionPinned").toBool());
    screenshot("resize-1-wide");

    window.resize(760, 600);
    view->setSize(QSizeF(760, 600));
    check("narrow");
    EXPECT_TRUE(view->property("startSectionPinned").toBool());
    screenshot("resize-2-narrow-pinned");

    window.resize(1240, 780);
    view->setSize(QSizeF(1240, 780));
    // Back at the first size the same check must hold again, which shows that nothing of the
    // narrow arrangement is left behind.
    check("wide again");
    EXPECT_FALSE(view->property("startSectionPinned").toBool());
    screenshot("resize-3-wide-again");
}

// A banner above the card and the chosen script's chips in it: the layout
// settles (a polish loop is a QML warning, which fails the test) with the
// chips under their label.
TEST_F(HomeViewTest, ScriptChipsUnderABannerStayBelowTheirLabel) {
    storePass(backend.state().seatID(), clock.now());
    // Permission is taken away before the view is shown, so the banner is part of the layout being
    // tested.
    micGranted = false;
    show(1240, 780);
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(waitUntil([this] { return !scripts->items().isEmpty(); }));
    scripts->selectScript(QStringLiteral("0f4a1c2e-7b3d-4e5f-8a9b-1c2d3e4f5a6b"));
    // The preview arrives after the selection. Measuring before its phase names are there would
    // look at the card without the script's content.
    ASSERT_TRUE(waitUntil([this] { return scripts->preview() && !scripts->preview()->phaseNames.isEmpty(); }));
    ASSERT_TRUE(waitUntil([this] { return find("homeBanner")->property("visible").toBool(); }));
    waitUntil([] { return false; }, 300);
    auto* label = find<QQuickItem>("scriptLabel");
    auto* chips = find<QQuickItem>("scriptChips");
    ASSERT_TRUE(label && chips);
    // Compares the top edge of the chips with the bottom edge of the label, both in scene
    // coordinates. A label at y 300 with height 16 asks for chips at 316 or lower.
    EXPECT_GE(chips->mapToScene(QPointF(0, 0)).y(), label->mapToScene(QPointF(0, label->height())).y());
    // Keeps the check above from passing on an empty row, which could sit below the label without
    // showing a chip.
    EXPECT_GT(chips->height(), 0);
    screenshot("wide-banner-script-chips");
}

// The header: the update pill while a version is known and an install action
// exists; the status pill drops the credits, then the headline, as its room
// shrinks, keeping the dot and the chevron.
TEST_F(HomeViewTest, HeaderShowsTheUpdateAndNarrowsThePill) {
    UpdateAvailabilityModel updates;
    show(1240);
    ASSERT_TRUE(waitLoaded());
    view->setProperty("updateAvailability", QVariant::fromValue(&updates));
    // The model lives on the stack, so the JavaScript engine must not become its owner and try to
    // delete it.
    QQmlEngine::setObjectOwnership(&updates, QQmlEngine::CppOwnership);
    // An empty function is enough: the pill needs an action to exist, and this test does not press
    // it.
    view->setProperty("onInstallUpdate", engine.evaluate(QStringLiteral("(function() {})")).toVariant());
    auto* pill = find<QQuickItem>("updatePill");
    // The action is set but no version has been reported yet, so the pill stays hidden.
    EXPECT_FALSE(pill->isVisible());
    updates.didFindValidUpdate(QStringLiteral("2.4.0"));
    ASSERT_TRUE(waitUntil([&] { return pill->isVisible(); }, 2000));
    screenshot("header-update-available");

    auto* cluster = find<QQuickItem>("headerCluster");
    // The pointer over the pill raises its shadow.
    auto* statusPill = find<QQuickItem>("statusPill");
    const QPointF over = statusPill->mapToScene(QPointF(statusPill->width() / 2, statusPill->height() / 2));
    // The move is sent straight to the window with its scene and global positions, so the result
    // does not depend on where the real pointer is.
    QMouseEvent move(QEvent::MouseMove, over, window.mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
    ASSERT_TRUE(waitUntil([&] { return cluster->property("pillRaised").toBool(); }, 2000));
    screenshot("header-status-hover");
    // A point far below the header, so the pill sees the pointer leave.
    const QPointF away(10, 400);
    QMouseEvent leave(QEvent::MouseMove, away, window.mapToGlobal(away), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &leave);
    EXPECT_TRUE(waitUntil([&] { return !cluster->property("pillRaised").toBool(); }, 2000));

    const auto shown = [&](const char* name) { return find<QQuickItem>(name)->isVisible(); };
    EXPECT_TRUE(shown("pillHeadline") && shown("pillCredits"));
    const double full = cluster->property("pillFull").toDouble();
    const double headlineOnly = cluster->property("pillWithHeadline").toDouble();
    // The part of the header's width that goes to everything but the pill. If the cluster is
    // offered 900 and the pill 500, the others take 400.
    const double others = cluster->property("offeredWidth").toDouble() - cluster->property("pillOfferedWidth").toDouble();
    // Leaves the pill one pixel less than its full form needs. With 400 for the others and a full
    // width of 300, the cluster is offered 699 and the pill gets 299.
    cluster->setProperty("offeredWidth", others + full - 1);
    EXPECT_TRUE(shown("pillHeadline"));
    EXPECT_FALSE(shown("pillCredits"));
    screenshot("header-narrow-headline-only");
    // One pixel below what the headline needs, the headline goes and the credits are shown again:
    // the two change places, so the narrower pill still carries a text.
    cluster->setProperty("offeredWidth", others + headlineOnly - 1);
    EXPECT_FALSE(shown("pillHeadline"));
    EXPECT_TRUE(shown("pillCredits"));
    screenshot("header-narrower-credits-only");
}

// At the window's smallest size the header gives way (the status pill first,
// then the date line, then the greeting) and the cards narrow with the
// window: nothing shown reaches past its edges, with or without an update.
TEST_F(HomeViewTest, AtTheMinimumWidthEveryHeaderControlAndCardLiesInsideTheWindow) {
    UpdateAvailabilityModel updates;
    QQmlEngine::setObjectOwnership(&updates, QQmlEngine::CppOwnership);
    storePass(backend.state().seatID(), clock.now());
    show(560, 520);
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(waitUntil([this] { return session->hasPassedPreFlight(); }));
    // The walk below starts from the content item of the scroll view, which is the parent of what
    // it scrolls.
    auto* content = view->property("scrollView").value<QQuickItem*>()->property("contentItem").value<QQuickItem*>();
    const auto outside = [&] {
        waitUntil([] { return false; }, 300);
        QStringList found;  // class, name and horizontal extent of each
        // A std::function, because a lambda has no name of its own by which to call itself.
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            for (QQuickItem* child : item->childItems()) {
                // An item that is hidden or has no width is skipped together with its children.
                if (!child->isVisible() || child->width() <= 0) continue;
                const QRectF box = child->mapRectToScene(QRectF(0, 0, child->width(), child->height()));
                // Half a pixel is allowed for fractional positions. In a window 560 wide, an item
                // from -0.4 to 560.4 passes and one that ends at 561 is reported.
                if (box.left() < -0.5 || box.right() > window.width() + 0.5)
                    found << QStringLiteral("%1 \"%2\" %3..%4")
                                 .arg(QString::fromLatin1(child->metaObject()->className()), child->objectName())
                                 .arg(box.left())
                                 .arg(box.right());
                walk(child);
            }
        };
        walk(content);
        // Returning the offenders as text, not a bool, makes a failed comparison with the empty
        // string print each of them with its extent.
        return found.join(QLatin1Char('\n')).toStdString();
    };
    EXPECT_EQ(outside(), "");
    // Without the update pill there is still room for the credits, so what gives way below is due
    // to the update.
    EXPECT_TRUE(find<QQuickItem>("pillCredits")->isVisible());
    screenshot("min-width-no-update");

    view->setProperty("updateAvailability", QVariant::fromValue(&updates));
    view->setProperty("onInstallUpdate", engine.evaluate(QStringLiteral("(function() {})")).toVariant());
    updates.didFindValidUpdate(QStringLiteral("2.4.0"));
    ASSERT_TRUE(waitUntil([this] { return find<QQuickItem>("updatePill")->isVisible(); }, 2000));
    EXPECT_EQ(outside(), "");
    // The pill has given way to the update, and the greeting is cut only at 0.7 of its size.
    EXPECT_FALSE(find<QQuickItem>("pillHeadline")->isVisible() && find<QQuickItem>("pillCredits")->isVisible());
    auto* greeting = find<QQuickItem>("greeting");
    // fullFont holds the size the greeting has when there is room. The font in use is compared
    // with it to tell how far the text has shrunk.
    const int fullSize = greeting->property("fullFont").value<QFont>().pixelSize();
    EXPECT_LT(greeting->property("font").value<QFont>().pixelSize(), fullSize);
    if (greeting->property("truncated").toBool()) {
        // Cutting is the last resort, so a cut greeting must already be at its smallest size. A
        // full size of 34 gives 23.8, rounded down to 23 pixels.
        EXPECT_EQ(greeting->property("font").value<QFont>().pixelSize(), int(std::floor(fullSize * 0.7)));
    }
    screenshot("min-width-update-available");
}

// While a call is starting the button shows the spinner in place of its icon.
TEST_F(HomeViewTest, StartingShowsTheSpinner) {
    storePass(backend.state().seatID(), clock.now());
    // With the microphone alone as the target, the call can start without a call application being
    // chosen.
    preferences.setCaptureTarget(PersistedCaptureTarget::micOnly());
    // The answer is held back for 1.5 seconds, which keeps the call in its starting state long
    // enough to look at the button.
    backend.setFault("POST", "/v1/calls", {.delay = std::chrono::milliseconds(1500), .times = 1});
    show(1240, 780);
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(waitUntil([this] { return session->hasPassedPreFlight(); }));
    session->setConsentAttestedForNextCall(true);
    auto* spinner = find<QQuickItem>("startSpinner");
    EXPECT_FALSE(spinner->isVisible());
    home->requestStartCall();
    ASSERT_TRUE(waitUntil([&] { return home->isStartingCall(); }, 2000));
    EXPECT_TRUE(spinner->isVisible());
    screenshot("wide-starting");
    // Waits for the delayed answer, so the test does not end with the request still under way.
    ASSERT_TRUE(waitUntil([&] { return !home->isStartingCall(); }, 5000));
}

// The call application chosen from its menu, then the consent row and Start
// clicked at once: each press does what it says. A poll tick that finds the
// same applications leaves the open menu's entries as they are, so a press on
// one is never taken by an entry built under the pointer.
TEST_F(HomeViewTest, ClicksRightAfterChoosingTheCallAppTickAndStart) {
    // The application is listed before the view is shown, so the picker can have its one entry
    // when the menu is opened.
    processes = {AudioProcess{4242, QStringLiteral("Example Call"), QStringLiteral("com.example.CallApp"),
                              QStringLiteral("/opt/example/call"), true}};
    storePass(backend.state().seatID(), clock.now());
    show(1240, 780);
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(waitUntil([this] { return session->hasPassedPreFlight() && capture->pickerApps().size() == 1; }));
    // Within this test `press` is this mouse click and hides the key helper of the same name.
    // Events sent this way are handled before sendEvent returns, so a following click meets the
    // result of the one before. The release carries no held button, as Qt leaves the released one
    // out of that state.
    const auto press = [this](QQuickItem* item) {
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, window.mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &event);
        }
    };
    auto* row = find<QQuickItem>("captureRow");
    QObject* menu = nullptr;
    for (QObject* child : row->findChildren<QObject*>())
        if (child->inherits("QQuickMenu")) menu = child;
    ASSERT_TRUE(menu);
    press(row);
    ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }, 2000));
    // Looks a menu entry up by its text and gives null if none matches. itemAt is called by name
    // through the meta-object, so the menu's C++ type is not needed.
    const auto entry = [&](const QString& text) -> QQuickItem* {
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            if (item && item->property("text").toString() == text) return item;
        }
        return nullptr;
    };
    // A QPointer turns null when its item is deleted, so an entry rebuilt at the same address
    // could not be taken for the old one.
    QPointer<QQuickItem> app = entry(QStringLiteral("Example Call"));
    ASSERT_TRUE(app);
    screenshot("wide-call-app-menu");

    // One tick of the poll, which finds the same application.
    ASSERT_TRUE(waitUntil([this] { return pollClock.pendingSleepers() > 0; }, 2000));
    const std::size_t ticks = pollClock.requestedSleeps().size();
    pollClock.advance(std::chrono::seconds(2));
    // A further sleep request shows that the tick has run its course: with one request before the
    // advance, the second marks the poll going back to sleep.
    ASSERT_TRUE(waitUntil([&] { return pollClock.requestedSleeps().size() > ticks; }, 2000));
    waitUntil([] { return false; }, 50);
    // Compares item pointers, not texts, since a rebuilt entry would have the same text.
    EXPECT_EQ(entry(QStringLiteral("Example Call")), app.data());

    // Emits the entry's signal directly. The two clicks follow without a wait, so they meet the
    // screen exactly as the choice leaves it.
    QMetaObject::invokeMethod(app, "triggered");
    press(find<QQuickItem>("consent-attestation-toggle"));
    press(find<QQuickItem>("startButton"));
    EXPECT_EQ(capture->status().kind, CaptureStatus::Kind::Ready);
    EXPECT_TRUE(session->consentAttestedForNextCall());
    // Exactly one request: the click on Start must get through and must not be sent twice.
    EXPECT_TRUE(waitUntil([this] { return requests(QStringLiteral("POST /v1/calls")) == 1; }, 2000));
    ASSERT_TRUE(waitUntil([&] { return !home->isStartingCall(); }, 5000));
}

// The banner's "Open settings" without a sound settings program says so.
TEST_F(HomeViewTest, OpenSettingsWithoutASoundSettingsProgramSaysSo) {
    storePass(backend.state().seatID(), clock.now());
    micGranted = false;
    soundSettingsInstalled = false;
    show(1240, 780);
    ASSERT_TRUE(waitLoaded());
    auto* banner = find<QQuickItem>("homeBanner");
    ASSERT_TRUE(waitUntil([&] { return banner->isVisible(); }));
    auto* notice = find<QQuickItem>("settingsNotice");
    EXPECT_FALSE(notice->isVisible());
    // The banner keeps its action as a JavaScript function, so calling it does what its button
    // would do.
    banner->property("action").value<QJSValue>().call();
    // The settings pane was asked for although no program could show it; the notice comes from the
    // failed attempt.
    EXPECT_EQ(openedPanes, QStringList{QStringLiteral("Privacy_Microphone")});
    ASSERT_TRUE(waitUntil([&] { return notice->isVisible(); }, 2000));
    EXPECT_TRUE(notice->property("text").toString().startsWith("No sound settings program is installed."));
    screenshot("wide-no-sound-settings");
    soundSettingsInstalled = true;
    // The notice goes after another attempt that finds a program, so the action is run again.
    banner->property("action").value<QJSValue>().call();
    EXPECT_TRUE(waitUntil([&] { return !notice->isVisible(); }, 2000));
}

TEST_F(HomeViewTest, FailingAndExpiredSessions) {
    backend.setFault("GET", "/v1/appointments", {.status = 503});
    backend.setFault("GET", "/v1/dashboard/user/today", {.status = 500});
    backend.setFault("GET", "/healthz", {.status = 503});
    show(1240);
    ASSERT_TRUE(waitUntil([this] { return home->bookedAppointments().isFailed() && home->today().isFailed(); }));
    ASSERT_TRUE(waitUntil([this] { return clock.pendingSleepers() == 1; }));  // the retry's wait
    // The health check reports a failure only after its retry, and that retry waits on the test
    // clock until it is moved here.
    clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(waitUntil([this] { return home->health().isFailed(); }));
    screenshot("wide-failing");

    backend.clearFaults();
    token.reset();
    home->refreshLocalState();
    // The old view is dropped before show() makes the next one, so that two views are not in the
    // window at once.
    view.reset();
    show(1240);
    ASSERT_TRUE(waitUntil([this] { return home->authExpired(); }));
    EXPECT_TRUE(find("authExpiredBanner")->property("visible").toBool());
    // The expired session takes over: its own banner is shown and the general one stays away.
    EXPECT_FALSE(find("homeBanner")->property("visible").toBool());
    screenshot("wide-session-expired");
}

TEST_F(HomeViewTest, EmptyHistoryWelcomesAndPopoverOpens) {
    // Emptied before show(), because the first load decides which banner appears.
    backend.state().callHistory = {};
    backend.state().appointments = {};
    show(1240);
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(waitUntil([this] { return find("homeBanner")->property("visible").toBool(); }));
    EXPECT_EQ(find("homeBanner")->property("headline").toString(), "Welcome to Talvoranex.");
    QObject* popover = openPopup(find("statusPill"));
    ASSERT_TRUE(popover);
    // With the sound server there, the popover has nothing to check again, so the link is hidden.
    EXPECT_FALSE(inPopup(popover, "checkAgainLink")->isVisible());
    screenshot("wide-empty-popover");
}

// No sound server: the popover's lines and the start caption say so in the
// banner's words, and the popover offers a fresh look, not a relaunch.
TEST_F(HomeViewTest, WithoutASoundServerThePopoverAndCaptionSaySoAndCheckAgain) {
    storePass(backend.state().seatID(), clock.now());
    // Both permissions off is what the screen reports as a missing sound server. With the
    // microphone alone off, the banner leads to the settings instead.
    micGranted = false;
    screenGranted = false;
    showForKeys(1240, 780);
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(waitUntil([this] { return session->hasPassedPreFlight(); }));
    const QString noServer = QStringLiteral("No sound server is running");
    EXPECT_EQ(find("homeBanner")->property("headline").toString(), noServer + ".");
    auto* caption = find<QQuickItem>("startBlockReason");
    ASSERT_TRUE(caption && waitUntil([&] { return caption->isVisible(); }));
    // The reason is followed by a link inside the same text, hence the markup in the compared
    // start.
    EXPECT_TRUE(caption->property("text").toString().startsWith(noServer + QString::fromUtf8(" — <a")))
        << qPrintable(caption->property("text").toString());

    QObject* popover = openWithKeys("statusPill");
    ASSERT_TRUE(popover);
    QQuickItem* micLine = inPopup(popover, "microphoneLine");
    // The guard lets a missing line end in the assertion below instead of a null dereference.
    QQuickItem* micDetail = micLine ? micLine->findChild<QQuickItem*>("detail") : nullptr;
    QQuickItem* micSettings = inPopup(popover, "microphoneSettingsLink");
    QQuickItem* checkAgain = inPopup(popover, "checkAgainLink");
    ASSERT_TRUE(micDetail && micSettings && checkAgain);
    EXPECT_EQ(micDetail->property("text").toString(), noServer);
    EXPECT_FALSE(micSettings->isVisible());
    ASSERT_TRUE(checkAgain->isVisible());
    EXPECT_EQ(checkAgain->property("text").toString(), "Just started it? Check again");
    screenshot("wide-popover-no-sound-server");

    // The server started meanwhile: Return on the link reads it again.
    micGranted = true;
    screenGranted = true;
    ASSERT_TRUE(tabTo(window, "checkAgainLink"));
    press(window, Qt::Key_Return);
    // The line is the same item as before, so the popover updates in place while it stays open.
    EXPECT_EQ(micDetail->property("text").toString(), "Granted");
    EXPECT_FALSE(checkAgain->isVisible());
    EXPECT_TRUE(popover->property("opened").toBool());
    screenshot("wide-popover-sound-server-back");
}

// Escape closes each header menu, the popover and each picker menu, and the
// keyboard is back on the control that opened it, not at the window's start.
TEST_F(HomeViewTest, MenusAndThePopoverHandTheKeyboardBackToTheirOpener) {
    showForKeys(1240, 780);
    ASSERT_TRUE(waitLoaded());
    for (const QString opener : {"scriptRow", "captureRow", "micRow", "statusPill", "avatar"}) {
        SCOPED_TRACE(opener.toStdString());
        QObject* popup = openWithKeys(opener);
        ASSERT_TRUE(popup);
        if (opener == "captureRow") screenshot("wide-keyboard-call-app-menu");
        press(window, Qt::Key_Escape);
        // Waits for `visible` and not for `opened`, since a pop-up stays visible until its exit
        // transition has ended.
        ASSERT_TRUE(waitUntil([&] { return !popup->property("visible").toBool(); }, 2000));
        EXPECT_TRUE(focusIsIn(window, opener)) << qPrintable(focusedNames(window).join(' '));
    }
    screenshot("wide-keyboard-back-on-avatar");
}

// The start section's and cards' measures: the consent text's line spacing
// and the tick's easing, the mic-only caption stack, the empty history's line
// spacing, and a popover detail as wide as its line allows.
TEST_F(HomeViewTest, ConsentCaptionEmptyStateAndPopoverDetailMeasures) {
    backend.state().callHistory = {};
    storePass(backend.state().seatID(), clock.now());
    // Long enough to overflow one line of the popover, where the detail must be cut, while the
    // start caption has to carry it whole.
    const QString longName = QStringLiteral("Example Conference Room Client With A Name Far Too Long For One Line");
    preferences.setCaptureTarget(PersistedCaptureTarget::app(QStringLiteral("com.example.Conference"), longName,
                                                             QStringLiteral("/opt/example/conference")));
    showForKeys(1240, 780);
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(waitUntil([this] { return session->hasPassedPreFlight(); }));
    ASSERT_TRUE(tabTo(window, "consent-attestation-toggle"));
    // Every part of the tick eases to its new look: none of fill, border and
    // check mark has reached it as the key goes down; all have after.
    auto* checkbox = find<QQuickItem>("consentCheckbox");
    auto* checkmark = find<QQuickItem>("consentCheckmark");
    ASSERT_TRUE(checkbox && checkmark);
    // The look as three strings: fill and border colour with alpha first, then the opacity of the
    // mark. Joined, they make a readable failure message.
    const auto tickLook = [&] {
        return QStringList{
            checkbox->property("color").value<QColor>().name(QColor::HexArgb),
            checkbox->property("border").value<QObject*>()->property("color").value<QColor>().name(QColor::HexArgb),
            QString::number(checkmark->opacity())};
    };
    EXPECT_EQ(tickLook(), (QStringList{"#ffffffff", "#ffe2deda", "0"}));
    // The final border has the same colour as the first but alpha 00, so it fades out without
    // changing its hue.
    const QStringList ticked{"#ff1b1d24", "#00e2deda", "1"};
    // A bare key click, followed at once by the reading below. A wait in between would let the
    // animation move on and could hide the difference between easing and jumping.
    QTest::keyClick(&window, Qt::Key_Space);
    ASSERT_TRUE(session->consentAttestedForNextCall());
    const QStringList changing = tickLook();
    // Compared part by part, so that one part jumping to its end value is not hidden by the others
    // still moving.
    for (int part = 0; part < 3; ++part) EXPECT_NE(changing[part], ticked[part]) << part;
    EXPECT_TRUE(waitUntil([&] { return tickLook() == ticked; }, 1000)) << qPrintable(tickLook().join(' '));
    // The check mark is drawn bold: a quarter more light on the box than the
    // same mark at the regular weight. Measured in the pinned bar, which
    // covers the card's row at this size.
    auto* pinnedBox = find<QQuickItem>("pinnedStartBar")->findChild<QQuickItem*>("consentCheckbox");
    auto* pinnedMark = pinnedBox->findChild<QQuickItem*>("consentCheckmark");
    ASSERT_TRUE(pinnedBox->isVisible() && pinnedMark);
    // Adds up how much brighter than the box each pixel of the mark is. On a fill of 29, a pixel
    // of 229 adds 200 and a bare one adds nothing, so thicker strokes give a larger sum. Scene
    // coordinates serve as pixel indices, which takes a device pixel ratio of 1.
    const auto markInk = [&] {
        const QImage frame = window.grabWindow();
        // Rounds outwards to whole pixels, so the soft edges of the glyph are counted.
        const QRect mark = pinnedMark->mapRectToScene(QRectF(0, 0, pinnedMark->width(), pinnedMark->height())).toAlignedRect();
        int fill = 255;  // the box's own fill, the darkest pixel round the glyph
        for (int y = mark.top(); y <= mark.bottom(); ++y)
            for (int x = mark.left(); x <= mark.right(); ++x) fill = std::min(fill, qGray(frame.pixel(x, y)));
        qint64 ink = 0;
        for (int y = mark.top(); y <= mark.bottom(); ++y)
            for (int x = mark.left(); x <= mark.right(); ++x) ink += qGray(frame.pixel(x, y)) - fill;
        return ink;
    };
    const qint64 shownInk = markInk();
    const QFont shownFont = pinnedMark->property("font").value<QFont>();
    QFont regular = shownFont;
    regular.setWeight(QFont::Normal);
    // The same item is drawn again with only the weight changed, so position, size and colour
    // cannot account for the difference. The font is put back after the measurement.
    pinnedMark->setProperty("font", regular);
    const qint64 regularInk = markInk();
    pinnedMark->setProperty("font", shownFont);
    // Multiplied before it is divided, as 5 / 4 alone would be 1 in whole numbers. A regular mark
    // of 1000 asks for more than 1250.
    EXPECT_GT(shownInk, regularInk * 5 / 4) << shownInk << " against " << regularInk;

    // In fixed mode lineHeight is in pixels, so taking off the font's own height leaves the added
    // spacing: a font 18 high with a line height of 24.875 gives 6.875. In proportional mode the
    // number would be a factor and the subtraction meaningless.
    const auto extraLineSpacing = [](QQuickItem* text) {
        EXPECT_EQ(text->property("lineHeightMode").toInt(), 1);  // Text.FixedHeight
        return text->property("lineHeight").toDouble() - QFontMetricsF(text->property("font").value<QFont>()).height();
    };
    auto* consentText = find<QQuickItem>("consentText");
    auto* emptyBody = find<QQuickItem>("emptyBody");
    auto* tick = find("tickAnimation");
    ASSERT_TRUE(consentText && emptyBody && tick);
    EXPECT_DOUBLE_EQ(extraLineSpacing(consentText), 6.875);
    EXPECT_DOUBLE_EQ(extraLineSpacing(emptyBody), 4);
    EXPECT_EQ(tick->property("easing").value<QEasingCurve>().type(), QEasingCurve::InOutQuad);

    auto* reason = find<QQuickItem>("startBlockReason");
    auto* micOnly = find<QQuickItem>("micOnlyStart");
    ASSERT_TRUE(reason && micOnly && waitUntil([&] { return micOnly->isVisible(); }));
    // The block reason names the chosen application, and the start with the microphone alone is
    // offered beneath it.
    EXPECT_TRUE(reason->property("text").toString().contains(longName));
    // The gap from the bottom of the reason to the top of the offer. With the reason at y 10 and
    // 16 high, the offer has to be at 30.
    EXPECT_DOUBLE_EQ(micOnly->y() - (reason->y() + reason->height()), 4);
    screenshot("wide-consent-ticked-mic-only-offer");

    QObject* popover = openWithKeys("statusPill");
    ASSERT_TRUE(popover);
    QQuickItem* line = inPopup(popover, "callAppLine");
    auto* detail = line ? line->findChild<QQuickItem*>("detail") : nullptr;
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->property("truncated").toBool());
    // Being cut is not enough, as a detail that is too narrow would be cut too. It must also reach
    // the right end of its line.
    EXPECT_DOUBLE_EQ(detail->x() + detail->width(), line->width());
    EXPECT_GT(detail->width(), 180);
    screenshot("wide-popover-long-call-app");
}

// A card header keeps its whole title where there is room; narrower than
// its two texts, it cuts the title, never the gap.
TEST(HomeCardHeaderView, KeepsTheWholeTitleWhereItFitsAndTheGapWhenNarrow) {
    for (const int width : {600, 160}) {
        SCOPED_TRACE(width);
        QmlViewWindow view(QStringLiteral("Home"), QStringLiteral("HomeCardHeader.qml"),
                           {{"title", QStringLiteral("Next up")}, {"trailing", QStringLiteral("12 meetings recorded")}},
                           QSize(width, 40));
        ASSERT_TRUE(view.root);
        // Sets the width on the root itself, so the header is laid out at exactly the width under
        // test.
        view.root->setWidth(width);
        waitUntil([] { return false; }, 50);
        auto* title = view.find("cardTitle");
        auto* trailing = view.find("cardTrailing");
        ASSERT_TRUE(title && trailing);
        // One check for both rounds: the title must be cut at 160 and must be whole at 600.
        EXPECT_EQ(title->property("truncated").toBool(), width == 160);
        EXPECT_DOUBLE_EQ(trailing->x() + trailing->width(), width);
        // The gap between the two texts is at least 22 pixels at both widths, so the narrow header
        // takes the missing room from the title.
        EXPECT_GE(trailing->x() - (title->x() + title->width()), 2 * 11);
        view.screenshot(QStringLiteral("card-header-%1").arg(width));
    }
}

TEST_F(HomeViewTest, MicrophoneMenuListsDevicesAndStoresTheChoice) {
    // Stored before the view exists, so the row starts with a choice whose device is not listed.
    preferences.setRepMicDeviceUID(QStringLiteral("alsa_input.usb-headset"));
    show(1240);
    ASSERT_TRUE(waitLoaded());
    auto* mic = find<MicrophoneChoice>("microphoneChoice");
    ASSERT_TRUE(mic);
    QObject* row = find("micRow");
    ASSERT_TRUE(row);
    // No listed device carries the stored UID yet.
    EXPECT_EQ(row->property("value").toString(), "System Default");

    // Both devices are new to the row, and the stored one is among them. Setting the source is
    // followed by an explicit reload, after which the stored choice is shown by its name.
    mic->setDeviceSource([] {
        return QList<AudioInputDevice>{{"alsa_input.usb-headset", "USB Headset"}, {"alsa_input.pci-builtin", "Built-in Audio"}};
    });
    mic->reloadDevices();
    EXPECT_EQ(row->property("value").toString(), "USB Headset");

    // One call has to do two things: change the row's text and write the new UID to the
    // preferences.
    mic->selectMic(QStringLiteral("alsa_input.pci-builtin"));
    EXPECT_EQ(row->property("value").toString(), "Built-in Audio");
    EXPECT_EQ(preferences.repMicDeviceUID(), std::optional<QString>("alsa_input.pci-builtin"));
    QObject* menu = openPopup(row);
    ASSERT_TRUE(menu);
    // openPopup() takes the first pop-up it finds below the row, so its name is checked before its
    // entries are read.
    EXPECT_EQ(menu->objectName(), "micMenu");
    // The entry in force carries the checkmark, and only it.
    QStringList marked;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        // An entry without a `marked` property gives an invalid value, which reads as false. The
        // loop goes on after a hit, so a second mark would show up in the list.
        if (item && item->property("marked").toBool()) marked << item->property("text").toString();
    }
    EXPECT_EQ(marked, QStringList{"Built-in Audio"});
    screenshot("wide-microphone-menu");
}

// The wide grid alone, over two plain columns of known natural heights.
TEST(HomeWideGridItem, StretchesTheRailToTheOfferedHeightAndTheColumnToTheRail) {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The column's height is bound to a property of the root, which lets the test change the
    // natural height from C++ while the grid is on screen.
    component.setData(R"(
        import QtQuick
        import Talvoranex.Home
        HomeWideGrid {
            railWidth: 440; spacing: 16; width: 1196
            Item { implicitHeight: 300 }
            Item { implicitHeight: columnHeight }
            property real columnHeight: 200
        })",
                      QUrl());
    QQuickWindow window;
    std::unique_ptr<QQuickItem> grid(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(grid) << component.errorString().toStdString();
    grid->setParentItem(window.contentItem());
    window.resize(1240, 900);
    window.show();
    // The grid gets time to lay itself out again after a change; sizes read at once could still be
    // the old ones.
    const auto settle = [&] { waitUntil([] { return false; }, 50); };
    settle();
    // Child items come in the order they are declared: the rail first, then the column.
    QQuickItem* rail = grid->childItems().at(0);
    QQuickItem* column = grid->childItems().at(1);
    EXPECT_EQ(grid->implicitHeight(), 300);  // the taller natural height
    EXPECT_EQ(rail->size(), QSizeF(440, 300));
    // The column starts after the rail and the gap, at 440 + 16 = 456.
    EXPECT_EQ(column->position(), QPointF(456, 0));
    // The column takes what is left of the width, 1196 - 440 - 16 = 740, and the height of the
    // rail instead of its own 200.
    EXPECT_EQ(column->size(), QSizeF(740, 300));

    // Offered more than either: the rail takes it, the column follows the rail.
    grid->setProperty("offeredHeight", 700);
    settle();
    EXPECT_EQ(grid->implicitHeight(), 700);
    EXPECT_EQ(rail->height(), 700);
    EXPECT_EQ(column->height(), 700);

    // A taller column: the rail keeps the offered height.
    grid->setProperty("columnHeight", 900);
    settle();
    // The grid's height is the largest of the three: 300 for the rail, 700 offered and 900 for the
    // column. The rail does not grow with the column, so stretching goes one way.
    EXPECT_EQ(grid->implicitHeight(), 900);
    EXPECT_EQ(rail->height(), 700);
    EXPECT_EQ(column->height(), 900);

    // Narrower than the rail and the gap: the column gets no width.
    grid->setWidth(300);
    settle();
    // 300 - 440 - 16 would be -156, so the width has to stop at zero.
    EXPECT_EQ(column->width(), 0);
}

}  // namespace
}  // namespace tx::test
