import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.PreFlight
import Talvoranex.Settings

// Software update: the running version, a found update and the automatic-check switch.
ColumnLayout {
    id: root

    required property SettingsViewModel model

    spacing: 0

    SettingsSectionHeader { title: "Software update" }

    // Swapped by hand rather than by a binding, so that the button it takes
    // away can first tell whether it has the keyboard.
    Loader {
        id: card
        Layout.fillWidth: true
        Layout.topMargin: TalvoranexMetrics.settingsSectionTopSpacing
        Component.onCompleted: show(root.model.updateAvailable)

        // The button with the keyboard, even behind the check's answer,
        // hands it to the one that takes its place.
        function show(updateAvailable: bool) {
            const next = updateAvailable ? heroCard : upToDateCard
            if (next === sourceComponent) return
            const hadKeyboard = item !== null && FocusMoves.isWithin(item)
            sourceComponent = next
            if (hadKeyboard) FocusMoves.moveTo(item.button)
        }

        Connections {
            target: root.model
            function onAvailableVersionChanged() { card.show(root.model.updateAvailable) }
        }
    }

    SettingsCard {
        Layout.topMargin: 12
        SettingsRow {
            label: "Automatically check for updates"
            SettingsToggle {
                objectName: "autoCheckToggle"
                enabled: root.model.hasUpdater
                checked: root.model.automaticallyChecksForUpdates
                onToggled: root.model.automaticallyChecksForUpdates = !checked
            }
        }
    }

    Component {
        id: heroCard
        Item {
            readonly property Item button: installButton
            implicitHeight: heroLine.implicitHeight + 2 * TalvoranexMetrics.settingsUpdateHeroPaddingVertical
            Rectangle {
                anchors.fill: parent
                radius: TalvoranexMetrics.settingsCardCornerRadius
                border.width: 1
                border.color: TalvoranexColors.warmPositiveBorder
                gradient: Gradient {
                    GradientStop { position: 0; color: TalvoranexColors.warmPositiveTint }
                    GradientStop { position: 1; color: TalvoranexColors.warmSurface }
                }
            }
            RowLayout {
                id: heroLine
                anchors.fill: parent
                anchors.leftMargin: TalvoranexMetrics.settingsUpdateHeroPaddingHorizontal
                anchors.rightMargin: TalvoranexMetrics.settingsUpdateHeroPaddingHorizontal
                anchors.topMargin: TalvoranexMetrics.settingsUpdateHeroPaddingVertical
                anchors.bottomMargin: TalvoranexMetrics.settingsUpdateHeroPaddingVertical
                spacing: 14

                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: TalvoranexMetrics.settingsUpdateTileSize
                    implicitHeight: TalvoranexMetrics.settingsUpdateTileSize
                    radius: TalvoranexMetrics.settingsUpdateTileCornerRadius
                    color: TalvoranexColors.warmSurfaceMuted
                    border.width: 1
                    border.color: TalvoranexColors.warmBorder
                    SymbolIcon {
                        anchors.centerIn: parent
                        symbol: "arrow.down"
                        size: 16
                        font.weight: Font.DemiBold
                        color: TalvoranexColors.warmAccentInk
                    }
                }
                ColumnLayout {
                    Layout.alignment: Qt.AlignTop
                    spacing: 2
                    TxText {
                        text: "Version " + root.model.availableVersion + " is available"
                        font: TalvoranexFonts.warmHomeCardTitle
                        color: TalvoranexColors.warmInk
                    }
                    SettingsNote { text: "You're on " + root.model.appVersion }
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 12 }
                PreFlightPrimaryButtonStyle {
                    id: installButton
                    Layout.alignment: Qt.AlignTop
                    objectName: "installButton"
                    text: "Install & relaunch"
                    enabled: root.model.hasUpdater
                    onClicked: root.model.checkForUpdates(Window.window)
                }
            }
        }
    }

    Component {
        id: upToDateCard
        SettingsPlainCard {
            readonly property Item button: checkNowButton
            paddingVertical: TalvoranexMetrics.settingsUpdateHeroPaddingVertical
            paddingHorizontal: TalvoranexMetrics.settingsUpdateHeroPaddingHorizontal
            RowLayout {
                Layout.fillWidth: true
                spacing: TalvoranexMetrics.settingsRowGap
                ColumnLayout {
                    spacing: 2
                    TxText {
                        text: "You're on " + root.model.appVersion
                        font: TalvoranexFonts.warmHomeCardTitle
                        color: TalvoranexColors.warmInk
                    }
                    SettingsNote {
                        text: root.model.hasUpdater ? "Up to date." : "Updates aren't available in this build."
                    }
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 12 }
                SettingsActionButton {
                    id: checkNowButton
                    objectName: "checkNowButton"
                    text: "Check now"
                    enabled: root.model.hasUpdater
                    onClicked: root.model.checkForUpdates(Window.window)
                }
            }
        }
    }
}
