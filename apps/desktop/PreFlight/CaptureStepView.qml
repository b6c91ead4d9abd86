import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.PreFlight

// Step 3: a timed capture with a countdown, a meter per channel and progress.
ColumnLayout {
    id: root

    required property PreFlightState state
    readonly property int remainingSeconds: Math.max(0, Math.floor(capture.limitSeconds - root.state.captureElapsed))

    spacing: 0

    CaptureStep {
        id: capture
        state: root.state
    }

    PreFlightStepTitle {
        Layout.fillWidth: true
        title: "Testing your audio"
        subtitle: "Say a couple of sentences so we can check your microphone and the call audio."
    }

    RowLayout {
        Layout.topMargin: 24
        spacing: 10
        TxText {
            objectName: "countdown"
            Layout.alignment: Qt.AlignBaseline
            text: root.remainingSeconds
            font: TalvoranexFonts.tracked(TalvoranexFonts.preFlightCountdown, -0.8)
            color: TalvoranexColors.warmInk
        }
        TxText {
            Layout.alignment: Qt.AlignBaseline
            text: "seconds remaining"
            font: TalvoranexFonts.preFlightCountdownCaption
            color: TalvoranexColors.warmLabel
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: 26
        spacing: 18
        AudioLevelMeterView { objectName: "repMeter"; Layout.fillWidth: true; label: "YOUR VOICE"; level: root.state.repLevelRMS }
        AudioLevelMeterView { objectName: "customerMeter"; Layout.fillWidth: true; label: "CALL AUDIO"; level: root.state.customerLevelRMS }
    }

    Item { Layout.fillHeight: true; Layout.minimumHeight: TalvoranexMetrics.preFlightSectionSpacing }

    PreFlightProgressMeter {
        Layout.fillWidth: true
        progress: Math.min(root.state.captureElapsed / capture.limitSeconds, 1)
        label: root.remainingSeconds + "s left"
        title: "This check"
    }
    PreFlightProgressMeter {
        Layout.fillWidth: true
        Layout.topMargin: TalvoranexMetrics.warmPreFlightMeterToFooter
        progress: root.state.overallProgress
        label: root.state.stepProgressLabel
        title: "Overall progress"
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: TalvoranexMetrics.preFlightSectionSpacing
        PreFlightSecondaryButtonStyle {
            objectName: "backButton"
            text: "Back"
            onClicked: root.state.goToStep(PreFlightState.StepKind.ProcessPicker)
        }
        Item { Layout.fillWidth: true }
    }
}
