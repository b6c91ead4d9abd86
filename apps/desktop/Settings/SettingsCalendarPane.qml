import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.PreFlight
import Talvoranex.Settings
import Talvoranex.SignIn

// Calendar: the Cal.com connection flow, one card per state of the model.
ColumnLayout {
    id: root

    required property CalendarSettingsViewModel viewModel

    spacing: 0

    // The connection is checked each time the pane is shown; a check still
    // running when the pane goes away is dropped.
    Component.onCompleted: viewModel.paneShown()
    Component.onDestruction: viewModel.paneHidden()

    SettingsSectionHeader { title: "Calendar" }

    Loader {
        id: content
        objectName: "calendarContent"
        Layout.fillWidth: true
        // The form cards keep to a readable width; the connected card takes the pane's.
        Layout.maximumWidth: item && item.isForm ? 520 : Number.POSITIVE_INFINITY
        Layout.topMargin: TalvoranexMetrics.settingsSectionTopSpacing
        sourceComponent: {
            switch (root.viewModel.stateKind) {
            case CalendarSettingsViewModel.Loading: return checkingCard
            case CalendarSettingsViewModel.Saving: return savingCard
            case CalendarSettingsViewModel.NotConnected:
            case CalendarSettingsViewModel.Validating:
            case CalendarSettingsViewModel.Error: return connectForm
            case CalendarSettingsViewModel.PickingEventType: return eventTypePicker
            case CalendarSettingsViewModel.NoEventTypes: return noEventTypesCard
            case CalendarSettingsViewModel.Connected: return connectedCard
            }
            return undefined
        }
    }

    SettingsNote {
        Layout.topMargin: 12
        maximumWidth: 520
        text: "Connect your own Cal.com account so booked appointments land on your calendar and the invite comes from you. Without a connection, invites can't be sent."
    }

    component FormCard: SettingsPlainCard {
        readonly property bool isForm: true
        spacing: 12
    }

    component BusyCard: FormCard {
        id: busyCard
        property string text
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            BusyIndicator {
                running: true
                implicitWidth: 16
                implicitHeight: 16
                palette.dark: TalvoranexColors.warmAccentDeep
            }
            TxText {
                Layout.fillWidth: true
                text: busyCard.text
                font: TalvoranexFonts.warmSettingsRowLabel
                color: TalvoranexColors.warmInk
            }
        }
    }

    component ErrorBanner: TxText {
        id: banner
        property int kind
        Layout.fillWidth: true
        text: root.viewModel.bannerTextFor(banner.kind)
        font: TalvoranexFonts.warmSettingsRowNote
        color: TalvoranexColors.warmAccentInk
        wrapMode: Text.Wrap
    }

    Component {
        id: checkingCard
        BusyCard { text: "Checking your connection…" }
    }

    Component {
        id: savingCard
        BusyCard { text: "Saving…" }
    }

    Component {
        id: connectForm
        FormCard {
            id: form
            readonly property bool isBusy: root.viewModel.stateKind === CalendarSettingsViewModel.Validating
            readonly property bool showsError: root.viewModel.stateKind === CalendarSettingsViewModel.Error

            // The key is masked and kept out of the input method's prediction and history.
            SignInField {
                objectName: "apiKeyField"
                Layout.fillWidth: true
                label: "Cal.com API key"
                text: root.viewModel.apiKey
                isSecure: true
                contentType: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                isEnabled: !form.isBusy
                onEdited: text => root.viewModel.apiKey = text
                onSubmitted: if (root.viewModel.canValidate) root.viewModel.startValidate()
            }
            ErrorBanner {
                objectName: "errorBanner"
                visible: form.showsError
                kind: root.viewModel.errorKind
            }
            PreFlightPrimaryButtonStyle {
                objectName: "connectButton"
                text: form.isBusy ? "Checking…" : "Connect"
                isBusy: form.isBusy
                enabled: root.viewModel.canValidate && !form.isBusy
                onClicked: root.viewModel.startValidate()
            }
            SettingsNote { text: "Find your key in Cal.com under Settings → Security → API keys." }
        }
    }

    Component {
        id: eventTypePicker
        FormCard {
            TxText {
                Layout.fillWidth: true
                text: "Which event type should booked appointments use?"
                font: TalvoranexFonts.warmEyebrow
                color: TalvoranexColors.warmInk
                wrapMode: Text.Wrap
            }
            ErrorBanner {
                objectName: "errorBanner"
                visible: root.viewModel.hasError
                kind: root.viewModel.errorKind
            }
            Rectangle {
                id: dropdown
                objectName: "eventTypeDropdown"
                Layout.fillWidth: true
                implicitHeight: triggerLine.implicitHeight + 2 * TalvoranexMetrics.settingsDropdownPaddingVertical
                radius: TalvoranexMetrics.settingsDropdownCornerRadius
                color: TalvoranexColors.warmSurface
                border.width: 1
                border.color: TalvoranexColors.warmBorder
                readonly property string shownText: {
                    root.viewModel.selectedEventTypeID  // observed
                    return root.viewModel.eventTypeTitle()
                }
                Accessible.role: Accessible.ComboBox
                Accessible.name: "Event type"
                Accessible.description: shownText

                RowLayout {
                    id: triggerLine
                    anchors.fill: parent
                    anchors.leftMargin: TalvoranexMetrics.settingsDropdownPaddingHorizontal
                    anchors.rightMargin: TalvoranexMetrics.settingsDropdownPaddingHorizontal
                    spacing: TalvoranexMetrics.settingsDropdownGap
                    TxText {
                        objectName: "eventTypeTitle"
                        text: dropdown.shownText
                        font: TalvoranexFonts.warmSettingsValue
                        color: TalvoranexColors.warmInk
                    }
                    Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
                    SymbolIcon {
                        symbol: "chevron.up.chevron.down"
                        size: 10
                        font.weight: Font.Medium
                        color: TalvoranexColors.warmLabel
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: eventTypeMenu.popup(dropdown, 0, dropdown.height)
                }
                WarmKeyAction {
                    onActivated: eventTypeMenu.popup(dropdown, 0, dropdown.height)
                }
                SettingsMenu {
                    id: eventTypeMenu
                    objectName: "eventTypeMenu"
                    items: {
                        const selected = root.viewModel.selectedEventTypeID
                        return root.viewModel.options.map(option => ({
                            eventTypeID: option.eventTypeID,
                            title: option.name,
                            marked: selected !== null && selected !== undefined && option.eventTypeID === selected
                        }))
                    }
                    onChosen: item => root.viewModel.selectEventType(item.eventTypeID)
                }
            }
            RowLayout {
                spacing: 10
                PreFlightPrimaryButtonStyle {
                    objectName: "saveButton"
                    text: "Save"
                    enabled: root.viewModel.selectedEventTypeID !== null && root.viewModel.selectedEventTypeID !== undefined
                    onClicked: root.viewModel.startSave()
                }
                SettingsActionButton {
                    objectName: "differentKeyButton"
                    text: "Use a different key"
                    onClicked: root.viewModel.startOver()
                }
            }
        }
    }

    Component {
        id: noEventTypesCard
        FormCard {
            TxText {
                Layout.fillWidth: true
                text: "This Cal.com account has no event types"
                font: TalvoranexFonts.warmEyebrow
                color: TalvoranexColors.warmInk
                wrapMode: Text.Wrap
            }
            SettingsNote { text: "Create an event type in Cal.com, then reconnect here." }
            SettingsActionButton {
                objectName: "startOverButton"
                text: "Start over"
                onClicked: root.viewModel.startOver()
            }
        }
    }

    Component {
        id: connectedCard
        SettingsCard {
            SettingsRow {
                label: "Cal.com"
                sublabel: root.viewModel.connectedSublabel
                Row {
                    spacing: 7
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 7
                        height: 7
                        radius: 3.5
                        color: TalvoranexColors.warmPositiveFill
                    }
                    TxText {
                        text: "Connected"
                        font: TalvoranexFonts.warmSettingsRowNote
                        color: TalvoranexColors.warmPositiveText
                    }
                }
            }
            SettingsRowDivider {}
            SettingsRow {
                objectName: "disconnectRow"
                label: "Disconnect"
                labelColor: TalvoranexColors.warmAccentInk
                Accessible.role: Accessible.Button
                clickable: true
                onClicked: root.viewModel.startDisconnect()
                SymbolIcon {
                    symbol: "xmark.circle"
                    size: 12
                    font.weight: Font.Medium
                    color: TalvoranexColors.warmAccentInk
                }
            }
        }
    }
}
