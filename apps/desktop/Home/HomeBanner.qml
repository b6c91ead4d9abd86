import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// The notice strip: symbol, headline running on into the detail, and an
// optional outlined action.
Rectangle {
    id: root
    property string tint: "warning"
    property string iconName
    property string headline
    property string detail
    property string actionTitle
    property var action: null
    readonly property color fill: tint === "danger" ? TalvoranexColors.warmAccentTint
                                : tint === "accent" ? TalvoranexColors.warmOutcomeOpenTint : TalvoranexColors.warmCautionTint
    readonly property color ink: tint === "danger" ? TalvoranexColors.warmAccentInk
                               : tint === "accent" ? TalvoranexColors.warmOutcomeOpenText : TalvoranexColors.warmCautionText
    Layout.fillWidth: true
    implicitHeight: row.implicitHeight + 2 * TalvoranexMetrics.warmHomeStripPaddingVertical
    radius: TalvoranexMetrics.warmHomeStripCornerRadius
    color: fill
    border.width: 1
    border.color: Qt.rgba(ink.r, ink.g, ink.b, 0.22)
    Accessible.name: headline + " " + detail
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: TalvoranexMetrics.warmHomeStripPaddingHorizontal
        anchors.rightMargin: TalvoranexMetrics.warmHomeStripPaddingHorizontal
        spacing: TalvoranexMetrics.warmInsetGlyphGap
        SymbolIcon { symbol: root.iconName; size: TalvoranexMetrics.warmHomeStripGlyphSize; color: root.ink }
        Flow {
            Layout.fillWidth: true
            spacing: 4
            TxText { width: Math.min(implicitWidth, parent.width); wrapMode: Text.Wrap; text: root.headline; font: TalvoranexFonts.warmHomeStripText; color: root.ink }
            TxText { width: Math.min(implicitWidth, parent.width); wrapMode: Text.Wrap; text: root.detail; font: TalvoranexFonts.warmHomePickerSubtitle; color: root.ink }
        }
        Rectangle {
            visible: root.actionTitle.length > 0 && root.action !== null
            implicitWidth: actionLabel.implicitWidth + 2 * TalvoranexMetrics.warmHomeStatusPillPaddingHorizontal
            implicitHeight: actionLabel.implicitHeight + 2 * TalvoranexMetrics.warmHomeStatusPillPaddingVertical
            radius: height / 2
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.3)
            TxText { id: actionLabel; anchors.centerIn: parent; text: root.actionTitle; font: TalvoranexFonts.warmHomeTag; color: root.ink }
            TapHandler { onTapped: root.action() }
            WarmKeyAction { onActivated: root.action() }
        }
    }
}
