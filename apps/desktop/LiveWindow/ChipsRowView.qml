import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Guidance
import "Curves.js" as Curves

// The call's four live metrics in two fixed rows, faded back while no call
// is coaching.
Item {
    id: root

    // The hub's ChipsViewModel.
    property var viewModel: null
    property bool isActive: false
    // Accepted like every live view; the row draws no time.
    property var frozenNow: null

    readonly property var rows: [[Coaching.ChipKind.Mood, Coaching.ChipKind.Engagement],
                                 [Coaching.ChipKind.Interest, Coaching.ChipKind.Direction]]

    function chipOf(kind) {
        // Reading the map makes the cell follow its changes.
        return root.viewModel && root.viewModel.chips !== undefined ? root.viewModel.chip(kind) : null
    }

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + TalvoranexMetrics.warmMetricRowPaddingTop + TalvoranexMetrics.warmMetricRowPaddingBottom
    opacity: root.isActive ? 1 : 0.55
    Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }

    Column {
        id: column
        x: TalvoranexMetrics.warmColumnPaddingHorizontal
        y: TalvoranexMetrics.warmMetricRowPaddingTop
        spacing: TalvoranexMetrics.warmMetricRowRowGap

        Repeater {
            model: root.rows
            Row {
                required property var modelData
                spacing: TalvoranexMetrics.warmMetricRowColumnGap
                // The chips model stores each update inside a 0.6 s ease-in-out
                // change: a value that widens its cell moves the next one over
                // that time, while the value text itself changes at once.
                move: Transition {
                    NumberAnimation { property: "x"; duration: 600; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut }
                }
                Repeater {
                    model: modelData
                    MetricCell {
                        required property var modelData
                        objectName: "metric-" + modelData
                        display: root.chipOf(modelData)
                    }
                }
            }
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: TalvoranexColors.warmChipNeutral
    }
}
