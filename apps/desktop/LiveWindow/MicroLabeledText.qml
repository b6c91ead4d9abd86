import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// A small upper-case label over a wrapping text.
ColumnLayout {
    id: root

    property string label
    property string text
    property font font: TalvoranexFonts.warmStrategyBody
    property color textColor: TalvoranexColors.warmLabel
    // 0 lets the text take the column's width.
    property real maxWidth: 0

    spacing: TalvoranexMetrics.warmStrategyEyebrowToBody
    Layout.fillWidth: true

    WarmEyebrow {
        text: root.label
        font: TalvoranexFonts.warmCoachingEyebrow
        tracking: 1.3
        color: TalvoranexColors.warmLabel
    }
    TxText {
        objectName: "microLabeledBody"
        Layout.fillWidth: root.maxWidth <= 0
        Layout.maximumWidth: root.maxWidth > 0 ? root.maxWidth : Number.POSITIVE_INFINITY
        Layout.preferredWidth: root.maxWidth > 0 ? Math.min(implicitWidth, root.maxWidth) : -1
        text: root.text
        font: root.font
        color: root.textColor
        wrapMode: Text.Wrap
        lineHeightMode: Text.FixedHeight
        lineHeight: font.pixelSize * 1.3 + 7.5
    }
}
