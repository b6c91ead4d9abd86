#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

QStringList capturedWarnings;

void captureWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        capturedWarnings.append(message);
}

// The primitives instantiate and lay out in a real (offscreen) window
// without a single QML warning.
TEST(WarmPrimitives, InstantiateWithoutWarnings) {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Window
        import Talvoranex.Design
        Window {
            width: 400; height: 400; visible: true
            property alias eyebrow: eyebrow
            property alias card: card
            property alias strip: strip
            Column {
                width: 360
                WarmEyebrow { id: eyebrow; text: "discovery"; tracking: 1.3
                              font: TalvoranexFonts.warmCoachingEyebrow; color: TalvoranexColors.warmLabel }
                WarmCard {
                    id: card
                    paddingTop: 18; paddingHorizontal: 20; paddingBottom: 18
                    background: TalvoranexColors.warmSurface
                    borderColor: TalvoranexColors.warmBorder
                    isFocused: true
                    TxText { width: parent.width; text: "<b>not bold</b>"; font: TalvoranexFonts.warmBodyCopy }
                }
                Row { WarmTick { isCovered: true } WarmTick { isCovered: false } }
                WarmListeningStrip { id: strip; message: "Listening for the next moment…"; frozenNow: new Date(0) }
                SymbolIcon { symbol: "gearshape"; size: 15 }
                Text { text: TalvoranexFonts.Tracking.suggestedPhrase + " " + TalvoranexMetrics.warmPhraseLineSpacing }
            }
        }
    )",
                      QUrl());
    capturedWarnings.clear();
    const auto previous = qInstallMessageHandler(captureWarnings);
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString() << capturedWarnings.join(QLatin1Char('\n')).toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(window);
    const QImage frame = window->grabWindow();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(capturedWarnings.isEmpty()) << capturedWarnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(frame.isNull());

    auto* card = root->property("card").value<QQuickItem*>();
    EXPECT_EQ(card->width(), 360);
    auto* strip = root->property("strip").value<QQuickItem*>();
    EXPECT_EQ(strip->width(), 360);
    auto* eyebrow = root->property("eyebrow").value<QQuickItem*>();
    EXPECT_GT(eyebrow->implicitWidth(), 0);
}

} // namespace
