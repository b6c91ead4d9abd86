import QtQuick
import Talvoranex.Design
import Talvoranex.LiveWindow

// The intervention's kind as a small tinted capsule.
Rectangle {
    id: root

    property var kind: null
    // A Coaching.GuidanceLanguage.
    property int language: 0

    readonly property string tone: LiveWindowRules.interventionTone(root.kind)
    readonly property color ink: root.tone === "caution" ? TalvoranexColors.warmCautionText
                               : root.tone === "positive" ? TalvoranexColors.warmPositiveText : TalvoranexColors.warmInkSecondary

    implicitWidth: label.implicitWidth + 2 * TalvoranexMetrics.warmStatusPaddingHorizontal
    implicitHeight: label.implicitHeight + 2 * TalvoranexMetrics.warmStatusPaddingVertical
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: root.tone === "caution" ? TalvoranexColors.warmCautionTint
         : root.tone === "positive" ? TalvoranexColors.warmPositiveTint : TalvoranexColors.warmChipNeutral

    TxText {
        id: label
        objectName: "kindLabel"
        anchors.centerIn: parent
        text: LiveWindowRules.interventionKindLabel(root.kind, root.language)
        font: TalvoranexFonts.warmStatusLabel
        color: root.ink
    }
}
