import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Settings

// The settings window's content: the title strip over the sidebar and the
// selected pane. Only the selected pane exists; it is made afresh each time
// it is selected or the window is shown again.
Rectangle {
    id: root

    required property SettingsViewModel model
    // False while the window is hidden: the pane goes with it.
    property bool shown: true

    implicitWidth: TalvoranexMetrics.settingsWindowWidth
    implicitHeight: TalvoranexMetrics.settingsWindowMinHeight
    color: TalvoranexColors.warmCanvas

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: TalvoranexMetrics.warmTitlebarHeight
            color: TalvoranexColors.warmChrome
            RowLayout {
                anchors.fill: parent
                anchors.rightMargin: TalvoranexMetrics.warmTitlebarTrailingPadding
                spacing: TalvoranexMetrics.warmTitlebarTrailingGap
                Item { implicitWidth: TalvoranexMetrics.trafficLightGutter }
                TxText {
                    text: "Talvoranex"
                    font: TalvoranexFonts.tracked(TalvoranexFonts.warmWordmark, -0.13)
                    color: TalvoranexColors.warmSurface
                }
                TxText {
                    text: "Settings"
                    font: TalvoranexFonts.warmIdentity
                    color: TalvoranexColors.warmLabelOnDark
                }
                Item { Layout.fillWidth: true }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            SettingsSidebar {
                Layout.fillHeight: true
                Layout.preferredWidth: TalvoranexMetrics.warmSettingsSidebarWidth
                model: root.model
            }

            ScrollView {
                id: scroll
                objectName: "paneScroll"
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                ScrollBar.vertical.policy: ScrollBar.AsNeeded

                Loader {
                    id: pane
                    objectName: "paneLoader"
                    x: TalvoranexMetrics.warmSettingsContentPaddingHorizontal
                    y: TalvoranexMetrics.warmSettingsContentPaddingVertical
                    width: scroll.availableWidth - 2 * TalvoranexMetrics.warmSettingsContentPaddingHorizontal
                    active: root.shown
                    sourceComponent: {
                        switch (root.model.selectedCategory) {
                        case SettingsCategory.General: return generalPane
                        case SettingsCategory.Account: return accountPane
                        case SettingsCategory.Credits: return creditsPane
                        case SettingsCategory.Audio: return audioPane
                        case SettingsCategory.Calendar: return calendarPane
                        case SettingsCategory.SoftwareUpdate: return updatePane
                        case SettingsCategory.Advanced: return advancedPane
                        }
                        return undefined
                    }
                }
                // Room below the pane for the bottom inset.
                contentHeight: pane.height + 2 * TalvoranexMetrics.warmSettingsContentPaddingVertical
            }
        }
    }

    Component { id: generalPane; SettingsGeneralPane { model: root.model } }
    Component { id: accountPane; SettingsAccountPane { model: root.model } }
    Component { id: creditsPane; SettingsCreditsPane { model: root.model } }
    Component { id: audioPane; SettingsAudioPane { model: root.model } }
    Component { id: calendarPane; SettingsCalendarPane { viewModel: root.model.calendar } }
    Component { id: updatePane; SettingsUpdatePane { model: root.model } }
    Component { id: advancedPane; SettingsAdvancedPane { model: root.model } }
}
