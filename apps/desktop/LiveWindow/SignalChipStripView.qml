import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.LiveWindow
import "Curves.js" as Curves

// The buying signals of the call, wrapped into rows in the order they came.
// A new chip moves the strip with the card's 0.4 s curve.
Item {
    id: root

    // The model's signal chips.
    property var chips: null
    // Room above the chips while there are any.
    property real topPadding: 0

    readonly property int count: root.chips ? root.chips.count : 0

    Layout.fillWidth: true
    Layout.preferredHeight: implicitHeight
    implicitHeight: root.count > 0 ? root.topPadding + flow.implicitHeight : 0
    Behavior on implicitHeight { NumberAnimation { duration: 400; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.out } }
    visible: root.count > 0

    ChipFlowLayout {
        id: flow
        objectName: "signalFlow"
        y: root.topPadding
        width: root.width
        spacing: TalvoranexMetrics.chipsRowGap
        moveDuration: 400

        Repeater {
            model: root.chips
            delegate: SignalChipPill {
                required property int index
                required property var model
                objectName: "signalChip" + index
                label: model.label
                chipState: model.state
            }
        }
    }
}
