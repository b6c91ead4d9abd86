import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.LiveWindow
import "Curves.js" as Curves

// The unconfirmed candidates, wrapped into rows. Each pill fades in and out
// where it stands; the others slide to their new places and the row's
// height follows, over 0.3 s, or the card's 0.4 s when a fire changed both.
Item {
    id: root

    // The model's candidate chips.
    property var chips: null
    // Room above the chips while there are any.
    property real topPadding: 0
    // Milliseconds of the current change's ease-out.
    property int duration: 300

    readonly property int count: shown.presentCount

    FadingChipList {
        id: shown
        source: root.chips
    }

    Layout.fillWidth: true
    Layout.preferredHeight: implicitHeight
    implicitHeight: shown.presentCount > 0 ? root.topPadding + flow.implicitHeight : 0
    Behavior on implicitHeight { NumberAnimation { duration: root.duration; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.out } }
    visible: shown.count > 0 || implicitHeight > 0

    ChipFlowLayout {
        id: flow
        objectName: "candidateFlow"
        y: root.topPadding
        width: root.width
        spacing: TalvoranexMetrics.chipsRowGap
        moveDuration: root.duration

        Repeater {
            model: shown
            delegate: CandidateChipPill {
                required property int index
                required property var model
                objectName: "candidateChip" + index
                label: model.label
                isLeaving: model.isLeaving
                fadeDuration: root.duration
                ChipFlowLayout.leaving: model.isLeaving
                onFaded: shown.release(model.rowKey)
            }
        }
    }
}
