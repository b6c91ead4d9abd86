import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// A one-line status notice, wrapping when it must, in the warning or danger look.
Rectangle {
    id: root

    property string iconName
    property string message
    // "warning" or "danger".
    property string tint: "warning"

    readonly property bool isDanger: root.tint === "danger"
    readonly property color ink: root.isDanger ? TalvoranexColors.warmAccentInk : TalvoranexColors.warmCautionText

    implicitHeight: row.implicitHeight + 2 * TalvoranexMetrics.warmInsetPaddingVertical
    Layout.fillWidth: true
    radius: TalvoranexMetrics.warmInsetCornerRadius
    color: root.isDanger ? TalvoranexColors.warmAccentTint : TalvoranexColors.warmCautionTint
    border.width: 1
    border.color: root.isDanger ? Qt.alpha(TalvoranexColors.warmAccentDeep, 0.22) : TalvoranexColors.warmCautionBorder
    Accessible.role: Accessible.StaticText
    Accessible.name: root.message

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: TalvoranexMetrics.warmInsetPaddingHorizontal
        anchors.rightMargin: TalvoranexMetrics.warmInsetPaddingHorizontal
        anchors.topMargin: TalvoranexMetrics.warmInsetPaddingVertical
        anchors.bottomMargin: TalvoranexMetrics.warmInsetPaddingVertical
        spacing: TalvoranexMetrics.warmInsetGlyphGap

        SymbolIcon {
            objectName: "bannerIcon"
            symbol: root.iconName
            size: TalvoranexMetrics.warmInsetGlyphSize
            font.weight: Font.Medium
            color: root.ink
            Layout.alignment: Qt.AlignVCenter
        }
        TxText {
            objectName: "bannerMessage"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: root.message
            font: TalvoranexFonts.warmAimBody
            color: root.ink
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
    }
}
