import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.PreFlight

// Step 7: the outcome, a recap of the four conditions and the way on.
ColumnLayout {
    id: root

    required property PreFlightState state
    property var onComplete: function() {}
    readonly property bool passed: root.state.overallPassed
    readonly property Item primaryAction: passed ? startButton : retryButton
    readonly property var rows: [
        { label: "Mic & call audio", passed: root.state.micGranted && root.state.screenCaptureGranted },
        { label: "Audio capture", passed: root.state.captureComplete },
        { label: "Server connection", passed: root.state.backendRoundTripOK },
        { label: "Credit balance", passed: root.state.hasCreditBalance && root.state.creditThreshold !== PreFlightState.CreditThreshold.Depleted }
    ]

    spacing: 0

    Item { Layout.fillHeight: true }

    PreFlightBadge {
        Layout.alignment: Qt.AlignHCenter
        kind: root.passed ? "success" : "warning"
        systemImage: root.passed ? "checkmark" : "exclamationmark.triangle"
    }
    TxText {
        objectName: "headline"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 16
        text: root.passed ? "You're all set" : "Some checks didn't pass"
        font: TalvoranexFonts.tracked(TalvoranexFonts.preFlightVerdictTitle, -0.19)
        color: TalvoranexColors.warmInk
        Accessible.role: Accessible.Heading
    }
    TxText {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 6
        text: root.passed ? "Everything checks out. You're ready to take coached calls."
                          : "Fix the items below, then run the check again."
        font: TalvoranexFonts.preFlightStepBody
        color: TalvoranexColors.warmLabel
    }

    Rectangle {
        objectName: "recapCard"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: TalvoranexMetrics.preFlightSectionSpacing
        Layout.fillWidth: true
        Layout.maximumWidth: TalvoranexMetrics.preFlightRecapMaxWidth
        implicitHeight: recap.implicitHeight + 2 * TalvoranexMetrics.preFlightRecapPaddingVertical
        radius: TalvoranexMetrics.preFlightCardCornerRadius
        color: TalvoranexColors.warmSurface
        border.width: 1
        border.color: TalvoranexColors.warmHairline

        Column {
            id: recap
            x: TalvoranexMetrics.preFlightRecapPaddingHorizontal
            y: TalvoranexMetrics.preFlightRecapPaddingVertical
            width: parent.width - 2 * TalvoranexMetrics.preFlightRecapPaddingHorizontal

            Repeater {
                model: root.rows.length
                delegate: Column {
                    required property int index
                    width: recap.width
                    Rectangle {
                        visible: index > 0
                        width: parent.width
                        height: 1
                        color: TalvoranexColors.warmHairline
                    }
                    Row {
                        objectName: "recapRow" + index
                        height: TalvoranexMetrics.preFlightRecapRowHeight
                        spacing: 10
                        Accessible.role: Accessible.StaticText
                        Accessible.name: root.rows[index].label + (root.rows[index].passed ? ": passed" : ": failed")
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 15
                            symbol: root.rows[index].passed ? "checkmark" : "xmark"
                            size: 11
                            font.weight: Font.DemiBold
                            color: root.rows[index].passed ? TalvoranexColors.warmPositiveFill : TalvoranexColors.warmAccentDeep
                        }
                        TxText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.rows[index].label
                            font: TalvoranexFonts.preFlightRecapRow
                            color: TalvoranexColors.warmInk
                        }
                    }
                }
            }
        }
    }

    Item { Layout.fillHeight: true }

    PreFlightPrimaryButtonStyle {
        id: startButton
        objectName: "startButton"
        visible: root.passed
        Layout.alignment: Qt.AlignHCenter
        prominent: true
        text: "Start using Talvoranex"
        onClicked: root.onComplete()
    }
    RowLayout {
        visible: !root.passed
        Layout.alignment: Qt.AlignHCenter
        spacing: TalvoranexMetrics.preFlightFooterGap
        ContactSupportButton {}
        PreFlightPrimaryButtonStyle { id: retryButton; objectName: "retryButton"; text: "Retry check"; onClicked: root.state.retry("permissions") }
    }
}
