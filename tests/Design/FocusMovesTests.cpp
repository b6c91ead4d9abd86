#include "Design/FocusMoves.h"
#include "Design/KeyboardFocus.h"
#include "Design/ReturnKeyActivation.h"
#include "FocusWalk.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace tx;

// Two screens behind a Loader, under a modal dialog and a menu-like popup,
// both holding the keyboard while open. The first screen's opener can be
// hidden, disabled or swapped in its pane for a narrower control, which lets
// its sibling slide under where it was; the whole pane can be swapped for
// another; that screen has a popup of its own, opened by the mouse alone. The second screen may take the keyboard as it
// shows, as a screen's first focus does.
constexpr auto popupScene = R"(
    import QtQuick
    import QtQuick.Controls.Basic
    import QtQuick.Window
    import Talvoranex.Design
    Window {
        width: 420; height: 320; visible: true
        property bool secondScreen: false
        property bool secondTakesKeyboard: false
        property bool openerSwapped: false
        property bool paneSwapped: false
        property bool openerHidden: false
        property bool openerDisabled: false
        property bool targetHidden: false
        property int clicks: 0
        property int okClicks: 0
        Loader {
            objectName: "screens"
            anchors.fill: parent
            sourceComponent: secondScreen ? second : first
        }
        Component {
            id: first
            Column {
                objectName: "screen"
                Button { objectName: "first"; text: "First"; onClicked: clicks++ }
                Loader {
                    objectName: "paneSlot"
                    sourceComponent: paneSwapped ? otherPane : pane
                }
                Button { objectName: "target"; text: "Target"; visible: !targetHidden }
                TextField { objectName: "field"; width: 200 }
                Rectangle {
                    objectName: "screenMenuOpener"
                    width: 80; height: 24
                    TapHandler { onTapped: screenMenu.open() }
                }
                Popup {
                    id: screenMenu
                    objectName: "screenMenu"
                    readonly property PopupFocusReturn focusReturn: PopupFocusReturn { popup: screenMenu }
                    focus: true
                    closePolicy: Popup.CloseOnEscape
                    onAboutToShow: screenEntry.focus = true
                    contentItem: Button { id: screenEntry; objectName: "screenEntry"; text: "Screen entry" }
                }
            }
        }
        Component {
            id: second
            Column {
                objectName: "secondScreen"
                Component.onCompleted: if (secondTakesKeyboard) FocusMoves.moveTo(secondFirst)
                Button { id: secondFirst; objectName: "secondFirst"; text: "Second"; width: 200; onClicked: clicks++ }
                Button { objectName: "secondNext"; text: "Next"; width: 200; onClicked: clicks++ }
                Rectangle {
                    objectName: "menuOpener"
                    width: 80; height: 24
                    TapHandler { onTapped: menu.open() }
                }
            }
        }
        Component {
            id: pane
            Row {
                objectName: "pane"
                Loader {
                    objectName: "openerSlot"
                    sourceComponent: openerSwapped ? replacement : original
                }
                Button { objectName: "sibling"; text: "Sibling"; width: 200; onClicked: clicks++ }
            }
        }
        Component {
            id: otherPane
            Button { objectName: "otherPane"; text: "Other"; width: 200; onClicked: clicks++ }
        }
        Component {
            id: original
            Button {
                objectName: "opener"; text: "Open"; width: 200
                visible: !openerHidden; enabled: !openerDisabled
                onClicked: dialog.open()
            }
        }
        Component {
            id: replacement
            Button { objectName: "replacement"; text: "R"; width: 40; onClicked: clicks++ }
        }
        Dialog {
            id: dialog
            objectName: "dialog"
            readonly property PopupFocusReturn focusReturn: PopupFocusReturn { popup: dialog }
            x: 100; y: 150
            modal: true
            focus: true
            closePolicy: Popup.CloseOnEscape
            onAboutToShow: ok.focus = true
            contentItem: Row {
                Button { id: ok; objectName: "ok"; text: "OK"; onClicked: { okClicks++; dialog.close() } }
                Button { objectName: "cancel"; text: "Cancel"; onClicked: dialog.close() }
            }
        }
        Popup {
            id: menu
            objectName: "menu"
            readonly property PopupFocusReturn focusReturn: PopupFocusReturn { popup: menu }
            x: 220; y: 0
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            onAboutToShow: entry.focus = true
            contentItem: Button { id: entry; objectName: "entry"; text: "Entry" }
        }
    }
)";

class FocusMovesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReturnKeyActivation::install(*QCoreApplication::instance());
        KeyboardFocus::install(*QCoreApplication::instance());
        QQmlComponent component(&engine);
        component.setData(popupScene, QUrl());
        root.reset(component.create());
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    QQuickItem* item(const char* name) const { return window->findChild<QQuickItem*>(name); }
    QObject* popup(const char* name) const { return root->findChild<QObject*>(name); }
    std::string focused() const {
        return window->activeFocusItem() ? window->activeFocusItem()->objectName().toStdString() : std::string();
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window, key, modifiers);
        QTest::qWait(20);
    }
    // The focused control's name; "" when the keyboard is on no control.
    std::string control() const {
        const QQuickItem* focus = test::focusedControl(*window);
        return focus ? focus->objectName().toStdString() : std::string();
    }
    void clickOn(const char* name) {
        QQuickItem* target = item(name);
        QTest::mouseClick(window, Qt::LeftButton, {}, target->mapToScene(target->boundingRect().center()).toPoint());
    }
    bool isOpen(const char* name) const { return popup(name)->property("visible").toBool(); }
    // Opens the dialog from the opener by keys and waits until OK has the keyboard.
    ::testing::AssertionResult openDialog() {
        item("opener")->forceActiveFocus();
        key(Qt::Key_Space);
        if (QTest::qWaitFor([&] { return focused() == "ok"; }, 2000)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the keyboard is on \"" << focused() << "\"";
    }
    // The window's menu opened by a click on the second screen's opener, which
    // takes no keyboard, then closed with Escape.
    ::testing::AssertionResult menuOpenedByMouseThenEscaped() {
        clickOn("menuOpener");
        if (!QTest::qWaitFor([&] { return focused() == "entry"; }, 2000))
            return ::testing::AssertionFailure() << "the menu did not take the keyboard: \"" << focused() << "\"";
        key(Qt::Key_Escape);
        if (!closes("menu")) return ::testing::AssertionFailure() << "Escape left the menu open";
        return ::testing::AssertionSuccess();
    }
    // Lets the window lay out what changed, as it has before the next key.
    static void settle() { QTest::qWait(50); }
    bool closes(const char* name) {
        return QTest::qWaitFor([&] { return !isOpen(name); }, 2000);
    }

    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
};

// A move nobody keyed waits while the dialog holds the keyboard: Tab,
// Shift+Tab and Return stay with the dialog, and the move is made as it closes.
TEST_F(FocusMovesTest, AMoveWaitsWhileTheDialogHoldsTheKeyboard) {
    ASSERT_TRUE(openDialog());
    EXPECT_EQ(FocusMoves::focusedItem(window), item("opener"));
    FocusMoves::moveTo(item("target"));
    EXPECT_EQ(focused(), "ok");
    EXPECT_EQ(FocusMoves::focusedItem(window), item("target"));
    EXPECT_TRUE(FocusMoves::isWithin(item("screen")));
    EXPECT_FALSE(FocusMoves::isWithin(item("pane")));
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), "cancel");
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), "ok");
    // A move inside the dialog is made at once.
    FocusMoves::moveTo(item("cancel"));
    EXPECT_EQ(focused(), "cancel");
    key(Qt::Key_Tab);
    key(Qt::Key_Return);
    EXPECT_EQ(root->property("okClicks").toInt(), 1);
    ASSERT_TRUE(closes("dialog"));
    EXPECT_EQ(focused(), "target");
    EXPECT_EQ(FocusMoves::focusedItem(window), item("target"));

    // With no popup open a move is made at once.
    FocusMoves::moveTo(item("first"));
    EXPECT_EQ(focused(), "first");
}

// Where the keyboard goes as the dialog closes by Escape, by what happened
// before it opened and under it; "" is no control. A control only hidden or
// disabled gets the keyboard back once it can take it, not a neighbour. With
// the keyboard on no control as it opens, no control gets it after.
TEST_F(FocusMovesTest, TheKeyboardComesBackToTheOpenerOrTheControlInItsPlace) {
    struct Case {
        const char* name;
        std::function<void()> whileOpen;
        const char* landsOn;
        std::function<void()> afterClose = {};
        const char* thenOn = nullptr;
        // Run with the keyboard on the opener; the dialog then opens by itself.
        std::function<void()> beforeOpen = {};
    };
    const auto set = [this](const char* flag, bool on) { return [=, this] { root->setProperty(flag, on); }; };
    const auto moveTo = [this](const char* name) { return [=, this] { FocusMoves::moveTo(item(name)); }; };
    const Case cases[] = {
        {"nothing moved: back to the opener", [] {}, "opener"},
        {"the opener swapped: the control in its place, not the sibling now over most of it", set("openerSwapped", true),
         "replacement"},
        {"the opener disabled: back to it once enabled", set("openerDisabled", true), "", set("openerDisabled", false), "opener"},
        {"the opener hidden: back to it once shown", set("openerHidden", true), "", set("openerHidden", false), "opener"},
        {"the waiting move's control hidden: back to the opener",
         [&] {
             moveTo("target")();
             set("targetHidden", true)();
         },
         "opener"},
        {"two moves waited: the last",
         [&] {
             moveTo("first")();
             moveTo("field")();
         },
         "field"},
        {"the opener's screen replaced: no control", set("secondScreen", true), ""},
        {.name = "the control with the keyboard swapped before it opened: no control, not the one in its place",
         .whileOpen = [] {},
         .landsOn = "",
         .beforeOpen = set("openerSwapped", true)},
        {.name = "that, and then the pane the keyboard was left in swapped: still no control",
         .whileOpen = set("paneSwapped", true),
         .landsOn = "",
         .beforeOpen = set("openerSwapped", true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* flag :
             {"secondScreen", "openerSwapped", "paneSwapped", "openerHidden", "openerDisabled", "targetHidden"})
            root->setProperty(flag, false);
        root->setProperty("clicks", 0);
        QTest::qWait(20);
        if (c.beforeOpen) {
            item("opener")->forceActiveFocus();
            c.beforeOpen();
            settle();
            QMetaObject::invokeMethod(popup("dialog"), "open");
            ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == "ok"; }, 2000));
        } else {
            ASSERT_TRUE(openDialog());
        }
        c.whileOpen();
        settle();
        EXPECT_EQ(focused(), "ok");
        key(Qt::Key_Escape);
        ASSERT_TRUE(closes("dialog"));
        EXPECT_EQ(control(), c.landsOn);
        if (c.afterClose) {
            c.afterClose();
            EXPECT_TRUE(QTest::qWaitFor([&] { return control() == c.thenOn; }, 1000)) << control();
        }
        // With no control, Return presses nothing.
        if (control().empty()) {
            key(Qt::Key_Return);
            EXPECT_EQ(root->property("clicks").toInt(), 0);
        }
    }
}

// The control that had the keyboard left with its screen, and the new
// screen took none: a popup opened by the mouse there gives back no control,
// so Return presses nothing and Tab starts at the screen's first control.
TEST_F(FocusMovesTest, NoControlBeforeAMouseOpenedPopupMeansNoControlAfterIt) {
    item("first")->forceActiveFocus();
    root->setProperty("secondScreen", true);
    QTest::qWait(20);
    ASSERT_EQ(control(), "");
    ASSERT_TRUE(menuOpenedByMouseThenEscaped());
    EXPECT_EQ(control(), "");
    key(Qt::Key_Return);
    EXPECT_EQ(root->property("clicks").toInt(), 0);
    key(Qt::Key_Tab);
    EXPECT_EQ(control(), "secondFirst");
}

// A popup that goes without closing, left behind with its screen, holds the
// keyboard no more: the new screen's first focus is made, and a later popup
// goes back to its own opener, not to that old move.
TEST_F(FocusMovesTest, APopupLeftBehindWithItsScreenHoldsNothing) {
    item("first")->forceActiveFocus();
    clickOn("screenMenuOpener");
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == "screenEntry"; }, 2000));
    root->setProperty("secondTakesKeyboard", true);
    root->setProperty("secondScreen", true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return control() == "secondFirst"; }, 1000)) << focused();
    key(Qt::Key_Return);
    EXPECT_EQ(root->property("clicks").toInt(), 1);

    key(Qt::Key_Tab);
    ASSERT_EQ(control(), "secondNext");
    ASSERT_TRUE(menuOpenedByMouseThenEscaped());
    EXPECT_EQ(control(), "secondNext");
}

// A click outside a popup that lets it through puts the keyboard where it
// clicked; a move that waited does not take it away.
TEST_F(FocusMovesTest, AClickOutsideThePopupWinsOverAWaitingMove) {
    item("first")->forceActiveFocus();
    QMetaObject::invokeMethod(popup("menu"), "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == "entry"; }, 2000));
    FocusMoves::moveTo(item("target"));
    EXPECT_EQ(focused(), "entry");
    clickOn("field");
    ASSERT_TRUE(closes("menu"));
    EXPECT_EQ(focused(), "field");

    // Closed by Escape, the menu hands the keyboard to the move that waited.
    QMetaObject::invokeMethod(popup("menu"), "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == "entry"; }, 2000));
    FocusMoves::moveTo(item("target"));
    key(Qt::Key_Escape);
    ASSERT_TRUE(closes("menu"));
    EXPECT_EQ(focused(), "target");
}

// The same holds for a popup hidden with its window or destroyed while
// open: the move that waited on it is made then, and the next at once.
TEST_F(FocusMovesTest, APopupGoneWithItsWindowOrDestroyedHoldsNothing) {
    struct Case {
        const char* name;
        std::function<void()> go;
    };
    const Case cases[] = {
        {"hidden with its window", [this] { window->hide(); }},
        {"destroyed", [this] { delete popup("menu"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        item("first")->forceActiveFocus();
        QMetaObject::invokeMethod(popup("menu"), "open");
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == "entry"; }, 2000));
        FocusMoves::moveTo(item("target"));
        ASSERT_EQ(focused(), "entry");
        c.go();
        EXPECT_EQ(focused(), "target");
        FocusMoves::moveTo(item("field"));
        EXPECT_EQ(focused(), "field");
        // A window shown again still shows its menu: Qt leaves it open.
        window->show();
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        if (popup("menu")) QMetaObject::invokeMethod(popup("menu"), "close");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !popup("menu") || !isOpen("menu"); }, 2000));
    }
}

}  // namespace
