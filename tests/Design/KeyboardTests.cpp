#include "Design/DesignTokens.h"
#include "Design/ReturnKeyActivation.h"

#include <QGuiApplication>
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
        Column {
            Button { id: button; objectName: "button"; text: "Save"; onClicked: clicks++
                     WarmFocusRing { id: ring; showing: button.visualFocus } }
            CheckBox { id: check; objectName: "check"; text: "Remember" }
            TextField { id: field; objectName: "field"; Keys.onReturnPressed: fieldReturns++ }
        }
    }
)";

struct KeyboardScene {
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;

    QQuickItem* item(const char* name) const { return root->property(name).value<QQuickItem*>(); }
    int count(const char* name) const { return root->property(name).toInt(); }
};

std::unique_ptr<KeyboardScene> loadKeyboardScene() {
    ReturnKeyActivation::install(*QCoreApplication::instance());
    auto loaded = std::make_unique<KeyboardScene>();
    QQmlComponent component(&loaded->engine);
    component.setData(keyboardScene, QUrl());
    loaded->root.reset(component.create());
    if (!loaded->root) ADD_FAILURE() << component.errorString().toStdString();
    loaded->window = qobject_cast<QQuickWindow*>(loaded->root.get());
    if (loaded->window) {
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
    button->forceActiveFocus(Qt::TabFocusReason);

    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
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
    EXPECT_TRUE(button->property("pressed").toBool());
    EXPECT_EQ(loaded->count("clicks"), 3);
    QTest::keyRelease(loaded->window, Qt::Key_Return);
    EXPECT_EQ(loaded->count("clicks"), 4);

    // A checkable button toggles; a disabled one does nothing.
    check->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(loaded->window, Qt::Key_Return);
    EXPECT_TRUE(check->property("checked").toBool());
    button->setEnabled(false);
    button->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(loaded->window, Qt::Key_Return);
    EXPECT_EQ(loaded->count("clicks"), 4);
}

TEST(KeyboardActivation, ReturnInAFieldStaysTheField) {
    auto loaded = loadKeyboardScene();
    ASSERT_TRUE(loaded->window);
    loaded->item("field")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(loaded->window, Qt::Key_Return);
    EXPECT_EQ(loaded->count("fieldReturns"), 1);
    EXPECT_EQ(loaded->count("clicks"), 0);
}

// WCAG 2 relative luminance of an opaque colour.
double luminance(const QColor& colour) {
    const auto channel = [](double value) { return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

QColor over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)), float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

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
    loaded->item("button")->forceActiveFocus(Qt::TabFocusReason);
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
        EXPECT_GE(contrast(over(colour, ground), ground), 3.0);
    }
}

}  // namespace
