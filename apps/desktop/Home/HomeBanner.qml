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
    // Names in the texts (a call application's) are shown as written.
    function escaped(plain) { return plain.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;") }
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: TalvoranexMetrics.warmHomeStripPaddingHorizontal
        anchors.rightMargin: TalvoranexMetrics.warmHomeStripPaddingHorizontal
        spacing: TalvoranexMetrics.warmInsetGlyphGap
        SymbolIcon { symbol: root.iconName; size: TalvoranexMetrics.warmHomeStripGlyphSize; color: root.ink }
        // One paragraph, so that a wrapped detail runs on after the headline.
        TxText {
            objectName: "bannerText"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.RichText
            font: TalvoranexFonts.warmHomeStripText
            color: root.ink
            text: root.escaped(root.headline) + " <span style=\"font-family:'" + TalvoranexFonts.warmHomePickerSubtitle.family + "'; font-size:" + TalvoranexFonts.warmHomePickerSubtitle.pixelSize
                  + "px; font-weight:" + TalvoranexFonts.warmHomePickerSubtitle.weight + "\">" + root.escaped(root.detail) + "</span>"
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
