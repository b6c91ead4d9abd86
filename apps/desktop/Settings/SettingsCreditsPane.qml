import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Settings

// Credits & plan: the seat's balance and its threshold pill.
ColumnLayout {
    id: root

    required property SettingsViewModel model

    spacing: 0

    SettingsSectionHeader { title: "Credits & plan" }

    SettingsPlainCard {
        Layout.topMargin: TalvoranexMetrics.warmSettingsContentGap
        paddingVertical: TalvoranexMetrics.settingsBalancePaddingVertical
        paddingHorizontal: TalvoranexMetrics.settingsBalancePaddingHorizontal

        RowLayout {
            Layout.fillWidth: true
            spacing: TalvoranexMetrics.settingsBalanceGap

            ColumnLayout {
                spacing: 5
                TxText {
                    objectName: "balance"
                    text: root.model.balanceText
                    font: TalvoranexFonts.tracked(TalvoranexFonts.warmPreFlightCountdown, -0.64)
                    color: TalvoranexColors.warmInk
                }
                SettingsNote { text: "credits remaining" }
            }
            Item { Layout.fillWidth: true }
            Rectangle {
                id: pill
                objectName: "creditsPill"
                readonly property var content: root.model.creditsPill
                visible: !!content
                implicitWidth: pillLine.implicitWidth + 24
                implicitHeight: pillLine.implicitHeight + 10
                radius: height / 2
                color: content ? content.fill : "transparent"
                border.width: 1
                border.color: content ? content.border : "transparent"
                Accessible.role: Accessible.StaticText
                Accessible.name: content ? content.label : ""

                Row {
                    id: pillLine
                    anchors.centerIn: parent
                    spacing: 7
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 7
                        height: 7
                        radius: 3.5
                        color: pill.content ? pill.content.text : "transparent"
                    }
                    TxText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: pill.content ? pill.content.label.toUpperCase() : ""
                        font: TalvoranexFonts.tracked(TalvoranexFonts.warmHomePickerMono, 0.44)
                        color: pill.content ? pill.content.text : "transparent"
                    }
                }
            }
        }
    }

    SettingsNote {
        Layout.topMargin: 12
        text: "Top-ups and your plan are managed by your admin."
    }
}
