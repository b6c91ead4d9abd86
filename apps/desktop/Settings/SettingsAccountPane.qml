import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Settings

// Account: the signed-in representative and the sign-out row.
ColumnLayout {
    id: root

    required property SettingsViewModel model

    spacing: 0

    SettingsSectionHeader { title: "Account" }

    SettingsPlainCard {
        Layout.topMargin: TalvoranexMetrics.warmSettingsContentGap
        paddingVertical: TalvoranexMetrics.settingsProfilePaddingVertical
        paddingHorizontal: TalvoranexMetrics.settingsProfilePaddingHorizontal

        RowLayout {
            Layout.fillWidth: true
            spacing: TalvoranexMetrics.settingsProfileGap

            Rectangle {
                implicitWidth: TalvoranexMetrics.settingsAvatarSize
                implicitHeight: TalvoranexMetrics.settingsAvatarSize
                radius: width / 2
                color: TalvoranexColors.warmAvatar
                border.width: 1
                border.color: TalvoranexColors.warmBorder
                TxText {
                    anchors.centerIn: parent
                    text: root.model.avatarLetter
                    font: TalvoranexFonts.warmSettingsAvatarInitials
                    color: TalvoranexColors.warmInkSecondary
                }
            }
            ColumnLayout {
                spacing: 2
                TxText {
                    text: root.model.displayName
                    font: TalvoranexFonts.warmHomeCardTitle
                    color: TalvoranexColors.warmInk
                }
                TxText {
                    visible: root.model.hasEmail
                    text: root.model.email
                    font: TalvoranexFonts.warmSettingsRowNote
                    color: TalvoranexColors.warmLabel
                }
            }
            Item { Layout.fillWidth: true }
        }
    }

    SettingsCard {
        Layout.topMargin: 12
        SettingsRow {
            objectName: "signOutRow"
            label: "Sign out"
            labelColor: TalvoranexColors.warmAccentInk
            Accessible.role: Accessible.Button
            clickable: true
            onClicked: root.model.signOut()
            SymbolIcon {
                symbol: "rectangle.portrait.and.arrow.right"
                size: 12
                font.weight: Font.Medium
                color: TalvoranexColors.warmAccentInk
            }
        }
    }
}
