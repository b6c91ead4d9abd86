import QtQuick
import Talvoranex.Design

// A row of segments, one per option; the selected one is drawn dark.
Rectangle {
    id: root

    property var options: []   // [{value, label}]
    property var selection
    signal activated(var value)

    readonly property real pad: TalvoranexMetrics.settingsSegmentedTrackPadding

    implicitWidth: segments.implicitWidth + 2 * pad
    implicitHeight: segments.implicitHeight + 2 * pad
    radius: TalvoranexMetrics.settingsSegmentedTrackCornerRadius
    color: TalvoranexColors.warmChipNeutral

    Row {
        id: segments
        x: root.pad
        y: root.pad
        spacing: TalvoranexMetrics.settingsSegmentedGap

        Repeater {
            model: root.options
            Rectangle {
                id: segment
                required property var modelData
                readonly property bool isSelected: root.selection === segment.modelData.value
                objectName: "segment_" + segment.modelData.value
                implicitWidth: label.implicitWidth + 2 * TalvoranexMetrics.settingsSegmentedSegmentPaddingHorizontal
                implicitHeight: label.implicitHeight + 2 * TalvoranexMetrics.settingsSegmentedSegmentPaddingVertical
                width: implicitWidth
                height: implicitHeight
                radius: TalvoranexMetrics.settingsSegmentedSegmentCornerRadius
                color: isSelected ? TalvoranexColors.warmChrome : "transparent"
                Accessible.role: Accessible.Button
                Accessible.name: segment.modelData.label
                Accessible.checked: isSelected

                TxText {
                    id: label
                    anchors.centerIn: parent
                    text: segment.modelData.label
                    font: TalvoranexFonts.warmSettingsValue
                    color: segment.isSelected ? TalvoranexColors.warmSurface : TalvoranexColors.warmInkSecondary
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.activated(segment.modelData.value)
                }
                WarmKeyAction {
                    onActivated: root.activated(segment.modelData.value)
                }
            }
        }
    }
}
