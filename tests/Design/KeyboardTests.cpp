/*
 * Drives a small QML window with real key and mouse events and checks which control acts and
 * whether a focus ring shows. Every test builds its own scene through loadKeyboardScene, which
 * installs the two application-wide behaviours before the window exists, so a QGuiApplication must
 * already be running. The tests then find controls and click counters by their QML property names.
 * The last test takes the ring's colour from the live scene and measures its contrast against the
 * surface tokens with luminance, over and contrast.
 */
#include "Design/DesignTokens.h"
#include "Design/KeyboardFocus.h"
#include "Design/ReturnKeyActivation.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace tx;

// The property names declared on the Window are the strings that item() and count() look up, so
// renaming one here means renaming it in the tests. Clicking "Leave" activates the Loader inside
// the click handler, and the new button takes the focus as soon as it is completed. That
// reproduces a screen change in the middle of a key press.
constexpr auto keyboardScene = R"(
    import QtQuick
    import QtQuick.Controls.Basic
    import QtQuick.Window
    import Talvoranex.Design
    Window {
        width: 300; height: 200; visible: true
        property int clicks: 0
        property int fieldReturns: 0
        property alias button: button
        property alias check: check
        property alias field: field
        property alias ring: ring
        property alias leave: leave
        property alias nextScreen: nextScreen
        property int leaves: 0
        property int nextClicks: 0
        Column {
            Button { id: button; objectName: "button"; text: "Save"; onClicked: clicks++
                     WarmFocusRing { id: ring; showing: button.activeFocus } }
            CheckBox { id: check; objectName: "check"; text: "Remember" }
            TextField { id: field; objectName: "field"; Keys.onReturnPressed: fieldReturns++ }
            // Leaves for the next screen, which focuses its first control on arrival.
            Button { id: leave; text: "Leave"; onClicked: { leaves++; nextScreen.active = true } }
            Loader {
                id: nextScreen
                active: false
                sourceComponent: Button {
                    id: next
                    text: "Next"
                    property alias ring: nextRing
                    onClicked: nextClicks++
                    Component.onCompleted: forceActiveFocus()
                    WarmFocusRing { id: nextRing; showing: next.activeFocus }
                }
            }
        }
    }
)";

// Members are destroyed in reverse order, so root and the items under it go before the engine that
// runs them. Keep engine declared first.
struct KeyboardScene {
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    // Points into the tree that root owns, and stays null when the scene did not load or its root
    // is no window.
    QQuickWindow* window = nullptr;

    // Gives null for an unknown name or a property that holds no QQuickItem.
    QQuickItem* item(const char* name) const { return root->property(name).value<QQuickItem*>(); }
    // An unknown name reads as 0, because an invalid QVariant converts to 0.
    int count(const char* name) const { return root->property(name).toInt(); }
};

// Both installs run again for every scene, and one test has two scenes alive at once, so install
// has to bear repeated calls on the same application object.
std::unique_ptr<KeyboardScene> loadKeyboardScene() {
    ReturnKeyActivation::install(*QCoreApplication::instance());
    KeyboardFocus::install(*QCoreApplication::instance());
    auto loaded = std::make_unique<KeyboardScene>();
    QQmlComponent component(&loaded->engine);
    component.setData(keyboardScene, QUrl());
    loaded->root.reset(component.create());
    // ADD_FAILURE records the QML error but does not return. The cast below then gives a null
    // window, which is why each test asserts the window before using it.
    if (!loaded->root) ADD_FAILURE() << component.errorString().toStdString();
    loaded->window = qobject_cast<QQuickWindow*>(loaded->root.get());
    if (loaded->window) {
        // Active focus of an item depends on the window's own focus, so the window is activated
        // and on screen before a test sends events to it.
        loaded->window->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(loaded->window));
    }
    return loaded;
}

TEST(KeyboardActivation, ReturnAndEnterActivateTheFocusedButtonAsSpaceDoes) {
    auto loaded = loadKeyboardScene();
    ASSERT_TRUE(loaded->window);
    QQuickItem* button = loaded->item("button");
    QQuickItem* check = loaded->item("check");
    button->forceActiveFocus();

    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // A running total, not the clicks of this one key: the first three keys raise it to 1, 2
        // and 3, and the two modified Returns leave it at 3. Reordering the cases changes the
        // expected numbers.
        int clicksAfter;
    };
    const Case cases[] = {
        {"Space", Qt::Key_Space, Qt::NoModifier, 1},
        {"Return", Qt::Key_Return, Qt::NoModifier, 2},
        {"Enter on the keypad", Qt::Key_Enter, Qt::KeypadModifier, 3},
        {"Ctrl+Return is a shortcut, not a click", Qt::Key_Return, Qt::ControlModifier, 3},
        {"Shift+Return", Qt::Key_Return, Qt::ShiftModifier, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(loaded->window, c.key, c.modifiers);
        EXPECT_EQ(loaded->count("clicks"), c.clicksAfter);
    }

    // Held down, the button shows pressed until the key comes up, as with Space.
    QTest::keyPress(loaded->window, Qt::Key_Return);
    // The press alone must not click: the total is still 3 while the key is down and reaches 4 on
    // release.
    EXPECT_TRUE(button->property("pressed").toBool());
    EXPECT_EQ(loaded->count("clicks"), 3);
    QTest::keyRelease(loaded->window, Qt::Key_Return);
    EXPECT_EQ(loaded->count("clicks"), 4);

    // A checkable button toggles; a disabled one does nothing.
    check->forceActiveFocus();
    QTest::keyClick(loaded->window, Qt::Key_Return);
    EXPECT_TRUE(check->property("checked").toBool());
    button->setEnabled(false);
    button->forceActiveFocus();
    QTest::keyClick(loaded->window, Qt::Key_Return);
    EXPECT_EQ(loaded->count("clicks"), 4);
}

// The field counts the key in its own Keys handler. One return and no click together show that the
// key reached the field and was not turned into an activation.
TEST(KeyboardActivation, ReturnInAFieldStaysTheField) {
    auto loaded = loadKeyboardScene();
    ASSERT_TRUE(loaded->window);
    loaded->item("field")->forceActiveFocus();
    QTest::keyClick(loaded->window, Qt::Key_Return);
    EXPECT_EQ(loaded->count("fieldReturns"), 1);
    EXPECT_EQ(loaded->count("clicks"), 0);
}

// Scene coordinates are the window's coordinates, which is what QTest::mouseClick expects, rounded
// to a whole pixel.
QPoint centreOf(const QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }

// Rings are the keyboard's: a control focused on arrival or by a click shows
// none; the first key that moves the focus turns them on for this window and
// the screens that follow in it, and a pointer press turns them off again.
TEST(KeyboardFocusRing, ShowsOnceTheKeyboardMovesTheFocusUntilAPointerPress) {
    auto loaded = loadKeyboardScene();
    ASSERT_TRUE(loaded->window);
    QQuickItem* button = loaded->item("button");
    QQuickItem* ring = loaded->item("ring");
    // Asks for the focus as well, so that a ring left visible on a button that lost the focus does
    // not count.
    const auto ringShown = [&] { return button->hasActiveFocus() && ring->isVisible(); };

    button->forceActiveFocus();
    EXPECT_TRUE(button->hasActiveFocus());
    EXPECT_FALSE(ring->isVisible()) << "focus on arrival";
    // Return activates the button but does not move the focus, so it must not turn the rings on.
    QTest::keyClick(loaded->window, Qt::Key_Return);
    EXPECT_EQ(loaded->count("clicks"), 1) << "the arrival focus still takes Return";
    EXPECT_FALSE(ring->isVisible());

    // The key "there" may take the focus off the button; "back" returns it, so that the button's
    // own ring can be checked.
    struct Move {
        const char* name;
        Qt::Key there;
        Qt::KeyboardModifiers modifiers;
        Qt::Key back;
    };
    const Move moves[] = {
        {"Tab", Qt::Key_Tab, Qt::NoModifier, Qt::Key_Backtab},
        {"Shift+Tab", Qt::Key_Tab, Qt::ShiftModifier, Qt::Key_Tab},
        {"an arrow", Qt::Key_Down, Qt::NoModifier, Qt::Key_Backtab},
    };
    // Each pass starts with a mouse click, which turns the rings off again. Without it, the first
    // pass would leave them on and the later keys would prove nothing.
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        // A click focuses the button without a ring.
        QTest::mouseClick(loaded->window, Qt::LeftButton, {}, centreOf(button));
        ASSERT_TRUE(button->hasActiveFocus());
        EXPECT_FALSE(ring->isVisible());
        QTest::keyClick(loaded->window, move.there, move.modifiers);
        // Sent only if the first key really moved the focus away; otherwise that key alone must
        // have turned the ring on.
        if (!button->hasActiveFocus()) QTest::keyClick(loaded->window, move.back);
        EXPECT_TRUE(ringShown());
    }

    // Once on, the next screen's arrival focus shows its ring.
    QQuickItem* leave = loaded->item("leave");
    // Setting the focus from code is neither a key nor a pointer press, so the rings stay on from
    // the last pass of the loop.
    leave->forceActiveFocus();
    QTest::keyClick(loaded->window, Qt::Key_Space);
    ASSERT_EQ(loaded->count("leaves"), 1);
    auto* next = loaded->item("nextScreen")->property("item").value<QQuickItem*>();
    ASSERT_TRUE(next && next->hasActiveFocus());
    auto* nextRing = next->property("ring").value<QQuickItem*>();
    EXPECT_TRUE(nextRing->isVisible());
    // In the 300 by 200 window this is the point (298, 198), away from the focused button. The
    // focus therefore stays where it is and only the ring goes.
    QTest::mouseClick(loaded->window, Qt::LeftButton, {}, QPoint(loaded->window->width() - 2, loaded->window->height() - 2));
    EXPECT_TRUE(next->hasActiveFocus());
    EXPECT_FALSE(nextRing->isVisible()) << "a press anywhere in the window";

    // Each window keeps its own: keys in another window show nothing here.
    auto other = loadKeyboardScene();
    // The press above has just turned the first window's rings off, so a state shared between
    // windows would show up below as true for both.
    ASSERT_TRUE(other->window);
    other->item("button")->forceActiveFocus();
    QTest::keyClick(other->window, Qt::Key_Tab);
    EXPECT_TRUE(KeyboardFocus::isShown(other->window));
    EXPECT_FALSE(KeyboardFocus::isShown(loaded->window));
    EXPECT_FALSE(nextRing->isVisible());
}

// A key held down acts on the control it went down on; its repeats never
// reach the control the next screen focuses.
TEST(KeyboardActivation, AHeldKeyDoesNotCarryOverToTheNextScreen) {
    for (const Qt::Key held : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(held == Qt::Key_Return ? "Return" : "Space");
        auto loaded = loadKeyboardScene();
        ASSERT_TRUE(loaded->window);
        // The events are built by hand because QTest::keyClick offers no way to mark one as an
        // auto-repeat.
        const auto send = [&](QEvent::Type type, bool autoRepeat) {
            QKeyEvent event(type, held, Qt::NoModifier, held == Qt::Key_Return ? QStringLiteral("\r") : QStringLiteral(" "),
                            autoRepeat);
            QCoreApplication::sendEvent(loaded->window, &event);
        };
        loaded->item("leave")->forceActiveFocus();
        send(QEvent::KeyPress, false);
        // Holding the key is played as one real press, five release and press pairs marked as
        // repeats, and one real release: twelve events that may add up to only one click.
        for (int repeat = 0; repeat < 5; ++repeat) {
            send(QEvent::KeyRelease, true);
            send(QEvent::KeyPress, true);
        }
        send(QEvent::KeyRelease, false);
        EXPECT_EQ(loaded->count("leaves"), 1);
        auto* next = loaded->item("nextScreen")->property("item").value<QQuickItem*>();
        // Without this check, a count of 0 below could simply mean that there was no focused
        // button to receive the repeats.
        ASSERT_TRUE(next && next->hasActiveFocus());
        EXPECT_EQ(loaded->count("nextClicks"), 0);

        // A fresh press there acts at once.
        QTest::keyClick(loaded->window, held);
        EXPECT_EQ(loaded->count("nextClicks"), 1);
    }
}

// WCAG 2 relative luminance of an opaque colour.
double luminance(const QColor& colour) {
    // Turns an sRGB channel into linear light: 0.5 becomes about 0.214. The weights below add up
    // to 1, so white gives 1 and black gives 0.
    const auto channel = [](double value) { return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// Blends top over bottom by top's alpha and returns an opaque colour: black at alpha 0.5 over
// white gives 0.5 in each channel. The alpha of bottom is ignored, so it has to be opaque.
QColor over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)), float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// The order of the arguments does not matter. The result runs from 1 for equal colours to 1.05 /
// 0.05 = 21 for black and white.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The ring a keyboard user follows stands out from every surface a control
// sits on: the light screens and cards, the tinted banners and the dark title bar.
TEST(KeyboardActivation, FocusRingStandsOutThreeToOneOnEverySurface) {
    auto loaded = loadKeyboardScene();
    ASSERT_TRUE(loaded->window);
    QQuickItem* ring = loaded->item("ring");
    loaded->item("button")->forceActiveFocus();
    // Focus set from code shows no ring, so the keyboard has to leave the button and come back
    // before the ring is visible.
    QTest::keyClick(loaded->window, Qt::Key_Tab);
    QTest::keyClick(loaded->window, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(ring->isVisible());
    const QColor colour = ring->property("border").value<QObject*>()->property("color").value<QColor>();
    const std::pair<const char*, Rgba> surfaces[] = {
        {"warmSurface", TalvoranexColors::warmSurface},
        {"warmCanvas", TalvoranexColors::warmCanvas},
        {"warmSurfaceMuted", TalvoranexColors::warmSurfaceMuted},
        {"warmSurfaceSunken", TalvoranexColors::warmSurfaceSunken},
        {"warmChipNeutral", TalvoranexColors::warmChipNeutral},
        {"warmAccentTint", TalvoranexColors::warmAccentTint},
        {"warmCautionTint", TalvoranexColors::warmCautionTint},
        {"warmPositiveTint", TalvoranexColors::warmPositiveTint},
        {"warmChrome", TalvoranexColors::warmChrome},
    };
    for (const auto& [name, surface] : surfaces) {
        SCOPED_TRACE(name);
        const QColor ground = surface.toQColor();
        // The ring's colour is blended onto the surface first, since a contrast ratio is defined
        // for opaque colours only. WCAG asks for at least 3 to 1 for parts of the interface that
        // are not text.
        EXPECT_GE(contrast(over(colour, ground), ground), 3.0);
    }
}

}  // namespace
