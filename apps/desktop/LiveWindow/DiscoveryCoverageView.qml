import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// How much of the discovery rubric the call has covered: a counted header
// and one ticked row per item. Nothing at all while there is no rubric.
Item {
    id: root

    // The hub's DiscoveryViewModel.
    property var viewModel: null
    // Not read: the card has no time-driven content.
    property var frozenNow: null

    readonly property int total: root.viewModel ? root.viewModel.items.count : 0
    readonly property int covered: root.viewModel ? root.viewModel.checkedCount : 0

    visible: root.total > 0
    implicitHeight: root.total > 0 ? card.implicitHeight : 0
    Layout.fillWidth: true
    Layout.preferredHeight: implicitHeight

    // Tick, font and colour of a row change together on this curve.
    readonly property var easeInOut: [0.42, 0, 0.58, 1, 1, 1]

    WarmCard {
        id: card
        objectName: "discoveryCard"
        paddingTop: TalvoranexMetrics.warmDiscoveryPaddingTop
        paddingHorizontal: TalvoranexMetrics.warmDiscoveryPaddingHorizontal
        paddingBottom: TalvoranexMetrics.warmDiscoveryPaddingBottom
        background: TalvoranexColors.warmSurface
        isFocused: false
        focusRingColor: TalvoranexColors.warmFocusRing

        ColumnLayout {
            width: parent.width
            spacing: 0

            RowLayout {
                objectName: "discoveryHeader"
                Layout.fillWidth: true
                Layout.bottomMargin: TalvoranexMetrics.warmDiscoveryHeaderToList
                spacing: TalvoranexMetrics.warmDiscoveryRowGap
                Accessible.role: Accessible.StaticText
                Accessible.name: "Discovery coverage: " + root.covered + " of " + root.total

                WarmEyebrow {
                    Layout.alignment: Qt.AlignBaseline
                    text: "Discovery"
                    color: TalvoranexColors.warmLabel
                    tracking: 1.3
                    font: TalvoranexFonts.warmCoachingEyebrow
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 0 }
                TxText {
                    objectName: "discoveryCount"
                    text: root.covered + " / " + root.total + " covered"
                    font: TalvoranexFonts.warmDiscoveryCount
                    color: TalvoranexColors.warmLabel
                }
            }

            Repeater {
                model: root.viewModel ? root.viewModel.items : null

                delegate: Item {
                    id: row
                    required property int index
                    required property string name
                    required property bool isChecked
                    readonly property bool isLast: row.index + 1 === root.total

                    objectName: "discoveryRow" + row.index
                    Layout.fillWidth: true
                    implicitHeight: rowContent.implicitHeight + 2 * TalvoranexMetrics.warmDiscoveryRowPaddingVertical
                    Accessible.role: Accessible.StaticText
                    Accessible.name: row.name + ": " + (row.isChecked ? "covered" : "not covered")

                    RowLayout {
                        id: rowContent
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: TalvoranexMetrics.warmDiscoveryRowGap

                        WarmTick {
                            objectName: "tick"
                            isCovered: row.isChecked
                        }
                        TxText {
                            objectName: "itemName"
                            Layout.fillWidth: true
                            Layout.minimumWidth: 0
                            text: row.name
                            maximumLineCount: 1
                            wrapMode: Text.NoWrap
                            elide: Text.ElideRight
                            font: row.isChecked ? TalvoranexFonts.warmDiscoveryCovered : TalvoranexFonts.warmDiscoveryUncovered
                            color: row.isChecked ? TalvoranexColors.warmLabel : TalvoranexColors.warmInk
                            Behavior on color {
                                ColorAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: root.easeInOut }
                            }
                        }
                    }

                    Rectangle {
                        objectName: "hairline"
                        visible: !row.isLast
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 1
                        color: TalvoranexColors.warmHairline
                    }
                }
            }
        }
    }
}
