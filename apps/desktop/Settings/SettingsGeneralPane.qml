import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Settings

// General: launch at login, the start-call shortcut and the interface language.
ColumnLayout {
    id: root

    required property SettingsViewModel model

    spacing: 0

    SettingsSectionHeader { title: "General" }

    SettingsCard {
        Layout.topMargin: TalvoranexMetrics.warmSettingsContentGap
        SettingsRow {
            label: "Launch at login"
            SettingsToggle {
                objectName: "launchAtLoginToggle"
                checked: root.model.launchAtLogin
                onToggled: root.model.launchAtLogin = !checked
            }
        }
        SettingsRowDivider {}
        SettingsRow {
            label: "Start-call shortcut"
            SettingsKbdChip { keys: "Ctrl+↩" }
        }
    }

    SettingsCard {
        Layout.topMargin: TalvoranexMetrics.warmSettingsContentGap
        SettingsGroupLabel { text: "Language" }
        SettingsRow {
            label: "Interface language"
            SettingsSegmentedControl {
                objectName: "languageControl"
                options: root.model.languageOptions
                selection: root.model.languageSelection
                onActivated: value => root.model.languageSelection = value
            }
        }
    }

    SettingsNote {
        Layout.topMargin: TalvoranexMetrics.warmSettingsGroupLabelPaddingTop
        text: "Interface language applies as Talvoranex is localized."
    }
}
