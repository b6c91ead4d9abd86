import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Settings

// Audio & devices: the microphone choice.
ColumnLayout {
    id: root

    required property SettingsViewModel model

    spacing: 0

    SettingsSectionHeader { title: "Audio & devices" }

    SettingsCard {
        Layout.topMargin: TalvoranexMetrics.warmSettingsContentGap
        SettingsRow {
            label: "Microphone"
            minimumHeight: TalvoranexMetrics.settingsRowHeightTall
            SettingsValueControl {
                id: micDropdown
                objectName: "micDropdown"
                value: root.model.selectedMicName
                Accessible.role: Accessible.ComboBox
                Accessible.name: "Microphone"
                Accessible.description: root.model.selectedMicName
                onClicked: micMenu.popup(micDropdown, 0, micDropdown.height)

                SettingsMenu {
                    id: micMenu
                    objectName: "micMenu"
                    items: root.model.micMenu
                    onChosen: item => root.model.selectedMicUID = item.id
                }
            }
        }
    }

    SettingsNote {
        Layout.topMargin: 10
        maximumWidth: 520
        text: "The other side's audio comes from the call app you pick in pre-flight (Zoom, Meet, WhatsApp…). A new mic applies to your next call."
    }
}
