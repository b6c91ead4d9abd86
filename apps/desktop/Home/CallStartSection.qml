import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Home

// The consent row, the Start button and the caption under it.
ColumnLayout {
    id: root
    property var viewModel: null
    property var flow: null
    property var session: null
    property var capture: null
    property bool registersShortcut: true
    readonly property bool passed: !!session && session.hasPassedPreFlight
    // The gate reads these; naming them here makes the binding follow them.
    readonly property var block: viewModel && session
        ? (viewModel.health, viewModel.micGranted, viewModel.screenGranted, session.hasPassedPreFlight,
           session.consentAttestedForNextCall, capture ? capture.status : null, viewModel.startBlockFor(capture))
        : ({})
    readonly property bool blocked: block.kind !== undefined
    readonly property bool starting: !!viewModel && viewModel.isStartingCall
    readonly property bool enabledLook: !passed || (!blocked && !starting)
    readonly property var refusal: viewModel ? viewModel.startRefusal : ({})
    Layout.fillWidth: true
    spacing: TalvoranexMetrics.warmHomeRailSectionGap

    ConsentAttestationRow { session: root.session }

    Item {
        Layout.fillWidth: true
        implicitHeight: button.implicitHeight
        // The capsule's chrome-tinted shadow, gone while the button is disabled.
        WarmShadow {
            anchors.fill: parent
            radius: height / 2
            visible: root.enabledLook
            shadowColor: Qt.rgba(TalvoranexColors.warmChrome.r, TalvoranexColors.warmChrome.g, TalvoranexColors.warmChrome.b, 0.24)
            blur: TalvoranexMetrics.warmHomeStartButtonShadowRadius
            offsetY: TalvoranexMetrics.warmHomeStartButtonShadowY
        }
        Rectangle {
            id: button
            objectName: "startButton"
            anchors.fill: parent
            // Disabled while the gate blocks a start: what reads it (a click, a
            // screen reader) sees what the look says.
            enabled: root.enabledLook
            implicitHeight: TalvoranexMetrics.warmHomeStartButtonHeight
            radius: height / 2
            color: root.enabledLook ? TalvoranexColors.warmChrome : TalvoranexColors.warmBorder
            Accessible.role: Accessible.Button
            Accessible.name: label.text
            RowLayout {
                anchors.centerIn: parent
                spacing: TalvoranexMetrics.warmHomeStatusPillGap
                WarmBusyIndicator {
                    objectName: "startSpinner"
                    visible: root.passed && root.starting
                    running: visible
                    implicitWidth: 14
                    implicitHeight: 14
                    color: TalvoranexColors.warmSurface
                }
                SymbolIcon {
                    visible: !(root.passed && root.starting)
                    symbol: !root.passed ? "checkmark.shield.fill" : root.blocked ? "lock" : "phone.fill"
                    size: 14
                    color: root.enabledLook ? TalvoranexColors.warmSurface : TalvoranexColors.warmLabelOnDark
                }
                TxText {
                    id: label
                    text: root.passed ? "Start call" : "Run pre-flight check"
                    font: TalvoranexFonts.tracked(TalvoranexFonts.warmHomeStartButton, -0.16)
                    color: root.enabledLook ? TalvoranexColors.warmSurface : TalvoranexColors.warmLabelOnDark
                }
                Rectangle {
                    visible: root.passed && !root.blocked && !root.starting
                    implicitWidth: chip.implicitWidth + 12
                    implicitHeight: chip.implicitHeight + 4
                    radius: 5
                    color: "transparent"
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.3)
                    TxText { id: chip; anchors.centerIn: parent; text: "Ctrl+↩"; font: TalvoranexFonts.warmHomePickerMono; color: Qt.rgba(1, 1, 1, 0.7) }
                }
            }
            TapHandler {
                onTapped: root.passed ? root.viewModel.requestStartCall() : root.flow.beginPreFlight(true)
            }
            WarmKeyAction {
                cornerRadius: button.radius
                onActivated: root.passed ? root.viewModel.requestStartCall() : root.flow.beginPreFlight(true)
            }
        }
    }
    Shortcut {
        sequence: "Ctrl+Return"
        enabled: root.registersShortcut && root.passed && !root.blocked && !root.starting
        onActivated: root.viewModel.requestStartCall()
    }

    RowLayout {
        visible: root.refusal.message !== undefined
        Layout.fillWidth: true
        spacing: TalvoranexMetrics.homeRowGap
        SymbolIcon { symbol: "exclamationmark.triangle.fill"; size: 12; color: TalvoranexColors.warmCautionText }
        TxText {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: root.refusal.message || ""
            font: TalvoranexFonts.warmHomeRowMeta
            color: TalvoranexColors.warmCautionText
        }
        TxText {
            visible: root.refusal.kind === "captureAppNotRunning" && !!root.session && root.session.consentAttestedForNextCall
            text: "Start without customer audio"
            font: TalvoranexFonts.warmHomeRowMeta
            color: TalvoranexColors.warmAccentInk
            TapHandler { onTapped: root.viewModel.requestStartWithoutCustomerAudioOnce() }
            WarmKeyAction { onActivated: root.viewModel.requestStartWithoutCustomerAudioOnce() }
        }
    }
    TxText {
        visible: root.refusal.message === undefined && (!root.passed || !root.blocked)
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: !root.passed ? "Setup required — verify permissions, audio capture, and the server connection before your first call on this computer."
                           : "Coaching window opens when the call connects."
        font: TalvoranexFonts.warmHomeStartCaption
        color: TalvoranexColors.warmLabel
    }
    StartBlockCaption {
        objectName: "startBlockCaption"
        visible: root.refusal.message === undefined && root.passed && root.blocked
        block: root.block
        allowsMicOnlyFallback: !!root.session && root.session.consentAttestedForNextCall
        startWithoutCustomerAudio: () => root.viewModel.requestStartWithoutCustomerAudioOnce()
        openSettings: pane => root.viewModel.openPrivacySettings(pane)
    }
}
