import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// The phrase to say, on the accent tint with a rule at its leading edge.
Rectangle {
    id: root

    property string phrase
    property string heading: "Say this"
    property font font: TalvoranexFonts.warmSuggestedPhrase
    // Carried for the card; the hero draws the same either way.
    property bool isGlowing: false
    property bool isPreviewOnly: false
    property bool compact: false

    readonly property real reservedHeight: TalvoranexMetrics.warmPhraseReservedLines * TalvoranexMetrics.warmPhraseLineHeight
                                           + (TalvoranexMetrics.warmPhraseReservedLines - 1) * TalvoranexMetrics.warmPhraseLineSpacing

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 2 * TalvoranexMetrics.warmPhraseBlockPaddingVertical
    radius: TalvoranexMetrics.warmPhraseBlockCornerRadius
    color: TalvoranexColors.warmAccentTint
    clip: true

    Rectangle {
        anchors.left: parent.left
        width: TalvoranexMetrics.warmPhraseRuleWidth
        height: parent.height
        color: TalvoranexColors.warmAccentDeep
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.topMargin: TalvoranexMetrics.warmPhraseBlockPaddingVertical
        anchors.bottomMargin: TalvoranexMetrics.warmPhraseBlockPaddingVertical
        anchors.leftMargin: TalvoranexMetrics.warmPhraseBlockPaddingHorizontal
        anchors.rightMargin: TalvoranexMetrics.warmPhraseBlockPaddingHorizontal
        spacing: TalvoranexMetrics.warmPhraseEyebrowToPhrase

        Row {
            spacing: TalvoranexMetrics.warmPhraseEyebrowGap
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "sparkles"
                size: TalvoranexMetrics.warmPhraseGlyphSize
                color: TalvoranexColors.warmAccentInk
            }
            WarmEyebrow {
                anchors.verticalCenter: parent.verticalCenter
                text: root.heading
                font: TalvoranexFonts.warmCoachingEyebrow
                tracking: 1.0
                color: TalvoranexColors.warmAccentInk
            }
        }
        TxText {
            objectName: "sayThisPhrase"
            Layout.fillWidth: true
            Layout.minimumHeight: root.compact ? 0 : root.reservedHeight
            verticalAlignment: Text.AlignTop
            text: root.phrase
            font: root.compact ? root.font : TalvoranexFonts.tracked(root.font, TalvoranexFonts.Tracking.suggestedPhrase)
            color: root.isPreviewOnly ? TalvoranexColors.warmLabel : TalvoranexColors.warmInk
            wrapMode: Text.Wrap
            lineHeightMode: Text.FixedHeight
            lineHeight: TalvoranexMetrics.warmPhraseLineHeight + TalvoranexMetrics.warmPhraseLineSpacing
        }
    }
}
