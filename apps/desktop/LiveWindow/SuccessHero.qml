import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// The success block: the same shape as the say-this hero in the positive palette.
Rectangle {
    id: root

    property string headline

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 2 * TalvoranexMetrics.warmPhraseBlockPaddingVertical
    radius: TalvoranexMetrics.warmPhraseBlockCornerRadius
    color: TalvoranexColors.warmPositiveTint
    clip: true

    Rectangle {
        anchors.left: parent.left
        width: TalvoranexMetrics.warmPhraseRuleWidth
        height: parent.height
        color: TalvoranexColors.warmPositiveFill
    }
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.topMargin: TalvoranexMetrics.warmPhraseBlockPaddingVertical
        anchors.bottomMargin: TalvoranexMetrics.warmPhraseBlockPaddingVertical
        anchors.leftMargin: TalvoranexMetrics.warmPhraseBlockPaddingHorizontal
        anchors.rightMargin: TalvoranexMetrics.warmPhraseBlockPaddingHorizontal
        spacing: TalvoranexMetrics.warmEyebrowToTitle
        Row {
            spacing: TalvoranexMetrics.warmPhraseEyebrowGap
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "checkmark.circle"
                size: TalvoranexMetrics.warmPhraseGlyphSize
                font.weight: Font.DemiBold
                color: TalvoranexColors.warmPositiveText
            }
            WarmEyebrow {
                anchors.verticalCenter: parent.verticalCenter
                text: "Success"
                font: TalvoranexFonts.warmCoachingEyebrow
                tracking: 1.3
                color: TalvoranexColors.warmPositiveText
            }
        }
        TxText {
            objectName: "successHeadline"
            visible: root.headline.length > 0
            Layout.fillWidth: true
            text: root.headline
            font: TalvoranexFonts.warmInterruptResponse
            color: TalvoranexColors.warmInk
            wrapMode: Text.Wrap
        }
    }
}
