import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.PreFlight

// The dark rail of the pre-flight screen: one row per check with its status
// dot, from the run's rail rule. Display only.
Rectangle {
    id: root

    required property PreFlightState state
    readonly property var labels: ["Mic & call audio", "Call app", "Mic test", "Playback", "Server", "Credits", "All set"]
    readonly property var statusWords: ["complete", "in progress", "not started", "failed"]

    implicitWidth: TalvoranexMetrics.warmPreFlightRailWidth
    width: TalvoranexMetrics.warmPreFlightRailWidth
    Layout.preferredWidth: TalvoranexMetrics.warmPreFlightRailWidth
    color: TalvoranexColors.warmChrome

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: TalvoranexMetrics.warmPreFlightRailPaddingTop
        anchors.leftMargin: TalvoranexMetrics.warmPreFlightRailPaddingHorizontal
        anchors.rightMargin: TalvoranexMetrics.warmPreFlightRailPaddingHorizontal
        anchors.bottomMargin: TalvoranexMetrics.warmPreFlightRailPaddingBottom
        spacing: 0

        TxText {
            text: "Pre-flight check"
            font: TalvoranexFonts.warmPreFlightRailTitle
            color: TalvoranexColors.warmSurface
        }
        TxText {
            Layout.fillWidth: true
            Layout.topMargin: TalvoranexMetrics.warmPreFlightRailTitleToSubtitle
            text: "One-time setup so Talvoranex can hear your calls."
            font: TalvoranexFonts.warmPreFlightRailSubtitle
            color: TalvoranexColors.warmLabelOnDark
            wrapMode: Text.WordWrap
            lineHeightMode: Text.FixedHeight
            lineHeight: font.pixelSize + 5.75
        }
        ColumnLayout {
            Layout.topMargin: TalvoranexMetrics.warmPreFlightRailSubtitleToSteps
            Layout.fillWidth: true
            spacing: TalvoranexMetrics.warmPreFlightStepRowGap

            Repeater {
                model: 7
                delegate: RowLayout {
                    id: row
                    required property int index
                    readonly property int status: root.state.railStatuses[index]
                    readonly property bool strong: status === PreFlightState.RailStepStatus.Current || status === PreFlightState.RailStepStatus.Failed
                    objectName: "railRow" + index
                    Layout.fillWidth: true
                    Layout.topMargin: TalvoranexMetrics.warmPreFlightStepRowPaddingVertical
                    Layout.bottomMargin: TalvoranexMetrics.warmPreFlightStepRowPaddingVertical
                    spacing: TalvoranexMetrics.warmPreFlightStepGlyphGap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: root.labels[index] + ": " + root.statusWords[status]

                    Item {
                        Layout.preferredWidth: TalvoranexMetrics.warmPreFlightDotSize
                        Layout.preferredHeight: TalvoranexMetrics.warmPreFlightDotSize

                        Rectangle {
                            visible: row.status === PreFlightState.RailStepStatus.Current
                            anchors.centerIn: parent
                            width: TalvoranexMetrics.warmPreFlightDotSize + 2 * TalvoranexMetrics.warmPreFlightRingWidth
                            height: width
                            radius: width / 2
                            color: TalvoranexColors.warmFocusRing
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: width / 2
                            color: row.status === PreFlightState.RailStepStatus.Done ? TalvoranexColors.warmPositiveFill
                                 : row.status === PreFlightState.RailStepStatus.Current ? TalvoranexColors.warmAccent
                                 : row.status === PreFlightState.RailStepStatus.Failed ? TalvoranexColors.warmAccentDeep
                                 : "transparent"
                            border.width: row.status === PreFlightState.RailStepStatus.Upcoming ? 1.5 : 0
                            border.color: TalvoranexColors.warmInkSecondary
                        }
                        SymbolIcon {
                            anchors.centerIn: parent
                            visible: row.status === PreFlightState.RailStepStatus.Done || row.status === PreFlightState.RailStepStatus.Failed
                            symbol: row.status === PreFlightState.RailStepStatus.Done ? "checkmark" : "xmark"
                            size: TalvoranexMetrics.warmPreFlightDotGlyphSize
                            font.weight: Font.Bold
                            color: row.status === PreFlightState.RailStepStatus.Done ? TalvoranexColors.warmChrome : TalvoranexColors.warmSurface
                        }
                    }
                    TxText {
                        Layout.fillWidth: true
                        text: root.labels[row.index]
                        font: row.strong ? TalvoranexFonts.warmPreFlightRailStepActive : TalvoranexFonts.warmPreFlightRailStep
                        color: row.strong ? TalvoranexColors.warmSurface : TalvoranexColors.warmLabelOnDark
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                }
            }
        }
        Item { Layout.fillHeight: true }
        TxText {
            Layout.fillWidth: true
            text: "You can re-run any check later from Settings."
            font: TalvoranexFonts.warmPreFlightRailSubtitle
            color: TalvoranexColors.warmLabelOnDark
            wrapMode: Text.WordWrap
            lineHeightMode: Text.FixedHeight
            lineHeight: font.pixelSize + 5.75
        }
    }
}
