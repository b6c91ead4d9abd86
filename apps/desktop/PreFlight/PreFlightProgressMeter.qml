import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// A fraction as a thin bar under a title and a caption.
ColumnLayout {
    id: root

    property real progress: 0
    property string label
    property string title
    readonly property real fraction: (root.progress > 0) ? Math.min(root.progress, 1) : 0

    spacing: TalvoranexMetrics.warmPreFlightMeterLabelToBar
    Accessible.role: Accessible.ProgressBar
    Accessible.name: root.title + ": " + root.label

    RowLayout {
        Layout.fillWidth: true
        WarmEyebrow { text: root.title; color: TalvoranexColors.warmLabel; tracking: 1.3 }
        Item { Layout.fillWidth: true }
        TxText { text: root.label; font: TalvoranexFonts.warmPreFlightMeterCaption; color: TalvoranexColors.warmLabel }
    }
    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: TalvoranexMetrics.warmPreFlightProgressMeterHeight
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: TalvoranexColors.warmChipNeutral
        }
        Rectangle {
            objectName: "progressFill"
            height: parent.height
            width: parent.width * root.fraction
            radius: height / 2
            color: TalvoranexColors.warmAccentDeep
            Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
        }
    }
}
