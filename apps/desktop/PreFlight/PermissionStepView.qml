import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.PreFlight

// Step 1: microphone and recording access, each with its Allow button.
ColumnLayout {
    id: root

    required property PreFlightState state
    readonly property Item primaryAction: continueButton.enabled ? continueButton
                                        : micRow.granted ? screenRow.allowButton : micRow.allowButton

    spacing: 0
    Component.onCompleted: root.state.refreshPermissions()

    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive) root.state.refreshPermissions()
        }
    }

    PreFlightStepTitle {
        Layout.fillWidth: true
        title: "Permissions"
        subtitle: "Grant these once so Talvoranex can hear both sides of the call."
    }

    Rectangle {
        objectName: "permissionsCard"
        Layout.fillWidth: true
        Layout.topMargin: TalvoranexMetrics.preFlightSectionSpacing
        implicitHeight: rows.implicitHeight
        radius: TalvoranexMetrics.preFlightCardCornerRadius
        color: TalvoranexColors.warmSurface
        border.width: 1
        border.color: TalvoranexColors.warmHairline

        ColumnLayout {
            id: rows
            width: parent.width
            spacing: 0

            PermissionRow {
                id: micRow
                objectName: "micRow"
                icon: "mic"
                title: "Microphone"
                detail: "Captures your voice during the call."
                granted: root.state.micGranted
                onAllow: root.state.requestMicPermission()
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.leftMargin: TalvoranexMetrics.preFlightPermissionRowPaddingHorizontal
                Layout.preferredHeight: 1
                color: TalvoranexColors.warmHairline
            }
            PermissionRow {
                id: screenRow
                objectName: "screenRow"
                icon: "rectangle.inset.filled.and.person.filled"
                title: "Call audio"
                detail: "Hears the other side from Zoom, Meet, WhatsApp… through your sound server."
                granted: root.state.screenCaptureGranted
                onAllow: {
                    if (!root.state.requestScreenCapturePermission()) root.state.openSettings("Privacy_ScreenCapture")
                }
            }
        }
    }

    TxText {
        Layout.fillWidth: true
        Layout.topMargin: 10
        textFormat: Text.StyledText
        text: "If a permission is off, you'll get an <b><font color=\"" + TalvoranexColors.warmInkSecondary
              + "\">Allow</font></b> button that opens your sound settings — switch back and it updates on its own."
        font: TalvoranexFonts.preFlightFootnote
        color: TalvoranexColors.warmLabel
        wrapMode: Text.WordWrap
    }

    // Both rows read the sound server; neither answering means it is not running.
    TxText {
        objectName: "noSoundServer"
        visible: !root.state.micGranted && !root.state.screenCaptureGranted
        Layout.fillWidth: true
        Layout.topMargin: 10
        text: "No sound server is running. Start PipeWire or PulseAudio, then come back — this step updates on its own."
        font: TalvoranexFonts.preFlightFootnote
        color: TalvoranexColors.warmCautionText
        wrapMode: Text.WordWrap
    }

    TxText {
        objectName: "settingsNotice"
        visible: root.state.settingsNotice.length > 0
        Layout.fillWidth: true
        Layout.topMargin: 10
        text: root.state.settingsNotice
        font: TalvoranexFonts.preFlightFootnote
        color: TalvoranexColors.warmCautionText
        wrapMode: Text.WordWrap
    }

    // Asked for and still refused. The sound server is asked afresh at every
    // capture, so once it runs a new look is all it takes: nothing to restart.
    ColumnLayout {
        objectName: "checkAgainHint"
        visible: root.state.screenCaptureNeedsRelaunch
        Layout.fillWidth: true
        Layout.topMargin: TalvoranexMetrics.preFlightSectionSpacing
        spacing: 8

        TxText {
            Layout.fillWidth: true
            text: "Started your sound server but it still shows “not granted”?"
            font: TalvoranexFonts.preFlightFootnote
            color: TalvoranexColors.warmInkSecondary
            wrapMode: Text.WordWrap
        }
        PreFlightSecondaryButtonStyle {
            objectName: "checkAgainButton"
            text: "Check again"
            onClicked: root.state.refreshPermissions()
        }
        TxText {
            Layout.fillWidth: true
            text: "Still stuck? Make sure PipeWire or PulseAudio runs in your desktop session, not only system-wide."
            font: TalvoranexFonts.preFlightFootnote
            color: TalvoranexColors.warmLabel
            wrapMode: Text.WordWrap
        }
    }

    Item { Layout.fillHeight: true; Layout.minimumHeight: TalvoranexMetrics.preFlightSectionSpacing }

    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        PreFlightPrimaryButtonStyle {
            id: continueButton
            objectName: "continueButton"
            text: "Continue"
            enabled: root.state.micGranted && root.state.screenCaptureGranted
            onClicked: root.state.advanceFromPermissions()
        }
    }

    component PermissionRow: RowLayout {
        id: row
        property string icon
        property string title
        property string detail
        property bool granted
        readonly property alias allowButton: allowAction
        signal allow()

        Layout.fillWidth: true
        Layout.topMargin: TalvoranexMetrics.preFlightPermissionRowPaddingVertical
        Layout.bottomMargin: TalvoranexMetrics.preFlightPermissionRowPaddingVertical
        Layout.leftMargin: TalvoranexMetrics.preFlightPermissionRowPaddingHorizontal
        Layout.rightMargin: TalvoranexMetrics.preFlightPermissionRowPaddingHorizontal
        spacing: TalvoranexMetrics.preFlightPermissionRowGap

        SymbolIcon {
            Layout.preferredWidth: 20
            symbol: row.icon
            size: 15
            color: TalvoranexColors.warmLabel
        }
        ColumnLayout {
            spacing: 1
            TxText { text: row.title; font: TalvoranexFonts.preFlightRowLabel; color: TalvoranexColors.warmInk }
            TxText { text: row.detail; font: TalvoranexFonts.preFlightRowSub; color: TalvoranexColors.warmLabel }
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: TalvoranexMetrics.preFlightRowGap }
        Row {
            visible: row.granted
            spacing: 6
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "checkmark"
                size: 11
                font.weight: Font.DemiBold
                color: TalvoranexColors.warmPositiveText
            }
            TxText {
                anchors.verticalCenter: parent.verticalCenter
                text: "Granted"
                font: TalvoranexFonts.preFlightRowStatus
                color: TalvoranexColors.warmPositiveText
            }
        }
        PreFlightPrimaryButtonStyle {
            id: allowAction
            objectName: "allowButton"
            visible: !row.granted
            text: "Allow"
            onClicked: row.allow()
        }
    }
}
