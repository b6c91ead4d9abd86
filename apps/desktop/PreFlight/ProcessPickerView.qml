import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.PreFlight

// Step 2: pick the call application whose audio is the customer's side.
ColumnLayout {
    id: root

    required property PreFlightState state
    property string hoveredGroupID: ""
    // Continue once an app is chosen; until then the first app, or the filter.
    readonly property Item primaryAction: continueButton.enabled ? continueButton
                                        : processRows.count > 0 && processRows.itemAt(0) ? processRows.itemAt(0).keyAction
                                        : filterLink

    spacing: 0

    CallAppPicker {
        id: picker
        state: root.state
    }

    PreFlightStepTitle {
        Layout.fillWidth: true
        title: "Select your call app"
        subtitle: "Open the app you'll take the call in, then pick it. We tap its audio, not your whole screen."
    }

    ColumnLayout {
        objectName: "waitingState"
        visible: picker.processes.length === 0
        Layout.fillWidth: true
        Layout.fillHeight: true
        spacing: 12

        Item { Layout.fillHeight: true }
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            palette.dark: TalvoranexColors.warmAccentDeep
            running: parent.visible
        }
        TxText {
            Layout.alignment: Qt.AlignHCenter
            text: "Waiting for a call app…"
            font: TalvoranexFonts.preFlightRowLabel
            color: TalvoranexColors.warmInk
        }
        TxText {
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            text: "Open your call app (Zoom, Google Meet, WhatsApp…) and it'll appear here."
            font: TalvoranexFonts.preFlightStepBody
            color: TalvoranexColors.warmLabel
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Item { Layout.fillHeight: true }
    }

    ScrollView {
        objectName: "processList"
        visible: picker.processes.length > 0
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.topMargin: 18
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn
        contentWidth: availableWidth

        Column {
            width: parent.width
            spacing: 8

            Repeater {
                id: processRows
                model: picker.processes
                delegate: Rectangle {
                    id: processRow
                    required property var modelData
                    readonly property bool selected: modelData.id === picker.selectedGroupID
                    readonly property alias keyAction: rowKey
                    objectName: "processRow_" + modelData.name
                    width: parent.width
                    implicitHeight: rowContent.implicitHeight + 2 * TalvoranexMetrics.preFlightRowPaddingVertical
                    radius: TalvoranexMetrics.preFlightRowCornerRadius
                    color: selected ? TalvoranexColors.warmSurfaceMuted : TalvoranexColors.warmSurface
                    border.width: 1
                    border.color: selected ? TalvoranexColors.warmAccentDeep
                                : modelData.id === root.hoveredGroupID ? TalvoranexColors.warmBorder
                                : TalvoranexColors.warmHairline
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.name
                    Accessible.selected: selected

                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: picker.selectedGroupID = processRow.modelData.id
                        onEntered: root.hoveredGroupID = processRow.modelData.id
                        onExited: if (root.hoveredGroupID === processRow.modelData.id) root.hoveredGroupID = ""
                    }
                    WarmKeyAction {
                        id: rowKey
                        cornerRadius: processRow.radius
                        onActivated: picker.selectedGroupID = processRow.modelData.id
                    }
                    RowLayout {
                        id: rowContent
                        anchors.fill: parent
                        anchors.leftMargin: TalvoranexMetrics.preFlightRowPaddingHorizontal
                        anchors.rightMargin: TalvoranexMetrics.preFlightRowPaddingHorizontal
                        spacing: TalvoranexMetrics.preFlightRowGap

                        Image {
                            Layout.preferredWidth: TalvoranexMetrics.preFlightAvatarSize
                            Layout.preferredHeight: TalvoranexMetrics.preFlightAvatarSize
                            source: processRow.modelData.iconSource
                            sourceSize.width: TalvoranexMetrics.preFlightAvatarSize * 2
                            sourceSize.height: TalvoranexMetrics.preFlightAvatarSize * 2
                            fillMode: Image.PreserveAspectFit
                            smooth: true
                            mipmap: true
                        }
                        TxText {
                            text: processRow.modelData.name
                            font: TalvoranexFonts.preFlightProcessName
                            color: TalvoranexColors.warmInk
                            elide: Text.ElideRight
                        }
                        Item { Layout.fillWidth: true; Layout.minimumWidth: TalvoranexMetrics.preFlightRowGap }
                        TxText {
                            text: processRow.modelData.processLine
                            font: TalvoranexFonts.preFlightProcessPID
                            color: TalvoranexColors.warmLabel
                        }
                        SymbolIcon {
                            visible: processRow.selected
                            symbol: "checkmark"
                            size: 12
                            font.weight: Font.DemiBold
                            color: TalvoranexColors.warmAccentInk
                        }
                    }
                }
            }
        }
    }

    AbstractButton {
        id: filterLink
        objectName: "filterLink"
        Layout.topMargin: 14
        focusPolicy: Qt.TabFocus
        background: Item { WarmFocusRing { showing: filterLink.activeFocus; cornerRadius: 4 } }
        contentItem: TxText {
            text: picker.showAllSources ? "Show call apps only" : "Don't see it? Show all audio sources"
            font: TalvoranexFonts.preFlightLink
            color: TalvoranexColors.warmAccentInk
        }
        onClicked: picker.toggleFilter()
    }

    Item { Layout.preferredHeight: TalvoranexMetrics.preFlightSectionSpacing }

    RowLayout {
        Layout.fillWidth: true
        spacing: TalvoranexMetrics.preFlightFooterGap
        PreFlightSecondaryButtonStyle {
            text: "Back"
            onClicked: root.state.goToStep(PreFlightState.StepKind.Permissions)
        }
        PreFlightTertiaryButtonStyle {
            objectName: "skipButton"
            text: "Skip — mic only"
            onClicked: root.state.skipProcessPicker()
        }
        Item { Layout.fillWidth: true }
        PreFlightPrimaryButtonStyle {
            id: continueButton
            objectName: "continueButton"
            text: "Continue"
            enabled: picker.hasSelection
            onClicked: picker.continueWithSelection()
        }
    }
}
