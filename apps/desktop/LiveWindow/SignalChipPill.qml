import QtQuick
import Talvoranex.Design
import Talvoranex.Guidance
import "Curves.js" as Curves

// One buying signal seen in the call; a demoted one greys out and dims. A new
// chip fades in with the card that brought it (0.4 s).
Rectangle {
    id: root

    // A Coaching.SignalChipState.
    property int chipState: Coaching.SignalChipState.Active
    property string label

    readonly property bool active: root.chipState === Coaching.SignalChipState.Active
    // The look's own opacity (dimmed when demoted) and the entrance on top of it.
    property real stateOpacity: root.active ? 1 : 0.55
    property real presence: 0

    implicitWidth: text.implicitWidth + 2 * TalvoranexMetrics.objectionTagPaddingHorizontal
    implicitHeight: text.implicitHeight + 2 * TalvoranexMetrics.objectionTagPaddingVertical
    width: implicitWidth
    height: implicitHeight
    radius: TalvoranexMetrics.objectionTagCornerRadius
    color: root.active ? TalvoranexColors.warmPositiveTint : TalvoranexColors.warmSurfaceMuted
    border.width: 1
    border.color: root.active ? TalvoranexColors.warmPositiveBorder : TalvoranexColors.warmHairline
    opacity: root.stateOpacity * root.presence

    Behavior on color { ColorAnimation { duration: 300; easing.type: Easing.OutQuad } }
    Behavior on border.color { ColorAnimation { duration: 300; easing.type: Easing.OutQuad } }
    Behavior on stateOpacity { NumberAnimation { duration: 300; easing.type: Easing.OutQuad } }
    Component.onCompleted: root.presence = 1
    Behavior on presence { NumberAnimation { duration: 400; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.out } }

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
