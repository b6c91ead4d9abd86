#include "Design/FocusMoves.h"
#include "Design/KeyboardFocus.h"
#include "Design/ReturnKeyActivation.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace tx;

// A screen under a modal dialog and a menu-like popup, both holding the
// keyboard while open; the control that opens them can be hidden or swapped
// for another in its place.
constexpr auto popupScene = R"(
    import QtQuick
    import QtQuick.Controls.Basic
    import QtQuick.Window
    import Talvoranex.Design
    Window {
        width: 420; height: 320; visible: true
        property bool openerSwapped: false
        property bool openerHidden: false
        property bool targetHidden: false
        property int okClicks: 0
        Column {
            objectName: "screen"
            Button { objectName: "first"; text: "First" }
            Row {
                objectName: "pane"
                Loader {
                    objectName: "openerSlot"
                    sourceComponent: openerSwapped ? replacement : original
                }
                Button { objectName: "sibling"; text: "Sibling" }
            }
            Button { objectName: "target"; text: "Target"; visible: !targetHidden }
            TextField { objectName: "field"; width: 200 }
        }
        Component {
            id: original
            Button { objectName: "opener"; text: "Open"; visible: !openerHidden; onClicked: dialog.open() }
        }
        Component {
            id: replacement
            Button { objectName: "replacement"; text: "Replacement" }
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
        FocusMoves::install(*QCoreApplication::instance());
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
    QString focused() const { return window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString(); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window, key, modifiers);
        QTest::qWait(20);
    }
    bool isOpen(const char* name) const { return popup(name)->property("visible").toBool(); }
    // Opens the dialog from the opener by keys and waits until OK has the keyboard.
    ::testing::AssertionResult openDialog() {
        item("opener")->forceActiveFocus();
        key(Qt::Key_Space);
        if (QTest::qWaitFor([&] { return focused() == "ok"; }, 2000)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the keyboard is on \"" << focused().toStdString() << "\"";
    }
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

// Where the keyboard goes as the dialog closes by Escape, by what happened under it.
TEST_F(FocusMovesTest, TheKeyboardComesBackToAControlThatShows) {
    struct Case {
        const char* name;
        std::function<void(QObject& root)> whileOpen;
        const char* landsOn;
    };
    const auto moveTo = [this](const char* name) { return [this, name](QObject&) { FocusMoves::moveTo(item(name)); }; };
    const Case cases[] = {
        {"nothing moved: back to the opener", [](QObject&) {}, "opener"},
        {"the opener swapped: the control in its place", [](QObject& r) { r.setProperty("openerSwapped", true); }, "replacement"},
        {"the opener hidden: the first control of its pane", [](QObject& r) { r.setProperty("openerHidden", true); }, "sibling"},
        {"the waiting move's control hidden: back to the opener",
         [&](QObject& r) {
             moveTo("target")(r);
             r.setProperty("targetHidden", true);
         },
         "opener"},
        {"two moves waited: the last",
         [&](QObject& r) {
             moveTo("first")(r);
             moveTo("field")(r);
         },
         "field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* flag : {"openerSwapped", "openerHidden", "targetHidden"}) root->setProperty(flag, false);
        ASSERT_TRUE(openDialog());
        c.whileOpen(*root);
        EXPECT_EQ(focused(), "ok");
        key(Qt::Key_Escape);
        ASSERT_TRUE(closes("dialog"));
        EXPECT_EQ(focused(), c.landsOn);
    }

    // The opener swapped before the dialog opened (an answer that came later):
    // the keyboard fell to the opener's container, and comes back to the
    // control in the opener's place, not to that container.
    root->setProperty("openerSwapped", false);
    item("opener")->forceActiveFocus();
    root->setProperty("openerSwapped", true);
    EXPECT_EQ(focused(), "openerSlot");
    QMetaObject::invokeMethod(popup("dialog"), "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == "ok"; }, 2000));
    key(Qt::Key_Escape);
    ASSERT_TRUE(closes("dialog"));
    EXPECT_EQ(focused(), "replacement");
}

// A click outside a popup that lets it through puts the keyboard where it
// clicked; a move that waited does not take it away.
TEST_F(FocusMovesTest, AClickOutsideThePopupWinsOverAWaitingMove) {
    item("first")->forceActiveFocus();
    QMetaObject::invokeMethod(popup("menu"), "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == "entry"; }, 2000));
    FocusMoves::moveTo(item("target"));
    EXPECT_EQ(focused(), "entry");
    QQuickItem* field = item("field");
    QTest::mouseClick(window, Qt::LeftButton, {}, field->mapToScene(field->boundingRect().center()).toPoint());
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

}  // namespace
