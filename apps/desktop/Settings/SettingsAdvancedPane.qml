import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Settings

// Advanced: the backend address override.
ColumnLayout {
    id: root

    required property SettingsViewModel model

    spacing: 0

    SettingsSectionHeader { title: "Advanced" }

    SettingsNote {
        Layout.topMargin: 6
        text: "These are for support sessions. Changing them can stop the app from connecting."
    }

    SettingsPlainCard {
        Layout.topMargin: TalvoranexMetrics.warmSettingsContentGap
        spacing: 8

        TxText {
            text: "Backend URL"
            font: TalvoranexFonts.warmEyebrow
            color: TalvoranexColors.warmInk
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: field.implicitHeight + 2 * TalvoranexMetrics.settingsFieldPaddingVertical
            radius: TalvoranexMetrics.settingsFieldCornerRadius
            color: TalvoranexColors.warmSurface
            border.width: 1
            border.color: TalvoranexColors.warmBorder

            WarmFocusRing {
                showing: field.activeFocus
                cornerRadius: TalvoranexMetrics.settingsFieldCornerRadius
            }

            TextInput {
                id: field
                objectName: "backendURLField"
                activeFocusOnTab: true
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: TalvoranexMetrics.settingsFieldPaddingHorizontal
                anchors.rightMargin: TalvoranexMetrics.settingsFieldPaddingHorizontal
                text: root.model.backendURLText
                onTextEdited: root.model.backendURLText = text
                font: TalvoranexFonts.warmSignInFieldValue
                color: TalvoranexColors.warmInk
                clip: true
                Accessible.name: "Backend URL"

                TxText {
                    anchors.fill: parent
                    visible: field.text.length === 0
                    text: "https://api.talvoranex.com"
                    font: field.font
                    color: TalvoranexColors.warmLabel
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
        SettingsNote { text: "Takes effect on next launch." }
    }
}
