import QtQuick
import Talvoranex.Design
import Talvoranex.Guidance

// One buying signal seen in the call; a demoted one greys out and dims.
Rectangle {
    id: root

    // A Coaching.SignalChipState.
    property int chipState: Coaching.SignalChipState.Active
    property string label

    readonly property bool active: root.chipState === Coaching.SignalChipState.Active

    implicitWidth: text.implicitWidth + 2 * TalvoranexMetrics.objectionTagPaddingHorizontal
    implicitHeight: text.implicitHeight + 2 * TalvoranexMetrics.objectionTagPaddingVertical
    width: implicitWidth
    height: implicitHeight
    radius: TalvoranexMetrics.objectionTagCornerRadius
    color: root.active ? TalvoranexColors.warmPositiveTint : TalvoranexColors.warmSurfaceMuted
    border.width: 1
    border.color: root.active ? TalvoranexColors.warmPositiveBorder : TalvoranexColors.warmHairline
    opacity: root.active ? 1 : 0.55

    Behavior on color { ColorAnimation { duration: 300; easing.type: Easing.OutQuad } }
    Behavior on border.color { ColorAnimation { duration: 300; easing.type: Easing.OutQuad } }
    Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.OutQuad } }

    TxText {
        id: text
        objectName: "chipLabel"
        anchors.centerIn: parent
        text: root.label.toUpperCase()
        font: TalvoranexFonts.tracked(TalvoranexFonts.warmCoachingEyebrow, 1.0)
        color: root.active ? TalvoranexColors.warmPositiveText : TalvoranexColors.warmLabel
        wrapMode: Text.NoWrap
        Behavior on color { ColorAnimation { duration: 300; easing.type: Easing.OutQuad } }
    }
}
