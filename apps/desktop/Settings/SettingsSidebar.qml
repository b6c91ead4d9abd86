import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Settings

// The list of panes, the signed-in representative and the version line.
Rectangle {
    id: root

    required property SettingsViewModel model

    readonly property var rows: [
        { category: SettingsCategory.General, label: "General", icon: "gearshape" },
        { category: SettingsCategory.Account, label: "Account", icon: "person.crop.circle" },
        { category: SettingsCategory.Credits, label: "Credits & plan", icon: "creditcard" },
        { category: SettingsCategory.Audio, label: "Audio & devices", icon: "speaker.wave.2" },
        { category: SettingsCategory.Calendar, label: "Calendar", icon: "calendar" },
        { category: SettingsCategory.SoftwareUpdate, label: "Software update", icon: "arrow.down.circle" },
        { category: SettingsCategory.Advanced, label: "Advanced", icon: "wrench.and.screwdriver" }
    ]

    implicitWidth: TalvoranexMetrics.warmSettingsSidebarWidth
    color: TalvoranexColors.warmSurface

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: TalvoranexMetrics.warmSettingsSidebarPaddingVertical
        anchors.bottomMargin: TalvoranexMetrics.warmSettingsSidebarPaddingVertical
        anchors.leftMargin: TalvoranexMetrics.warmSettingsSidebarPaddingHorizontal
        anchors.rightMargin: TalvoranexMetrics.warmSettingsSidebarPaddingHorizontal
        spacing: TalvoranexMetrics.warmSettingsSidebarGap

        WarmEyebrow {
            Layout.leftMargin: TalvoranexMetrics.warmSettingsSidebarEyebrowPaddingHorizontal
            Layout.rightMargin: TalvoranexMetrics.warmSettingsSidebarEyebrowPaddingHorizontal
            Layout.bottomMargin: TalvoranexMetrics.warmSettingsSidebarEyebrowPaddingBottom
            text: "Settings"
            color: TalvoranexColors.warmLabel
            tracking: 1.3
            font: TalvoranexFonts.warmEyebrow
        }

        Repeater {
            model: root.rows
            Rectangle {
                id: row
                required property var modelData
                readonly property bool isSelected: root.model.selectedCategory === modelData.category
                objectName: "sidebar_" + modelData.label
                Layout.fillWidth: true
                implicitHeight: rowLine.implicitHeight + 2 * TalvoranexMetrics.warmSettingsPaneRowPaddingVertical
                radius: TalvoranexMetrics.warmSettingsPaneRowCornerRadius
                color: isSelected ? TalvoranexColors.warmChipNeutral : "transparent"
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label
                Accessible.selected: isSelected

                RowLayout {
                    id: rowLine
                    anchors.fill: parent
                    anchors.leftMargin: TalvoranexMetrics.warmSettingsPaneRowPaddingHorizontal
                    anchors.rightMargin: TalvoranexMetrics.warmSettingsPaneRowPaddingHorizontal
                    spacing: TalvoranexMetrics.warmSettingsPaneRowGap
                    SymbolIcon {
                        Layout.preferredWidth: TalvoranexMetrics.warmSettingsPaneIconSize
                        symbol: row.modelData.icon
                        size: 13
                        color: row.isSelected ? TalvoranexColors.warmInk : TalvoranexColors.warmInkSecondary
                    }
                    TxText {
                        text: row.modelData.label
                        font: row.isSelected ? TalvoranexFonts.warmSettingsPaneLabelActive : TalvoranexFonts.warmSettingsPaneLabel
                        color: row.isSelected ? TalvoranexColors.warmInk : TalvoranexColors.warmInkSecondary
                    }
                    Item { Layout.fillWidth: true; Layout.minimumWidth: 4 }
                    Rectangle {
                        objectName: "updateDot"
                        visible: row.modelData.category === SettingsCategory.SoftwareUpdate && root.model.updateAvailable
                        implicitWidth: TalvoranexMetrics.settingsSidebarDotSize
                        implicitHeight: TalvoranexMetrics.settingsSidebarDotSize
                        radius: width / 2
                        color: TalvoranexColors.warmAccent
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.model.selectedCategory = row.modelData.category
                }
                WarmKeyAction {
                    onActivated: root.model.selectedCategory = row.modelData.category
                }
            }
        }

        Item { Layout.fillHeight: true }

        Rectangle {
            objectName: "accountChip"
            Layout.fillWidth: true
            implicitHeight: chipLine.implicitHeight + 20
            radius: TalvoranexMetrics.warmSettingsPaneRowCornerRadius
            color: TalvoranexColors.warmSurfaceMuted
            Accessible.role: Accessible.StaticText
            Accessible.name: root.model.greetingName + (root.model.hasEmail && root.model.email.length > 0 ? ", " + root.model.email : "")

            RowLayout {
                id: chipLine
                anchors.fill: parent
                anchors.leftMargin: TalvoranexMetrics.warmSettingsPaneRowPaddingHorizontal
                anchors.rightMargin: TalvoranexMetrics.warmSettingsPaneRowPaddingHorizontal
                spacing: TalvoranexMetrics.warmSettingsPaneRowGap
                Rectangle {
                    implicitWidth: TalvoranexMetrics.warmSettingsAvatarSize
                    implicitHeight: TalvoranexMetrics.warmSettingsAvatarSize
                    radius: width / 2
                    color: TalvoranexColors.warmAvatar
                    TxText {
                        anchors.centerIn: parent
                        text: root.model.initials
                        font: TalvoranexFonts.warmSettingsAvatarInitials
                        color: TalvoranexColors.warmChrome
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    TxText {
                        Layout.fillWidth: true
                        text: root.model.greetingName
                        font: TalvoranexFonts.warmSettingsAccountName
                        color: TalvoranexColors.warmInk
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                    TxText {
                        Layout.fillWidth: true
                        visible: root.model.hasEmail && root.model.email.length > 0
                        text: root.model.email
                        font: TalvoranexFonts.warmSettingsAccountOrg
                        color: TalvoranexColors.warmLabel
                        maximumLineCount: 1
                        elide: Text.ElideMiddle
                    }
                }
            }
        }

        TxText {
            Layout.leftMargin: TalvoranexMetrics.warmSettingsPaneRowPaddingHorizontal
            Layout.rightMargin: TalvoranexMetrics.warmSettingsPaneRowPaddingHorizontal
            Layout.topMargin: TalvoranexMetrics.warmSettingsSidebarGap
            text: "Talvoranex " + root.model.appVersion
            font: TalvoranexFonts.warmSettingsAccountOrg
            color: TalvoranexColors.warmLabel
        }
    }

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: TalvoranexColors.warmChipNeutral
    }
}
