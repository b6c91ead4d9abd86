/*
 * Loads the shared QML primitives into one window and checks their text, sizes, colours and drawn
 * pixels. Every scene test calls loadScene for a fresh copy, reaches the items through the aliases
 * on the root, and either reads their properties or grabs the window as an image. Properties that
 * may animate are polled with a time limit, while the listening strips start frozen so that grabs
 * can be compared. The shadow image is also rendered directly and examined pixel by pixel.
 */
#include "Design/DesignTokens.h"
#include "Design/ShadowNinePatch.h"
#include "Design/SymbolTable.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace tx;

// Global because a Qt message handler is a plain function and cannot carry state of its own. It
// must be cleared before each use.
QStringList capturedWarnings;

// Keeps warnings and everything more severe; debug and info messages are dropped.
void captureWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) capturedWarnings.append(message);
}

// The Column is 360 wide and the Window 400, which leaves 40 pixels beside the cards where the
// shadow test can sample. plainCard sets no border colour and narrowStrip sits in a 120 pixel wide
// Item; both differences are what some tests rely on.
constexpr auto scene = R"(
    import QtQuick
    import QtQuick.Window
    import Talvoranex.Design
    Window {
        width: 400; height: 400; visible: true
        property alias eyebrow: eyebrow
        property alias card: card
        property alias strip: strip
        property alias narrowStrip: narrowStrip
        property alias plainCard: plainCard
        property alias coveredTick: coveredTick
        property alias openTick: openTick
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
            WarmCard { id: plainCard; paddingTop: 4; paddingHorizontal: 4; paddingBottom: 4
                       background: TalvoranexColors.warmSurfaceMuted; Item { width: 10; height: 10 } }
            Row { WarmTick { id: coveredTick; isCovered: true } WarmTick { id: openTick; isCovered: false } }
            WarmListeningStrip { id: strip; message: "Listening for the next moment…"; frozenNow: new Date(0) }
            Item {
                width: 120; height: narrowStrip.height
                WarmListeningStrip {
                    id: narrowStrip; frozenNow: new Date(0)
                    message: "Listening for the next moment worth a prompt, which may take a while to come"
                }
            }
            SymbolIcon { symbol: "gearshape"; size: 15 }
        }
    }
)";

QColor colour(const tx::Rgba& token) { return token.toQColor(); }

// The engine is declared before root so that it outlives the objects it created.
struct Scene {
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;

    QQuickItem* item(const char* name) const { return root->property(name).value<QQuickItem*>(); }
};

// On a QML error this records a failure and still returns a scene, with a null window. Callers
// assert the window before they touch an item.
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
    // Installed before the scene loads, because many QML warnings are raised while the objects are
    // being created.
    const auto previous = qInstallMessageHandler(captureWarnings);
    auto loaded = loadScene();
    ASSERT_TRUE(loaded->window);
    // Grabbing forces a frame to be rendered, so warnings that only appear while drawing are
    // caught before the previous handler is put back.
    const QImage frame = loaded->window->grabWindow();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(capturedWarnings.isEmpty()) << capturedWarnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(frame.isNull());
    // SemiBold in QML has to arrive as Qt's DemiBold, which is the same weight, 600.
    EXPECT_EQ(loaded->root->property("calendarDay").value<QFont>().weight(), QFont::DemiBold);
    EXPECT_DOUBLE_EQ(loaded->root->property("tracking").toDouble(), -0.44);
    EXPECT_EQ(loaded->root->property("appIcon").toUrl(), QUrl(QStringLiteral("qrc:/Resources/AppIcon-1024.png")));
}

TEST(WarmPrimitives, EyebrowIsUpperCaseOnOneLine) {
    auto loaded = loadScene();
    ASSERT_TRUE(loaded->window);
    // value(0) gives null for an empty list, so a missing label fails the assertion instead of
    // reading out of range.
    auto* label = loaded->item("eyebrow")->childItems().value(0);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("DISCOVERY COVERAGE"));
    EXPECT_EQ(label->property("lineCount").toInt(), 1);
    // QFont stores the spacing in steps of 1/64 pixel, so 1.3 cannot come back exactly: 83/64 is
    // 1.296875.
    EXPECT_NEAR(label->property("font").value<QFont>().letterSpacing(), 1.3, 1.0 / 64);
}

TEST(WarmPrimitives, CardFillsTheWidthAndFocusKeepsItsSize) {
    auto loaded = loadScene();
    ASSERT_TRUE(loaded->window);
    QQuickItem* card = loaded->item("card");
    // The scene gives the card no width, so 360 can only come from the Column around it.
    EXPECT_EQ(card->width(), 360);
    const double height = card->height();
    auto* ring = card->findChild<QQuickItem*>(QStringLiteral("focusRing"));
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->opacity(), 0);

    // The ring fades in rather than jumping, and settles fully opaque.
    card->setProperty("isFocused", true);
    // No event loop has run since the property was set, so a ring that is already opaque here
    // would have jumped instead of fading.
    EXPECT_LT(ring->opacity(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ring->opacity() == 1; }, 2000));
    // Focus must not move the layout, so the height is compared with the one read before the ring
    // appeared.
    EXPECT_EQ(card->height(), height);
}

TEST(WarmPrimitives, CardDrawsAnOutlineOnlyWithABorderColourAndRaisesItsShadowWithFocus) {
    auto loaded = loadScene();
    ASSERT_TRUE(loaded->window);
    // findChild searches by objectName through all QObject descendants, so the outline may sit at
    // any depth inside the card.
    auto outline = [](QQuickItem* card) { return card->findChild<QQuickItem*>(QStringLiteral("border")); };
    ASSERT_TRUE(outline(loaded->item("card")) && outline(loaded->item("plainCard")));
    EXPECT_TRUE(outline(loaded->item("card"))->isVisible());
    EXPECT_FALSE(outline(loaded->item("plainCard"))->isVisible());

    QQuickItem* card = loaded->item("card");
    // A layer's effect is a visual child of the card, not a QObject child.
    QQuickItem* shadow = nullptr;
    for (QQuickItem* child : card->childItems()) {
        if (child->objectName() == QLatin1String("cardShadow")) shadow = child;
    }
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->property("shadowColor").value<QColor>(), colour(TalvoranexColors::warmCardShadow));
    card->setProperty("isFocused", true);
    // Polled rather than read once, so the test holds whether the colour changes at once or over
    // an animation of up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return shadow->property("shadowColor").value<QColor>() == colour(TalvoranexColors::warmCardShadowRaised); }, 2000));
}

TEST(WarmPrimitives, TickShowsCheckOnNeutralOrMinusOnCaution) {
    auto loaded = loadScene();
    ASSERT_TRUE(loaded->window);
    struct Case {
        const char* tick;
        tx::Rgba fill;
        const char* symbol;
        tx::Rgba glyphColour;
    };
    const Case cases[] = {
        {"coveredTick", TalvoranexColors::warmChipNeutral, "checkmark", TalvoranexColors::warmLabel},
        {"openTick", TalvoranexColors::warmCautionTint, "minus", TalvoranexColors::warmCautionText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tick);
        QQuickItem* tick = loaded->item(c.tick);
        EXPECT_EQ(tick->width(), TalvoranexMetrics::warmDiscoveryTickSize);
        EXPECT_EQ(tick->height(), TalvoranexMetrics::warmDiscoveryTickSize);
        EXPECT_EQ(tick->property("color").value<QColor>(), colour(c.fill));
        // The tick's glyph is expected to be its first visual child; putting another item before
        // it would make the checks below read the wrong one.
        QQuickItem* glyph = tick->childItems().value(0);
        ASSERT_TRUE(glyph);
        // The expected text comes from the same symbol table, so this checks which symbol was
        // chosen and not how it is encoded.
        EXPECT_EQ(glyph->property("text").toString(), tx::design::SymbolGlyphs().glyph(QString::fromLatin1(c.symbol)));
        EXPECT_EQ(glyph->property("color").value<QColor>(), colour(c.glyphColour));
    }
}

TEST(WarmPrimitives, LongListeningMessageWrapsToTwoLinesAndTheDotsKeepTheirSize) {
    auto loaded = loadScene();
    ASSERT_TRUE(loaded->window);
    QQuickItem* strip = loaded->item("narrowStrip");
    auto* dots = strip->findChild<QQuickItem*>(QStringLiteral("dots"));
    auto* message = strip->findChild<QQuickItem*>(QStringLiteral("message"));
    ASSERT_TRUE(dots && message);
    // At 120 pixels the message needs more than two lines. It must stop at two and report itself
    // as truncated.
    EXPECT_EQ(message->property("lineCount").toInt(), 2);
    EXPECT_TRUE(message->property("truncated").toBool());
    // Three dots with two gaps between them: the long message must not squeeze them.
    EXPECT_EQ(dots->width(), 3 * TalvoranexMetrics::warmListeningDotSize + 2 * TalvoranexMetrics::warmListeningDotGap);
}

// Freezing, thawing and freezing again draws the dots at the frozen instant.
TEST(WarmPrimitives, ListeningDotsFollowTheFrozenInstantAfterRunning) {
    auto loaded = loadScene();
    ASSERT_TRUE(loaded->window);
    QQuickItem* strip = loaded->item("strip");
    auto* dots = strip->findChild<QQuickItem*>(QStringLiteral("dots"));
    ASSERT_TRUE(dots);
    const QDateTime frozen(QDate(2001, 1, 1), QTime(0, 0, 8), Qt::UTC);
    // An invalid QVariant reaches QML as undefined, which sets the strip running again. The wait
    // then lets the dots move on, so a stale value would differ from the 8.0 expected below.
    strip->setProperty("frozenNow", QVariant());
    QTest::qWait(100);
    strip->setProperty("frozenNow", frozen);
    // The dots count seconds from the start of 2001 in UTC, so eight seconds past that moment
    // gives exactly 8.
    EXPECT_DOUBLE_EQ(dots->property("t").toDouble(), 8.0);
}

TEST(WarmPrimitives, FrozenListeningStripDrawsTheSameAtAnyTime) {
    auto loaded = loadScene();
    ASSERT_TRUE(loaded->window);
    QQuickItem* strip = loaded->item("strip");
    EXPECT_EQ(strip->width(), 360);
    // Only the strip's own rectangle is compared, so changes elsewhere in the window cannot fail
    // the test.
    const QRect area = strip->mapRectToScene(QRectF(0, 0, strip->width(), strip->height())).toRect();
    const QImage first = loaded->window->grabWindow().copy(area);
    // The pulse has a period of 1.6 seconds, so 300 ms is almost a fifth of it and dots that were
    // still running would look different.
    QTest::qWait(300);
    EXPECT_EQ(loaded->window->grabWindow().copy(area), first);
}

}  // namespace

// The software backend draws no layered item: the card's fill must not be one.
TEST(WarmPrimitives, CardFillIsDrawnOnTheSoftwareBackend) {
    auto loaded = loadScene();
    ASSERT_TRUE(loaded->window);
    QQuickItem* card = loaded->item("plainCard");
    const QImage frame = loaded->window->grabWindow();
    const QPointF centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2));
    const qreal dpr = frame.devicePixelRatio();
    // The grabbed image is in device pixels while the item's position is in logical units, hence
    // the scaling by dpr. The centre of plainCard holds only an empty Item, so the pixel there
    // shows the card's fill.
    EXPECT_EQ(frame.pixelColor((centre * dpr).toPoint()).rgb(), colour(TalvoranexColors::warmSurfaceMuted).rgb());
}

// The pre-blurred shadow: opaque under the shape, fading to nothing at the
// blur's reach, the same on every side; and drawn by the software renderer.
TEST(WarmPrimitives, ShadowIsABlurOfTheShapeAndTheSoftwareBackendDrawsIt) {
    const auto patch = tx::ShadowNinePatch::render(12, 16, QColor(20, 30, 40));
    const int side = patch.image.width();
    // The two borders leave one middle pixel to stretch. With a border of 16 + 12 + 16 = 44 the
    // image is 89 wide.
    ASSERT_EQ(side, 2 * patch.border + 1);
    EXPECT_EQ(patch.border, 16 + 12 + 16);
    const auto alphaAt = [&](int x, int y) { return qAlpha(patch.image.pixel(x, y)); };
    EXPECT_EQ(alphaAt(side / 2, side / 2), 255);
    EXPECT_EQ(alphaAt(0, side / 2), 0);
    EXPECT_NEAR(alphaAt(patch.pad, side / 2), 128, 12);  // the shape's edge: half covered
    // With a side of 89, rows 3 and 85 lie equally far from the top and bottom edges. The next
    // line compares a side with the top in the same way.
    EXPECT_EQ(alphaAt(side / 2, 3), alphaAt(side / 2, side - 4));
    EXPECT_EQ(alphaAt(3, side / 2), alphaAt(side / 2, 3));
    // Both points are two pixels inside the shape's top edge, but the first is also near the
    // corner, where the rounding leaves less of the shape to blur.
    EXPECT_LT(alphaAt(patch.pad + 2, patch.pad + 2), alphaAt(side / 2, patch.pad + 2));  // rounded corner

    auto loaded = loadScene();
    ASSERT_TRUE(loaded->window);
    QQuickItem* card = loaded->item("card");
    const QImage frame = loaded->window->grabWindow();
    const qreal dpr = frame.devicePixelRatio();
    // Just beside the card's edge: darker than the canvas beyond the blur.
    const QPointF beside = card->mapToScene(QPointF(card->width() + 2, card->height() / 2));
    // The card is 360 wide at the window's left edge, so the samples fall at x = 362 and x = 398,
    // both still inside the 400 pixel window.
    const QPointF far = card->mapToScene(QPointF(card->width() + 38, card->height() / 2));
    EXPECT_LT(frame.pixelColor((beside * dpr).toPoint()).lightness(), frame.pixelColor((far * dpr).toPoint()).lightness());
}
