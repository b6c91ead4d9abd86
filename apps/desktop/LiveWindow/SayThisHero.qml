import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import "Curves.js" as Curves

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
    // Letter spacing of the phrase: none on the compact hero unless its builder says.
    property real tracking: root.compact ? 0 : TalvoranexFonts.Tracking.suggestedPhrase
    // A new phrase cross-fades with the old one over this long.
    property int crossFadeDuration: 180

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
        // The shown phrase over the one it replaces, which fades out as it fades in.
        Item {
            id: phraseArea
            Layout.fillWidth: true
            Layout.minimumHeight: root.compact ? 0 : root.reservedHeight
            implicitHeight: incoming.implicitHeight

            TxText {
                id: incoming
                objectName: "sayThisPhrase"
                width: parent.width
                verticalAlignment: Text.AlignTop
                font: TalvoranexFonts.tracked(root.font, root.tracking)
                color: root.isPreviewOnly ? TalvoranexColors.warmLabel : TalvoranexColors.warmInk
                wrapMode: Text.Wrap
                lineHeightMode: Text.FixedHeight
                lineHeight: TalvoranexMetrics.warmPhraseLineHeight + TalvoranexMetrics.warmPhraseLineSpacing
            }
            TxText {
                id: outgoing
                objectName: "outgoingPhrase"
                width: parent.width
                opacity: 0
                visible: opacity > 0
                verticalAlignment: Text.AlignTop
                font: incoming.font
                color: incoming.color
                wrapMode: Text.Wrap
                lineHeightMode: Text.FixedHeight
                lineHeight: incoming.lineHeight
            }
        }
    }

    ParallelAnimation {
        id: crossFade
        NumberAnimation { target: outgoing; property: "opacity"; from: 1; to: 0; duration: root.crossFadeDuration; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut }
        NumberAnimation { target: incoming; property: "opacity"; from: 0; to: 1; duration: root.crossFadeDuration; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut }
    }

    // The first phrase is simply there; later ones cross-fade.
    property bool created: false
    Component.onCompleted: {
        incoming.text = root.phrase
        root.created = true
    }
    onPhraseChanged: {
        if (!root.created) return
        outgoing.text = incoming.text
        incoming.text = root.phrase
        crossFade.restart()
    }
}
