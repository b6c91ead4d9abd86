import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Talvoranex.Design

// Today's figures on the hero gradient: calls, quality (paused) and day streak.
Item {
    id: root
    property var viewModel: null
    readonly property var tile: viewModel ? viewModel.today : ({})
    readonly property bool loaded: tile.state === "loaded"
    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 2 * TalvoranexMetrics.warmHomeCardPaddingVertical
    Rectangle {
        anchors.fill: parent
        anchors.topMargin: TalvoranexMetrics.warmHomeTodayShadowY
        anchors.bottomMargin: -TalvoranexMetrics.warmHomeTodayShadowY / 2
        radius: TalvoranexMetrics.warmHomeCardCornerRadius
        color: TalvoranexColors.warmHeroShadow
    }
    // From the top leading corner to the bottom trailing one: a rectangle's
    // own gradient runs only across or down.
    Shape {
        objectName: "todayGradient"
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: root.width; y2: root.height
                GradientStop { position: 0; color: TalvoranexColors.warmHeroGradientStart }
                GradientStop { position: 0.55; color: TalvoranexColors.warmHeroGradientMid }
                GradientStop { position: 1; color: TalvoranexColors.warmHeroGradientEnd }
            }
            PathSvg {
                readonly property real r: TalvoranexMetrics.warmHomeCardCornerRadius
                path: `M ${r} 0 H ${root.width - r} A ${r} ${r} 0 0 1 ${root.width} ${r} V ${root.height - r}`
                      + ` A ${r} ${r} 0 0 1 ${root.width - r} ${root.height} H ${r} A ${r} ${r} 0 0 1 0 ${root.height - r}`
                      + ` V ${r} A ${r} ${r} 0 0 1 ${r} 0 Z`
            }
        }
    }
    component Metric: ColumnLayout {
        property string label
        property string figure
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        spacing: 0
        TxText {
            Layout.fillWidth: true
            text: parent.figure.length > 0 ? parent.figure : "—"
            opacity: parent.figure.length > 0 ? 1 : 0.85
            font: TalvoranexFonts.tracked(TalvoranexFonts.warmHomeTodayFigure, -1.085)
            color: TalvoranexColors.warmSurface
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Math.round(font.pixelSize * 0.6)
            elide: Text.ElideRight
        }
        TxText { Layout.fillWidth: true; text: parent.label; font: TalvoranexFonts.warmHomeTodayLabel; color: TalvoranexColors.warmSurface; opacity: 0.85; elide: Text.ElideRight }
    }
    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top }
        anchors.margins: TalvoranexMetrics.warmHomeCardPaddingHorizontal
        anchors.topMargin: TalvoranexMetrics.warmHomeCardPaddingVertical
        spacing: 0
        WarmEyebrow { text: "Today"; color: TalvoranexColors.warmSurface; opacity: 0.75 }
        RowLayout {
            Layout.topMargin: TalvoranexMetrics.warmHomeTodayEyebrowToStats
            spacing: TalvoranexMetrics.warmHomeTodayStatGap
            Metric { label: "Calls"; figure: root.loaded ? String(root.tile.value.callsToday) : "" }
            Metric { label: "Quality"; figure: "" }
            Metric { label: "Day streak"; figure: root.loaded ? String(root.tile.value.callDayStreak) : "" }
        }
        TxText {
            Layout.fillWidth: true
            Layout.topMargin: 10
            wrapMode: Text.Wrap
            text: "Call-score averages are paused while their scoring method is verified."
            font: TalvoranexFonts.warmHomeTodayLabel
            color: TalvoranexColors.warmSurface
            opacity: 0.85
        }
    }
}
