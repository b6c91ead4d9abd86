import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Talvoranex.Design
import Talvoranex.PreFlight

// One pre-flight run's screen: the dark title bar, the checklist rail and the
// view of the step the run is on. Step views are made afresh on every change
// of step; the work they own ends with them.
Rectangle {
    id: root

    required property PreFlightState state
    // Ends the run through the shell.
    property var onComplete: function() {}
    // Present only for a run that may be left: shows "Back to Home".
    property var onExit: null

    implicitWidth: TalvoranexMetrics.minWindowWidth
    implicitHeight: TalvoranexMetrics.minWindowHeight
    color: TalvoranexColors.warmCanvas

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "titlebar"
            Layout.fillWidth: true
            Layout.preferredHeight: TalvoranexMetrics.warmTitlebarHeight
            color: TalvoranexColors.warmChrome

            RowLayout {
                anchors.fill: parent
                anchors.rightMargin: TalvoranexMetrics.warmTitlebarTrailingPadding
                spacing: TalvoranexMetrics.warmTitlebarTrailingGap

                Item { Layout.preferredWidth: TalvoranexMetrics.trafficLightGutter }
                TxText {
                    text: "Talvoranex"
                    font: TalvoranexFonts.tracked(TalvoranexFonts.warmWordmark, -0.13)
                    color: TalvoranexColors.warmSurface
                }
                TxText {
                    objectName: "stepLabel"
                    text: root.state.stepProgressLabel
                    font: TalvoranexFonts.warmIdentity
                    color: TalvoranexColors.warmLabelOnDark
                }
                Item { Layout.fillWidth: true }
                T.AbstractButton {
                    id: backLink
                    objectName: "backToHome"
                    visible: root.onExit !== null && root.onExit !== undefined
                    hoverEnabled: true
                    padding: 0
                    implicitWidth: implicitContentWidth
                    implicitHeight: implicitContentHeight
                    onClicked: root.onExit()
                    Accessible.name: "Back to Home"
                    Accessible.description: "Abort this check and return to Home"
                    ToolTip.visible: hovered
                    ToolTip.text: "Abort this check and return to Home"
                    background: Item { WarmFocusRing { showing: backLink.activeFocus; cornerRadius: 4 } }

                    contentItem: Row {
                        spacing: 5
                        readonly property color tint: backLink.hovered ? TalvoranexColors.warmSurface
                                                                       : TalvoranexColors.warmLabelOnDark
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "chevron.left"
                            size: 10
                            font.weight: Font.DemiBold
                            color: parent.tint
                        }
                        TxText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Back to Home"
                            font: TalvoranexFonts.warmGhostButtonLabel
                            color: parent.tint
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            PreFlightChecklistRail {
                Layout.fillHeight: true
                state: root.state
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                Loader {
                    id: stepContent
                    objectName: "stepContent"
                    onLoaded: root.focusPrimaryAction()
                    x: TalvoranexMetrics.warmPreFlightContentPaddingHorizontal
                    y: TalvoranexMetrics.warmPreFlightContentPaddingVertical
                    width: parent.width - 2 * TalvoranexMetrics.warmPreFlightContentPaddingHorizontal
                    height: parent.height - 2 * TalvoranexMetrics.warmPreFlightContentPaddingVertical
                    sourceComponent: {
                        switch (root.state.stepKind) {
                        case PreFlightState.StepKind.Permissions: return permissionStep
                        case PreFlightState.StepKind.ProcessPicker: return pickerStep
                        case PreFlightState.StepKind.Capturing: return captureStep
                        case PreFlightState.StepKind.Playback: return playbackStep
                        case PreFlightState.StepKind.BackendRoundTrip: return roundTripStep
                        case PreFlightState.StepKind.CreditDisplay: return creditStep
                        case PreFlightState.StepKind.Verdict: return verdictStep
                        default: return troubleshootingStep
                        }
                    }
                }
            }
        }
    }

    // Each step names the control the keyboard starts on (its primary action,
    // or its first field while that is not ready); it takes the focus when the
    // step is shown, and again when it changes while nothing in the step has
    // the focus. Checked once the change has settled: the control that had
    // the focus may be hidden by it, and a hidden kit button lets it go.
    Connections {
        target: stepContent.item
        ignoreUnknownSignals: true
        function onPrimaryActionChanged() { settled.restart() }
    }
    Timer { id: settled; interval: 0; onTriggered: root.refocusIfLost() }
    function focusPrimaryAction() {
        const step = stepContent.item
        const action = step ? step.primaryAction : null
        FocusMoves.moveTo(action)
    }
    function refocusIfLost() {
        const step = stepContent.item
        if (step && !step.activeFocus) root.focusPrimaryAction()
    }

    Component { id: permissionStep; PermissionStepView { state: root.state } }
    Component { id: pickerStep; ProcessPickerView { state: root.state } }
    Component { id: captureStep; CaptureStepView { state: root.state } }
    Component { id: playbackStep; PlaybackStepView { state: root.state } }
    Component { id: roundTripStep; RoundTripStepView { state: root.state } }
    Component { id: creditStep; CreditDisplayView { state: root.state } }
    Component { id: verdictStep; VerdictView { state: root.state; onComplete: root.onComplete } }
    Component {
        id: troubleshootingStep
        TroubleshootingView {
            failedStep: root.state.failedStep
            message: root.state.failureMessage
            onRetry: function() { root.state.retry(root.state.failedStep) }
        }
    }
}
