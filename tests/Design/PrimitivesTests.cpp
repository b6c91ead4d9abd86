#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

QStringList capturedWarnings;

void captureWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        capturedWarnings.append(message);
}

constexpr auto scene = R"(
    import QtQuick
    import QtQuick.Window
    import Talvoranex.Design
    Window {
        width: 400; height: 400; visible: true
        property alias eyebrow: eyebrow
        property alias card: card
        property alias strip: strip
        property font calendarDay: TalvoranexFonts.jakarta(12, TalvoranexFonts.SemiBold)
        property real tracking: TalvoranexFonts.Tracking.suggestedPhrase
        property url appIcon: ResourceBundle.url("AppIcon-1024", "png")
        Column {
            width: 360
            Item {
                width: 60; height: eyebrow.implicitHeight
                WarmEyebrow { id: eyebrow; width: 60; text: "discovery coverage"; tracking: 1.3
                              font: TalvoranexFonts.warmCoachingEyebrow; color: TalvoranexColors.warmLabel }
            }
            WarmCard {
                id: card
                paddingTop: 18; paddingHorizontal: 20; paddingBottom: 18
                background: TalvoranexColors.warmSurface
                borderColor: TalvoranexColors.warmBorder
                TxText { width: parent.width; text: "<b>not bold</b>"; font: TalvoranexFonts.warmBodyCopy }
            }
            Row { WarmTick { isCovered: true } WarmTick { isCovered: false } }
            WarmListeningStrip { id: strip; message: "Listening for the next moment…"; frozenNow: new Date(0) }
            SymbolIcon { symbol: "gearshape"; size: 15 }
        }
    }
)";

struct Scene {
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;

    QQuickItem* item(const char* name) const { return root->property(name).value<QQuickItem*>(); }
};

std::unique_ptr<Scene> loadScene() {
    auto loaded = std::make_unique<Scene>();
    QQmlComponent component(&loaded->engine);
    component.setData(scene, QUrl());
    loaded->root.reset(component.create());
    if (!loaded->root)
        ADD_FAILURE() << component.errorString().toStdString();
    else
        loaded->window = qobject_cast<QQuickWindow*>(loaded->root.get());
    return loaded;
}

// The primitives instantiate, read every token singleton and draw in a real
// (offscreen) window without a single QML warning.
TEST(WarmPrimitives, InstantiateWithoutWarnings) {
    capturedWarnings.clear();
    const auto previous = qInstallMessageHandler(captureWarnings);
    auto loaded = loadScene();
    ASSERT_TRUE(loaded->window);
    const QImage frame = loaded->window->grabWindow();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(capturedWarnings.isEmpty()) << capturedWarnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(frame.isNull());
    EXPECT_EQ(loaded->root->property("calendarDay").value<QFont>().weight(), QFont::DemiBold);
    EXPECT_DOUBLE_EQ(loaded->root->property("tracking").toDouble(), -0.44);
    EXPECT_EQ(loaded->root->property("appIcon").toUrl(), QUrl(QStringLiteral("qrc:/Resources/AppIcon-1024.png")));
}

TEST(WarmPrimitives, EyebrowIsUpperCaseOnOneLine) {
    auto loaded = loadScene();
    ASSERT_TRUE(loaded->window);
    auto* label = loaded->item("eyebrow")->childItems().value(0);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("DISCOVERY COVERAGE"));
    EXPECT_EQ(label->property("lineCount").toInt(), 1);
    EXPECT_NEAR(label->property("font").value<QFont>().letterSpacing(), 1.3, 1.0 / 64);
}

TEST(WarmPrimitives, CardFillsTheWidthAndFocusKeepsItsSize) {
    auto loaded = loadScene();
    ASSERT_TRUE(loaded->window);
    QQuickItem* card = loaded->item("card");
    EXPECT_EQ(card->width(), 360);
    const double height = card->height();
    auto* ring = card->findChild<QQuickItem*>(QStringLiteral("focusRing"));
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->opacity(), 0);

    // The ring fades in rather than jumping, and settles fully opaque.
    card->setProperty("isFocused", true);
    EXPECT_LT(ring->opacity(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ring->opacity() == 1; }, 2000));
    EXPECT_EQ(card->height(), height);
}

TEST(WarmPrimitives, FrozenListeningStripDrawsTheSameAtAnyTime) {
    auto loaded = loadScene();
    ASSERT_TRUE(loaded->window);
    QQuickItem* strip = loaded->item("strip");
    EXPECT_EQ(strip->width(), 360);
    const QRect area = strip->mapRectToScene(QRectF(0, 0, strip->width(), strip->height())).toRect();
    const QImage first = loaded->window->grabWindow().copy(area);
    QTest::qWait(300);
    EXPECT_EQ(loaded->window->grabWindow().copy(area), first);
}

} // namespace
