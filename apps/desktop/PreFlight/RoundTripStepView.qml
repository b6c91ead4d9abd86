import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.PreFlight

// Step 5: the server check, started when the step is shown.
ColumnLayout {
    id: root

    required property PreFlightState state
    readonly property Item primaryAction: check.succeeded ? continueButton : null

    spacing: 0

    ServerCheckStep {
        id: check
        state: root.state
    }

    Item { Layout.fillHeight: true }

    ColumnLayout {
        objectName: "testingGroup"
        visible: !check.succeeded
        Layout.alignment: Qt.AlignHCenter
        spacing: 0
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            scale: 1.4
            palette.dark: TalvoranexColors.warmAccentDeep
            running: parent.visible
        }
        TxText {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 18
            text: "Testing your server connection…"
            font: TalvoranexFonts.preFlightCenterTitle
            color: TalvoranexColors.warmInk
        }
        TxText {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            Layout.maximumWidth: TalvoranexMetrics.preFlightCenterBodyMaxWidth
            text: "Checking that Talvoranex can receive your microphone sample and save the result."
            font: TalvoranexFonts.preFlightStepBody
            color: TalvoranexColors.warmLabel
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Item { Layout.preferredHeight: 1 }
    }

    ColumnLayout {
        objectName: "verifiedGroup"
        visible: check.succeeded
        Layout.alignment: Qt.AlignHCenter
        spacing: 0
        PreFlightBadge { Layout.alignment: Qt.AlignHCenter; kind: "success"; systemImage: "checkmark" }
        TxText {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            text: "Server connection verified"
            font: TalvoranexFonts.preFlightCenterTitle
            color: TalvoranexColors.warmInk
            Accessible.role: Accessible.Heading
        }
        TxText {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            Layout.maximumWidth: TalvoranexMetrics.preFlightCenterBodyMaxWidth
            text: "Talvoranex received your microphone sample and saved the connection check. This does not test speech transcription."
            font: TalvoranexFonts.preFlightStepBody
            color: TalvoranexColors.warmLabel
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }

    Item { Layout.fillHeight: true }

    PreFlightPrimaryButtonStyle {
        id: continueButton
        objectName: "continueButton"
        visible: check.succeeded
        Layout.alignment: Qt.AlignHCenter
        text: "Continue"
        onClicked: check.continueToCredits()
    }
}
