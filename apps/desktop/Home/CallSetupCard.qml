import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Home

// "Start a coached call": script, customer audio and microphone pickers, and
// the start section. While it is on screen its tasks load the scripts, the
// chosen script's preview and poll the call applications.
Item {
    id: root
    property var viewModel: null
    property var flow: null
    property var session: null
    property var scripts: null
    property var capture: null
    property bool fillsHeight: false
    readonly property var scriptRow: scripts ? (scripts.items, scripts.loadState, scripts.selectedScriptID, scripts.preview,
                                                HomeTexts.scriptRow(scripts)) : ({})
    readonly property var captureRow: capture ? (capture.status, HomeTexts.captureRow(capture)) : ({})
    readonly property alias startSection: start
    Layout.fillWidth: true
    Layout.fillHeight: fillsHeight
    implicitHeight: column.implicitHeight + 2 * TalvoranexMetrics.warmHomeRailPaddingVertical

    CallSetupCardTasks { capture: root.capture; scripts: root.scripts }
    ScriptPreviewTask { scripts: root.scripts }
    MicrophoneChoice { id: mic; objectName: "microphoneChoice"; capture: root.capture }
    readonly property alias microphone: mic

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: TalvoranexMetrics.warmCardShadowY
        anchors.bottomMargin: -TalvoranexMetrics.warmCardShadowY / 2
        radius: TalvoranexMetrics.warmHomeCardCornerRadius
        color: TalvoranexColors.warmCardShadow
    }
    Rectangle { anchors.fill: parent; radius: TalvoranexMetrics.warmHomeCardCornerRadius; color: TalvoranexColors.warmSurface }

    // A row's menu drops below the whole row, from its leading edge. Its
    // entries are rebuilt when the choice changes, taking the triggered one
    // with them, so each entry closes the menu before it applies its choice.
    component RowMenu: Menu {
        id: rowMenu
        property Item row
        parent: row
        y: row ? row.height + 4 : 0
        width: row ? Math.max(implicitWidth, Math.min(row.width, 360)) : implicitWidth
        readonly property PopupFocusReturn focusReturn: PopupFocusReturn { popup: rowMenu }
    }

    component RowCaption: TxText {
        visible: text.length > 0
        Layout.fillWidth: true
        Layout.leftMargin: TalvoranexMetrics.warmHomePickerPaddingHorizontal
        wrapMode: Text.Wrap
        font: TalvoranexFonts.warmHomePickerSubtitle
        color: TalvoranexColors.warmCautionText
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: TalvoranexMetrics.warmHomeRailPaddingHorizontal
        anchors.rightMargin: TalvoranexMetrics.warmHomeRailPaddingHorizontal
        anchors.topMargin: TalvoranexMetrics.warmHomeRailPaddingVertical
        anchors.bottomMargin: TalvoranexMetrics.warmHomeRailPaddingVertical
        spacing: TalvoranexMetrics.warmHomeRailSectionGap

        TxText { objectName: "cardTitle"; text: "Start a coached call"; font: TalvoranexFonts.tracked(TalvoranexFonts.warmHomeCardTitle, -0.15); color: TalvoranexColors.warmInk }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: TalvoranexMetrics.warmHomePickerLabelGap
            WarmEyebrow { objectName: "scriptLabel"; text: "Script" }
            PickerRowBody {
                id: scriptRowBody
                objectName: "scriptRow"
                icon: "doc.text"
                badgeTint: TalvoranexColors.warmAccentTint
                badgeForeground: TalvoranexColors.warmAccentInk
                value: root.scriptRow.label || ""
                subtitle: root.scriptRow.subtitle || ""
                Accessible.name: "Script"
                Accessible.description: value
                onClicked: scriptMenu.open()
                RowMenu {
                    id: scriptMenu
                    row: scriptRowBody
                    Repeater {
                        model: root.scriptRow.items || []
                        HomeMenuItem {
                            required property var modelData
                            text: modelData.title
                            enabled: modelData.enabled
                            marked: modelData.selected
                            onTriggered: { scriptMenu.close(); root.scripts.selectScript(modelData.id) }
                        }
                    }
                    MenuSeparator {}
                    HomeMenuItem { text: "No script"; marked: !root.scripts || root.scripts.selectedScriptID === ""; onTriggered: { scriptMenu.close(); root.scripts.selectScript("") } }
                }
            }
            RowCaption { text: root.scriptRow.caption || "" }
            ScriptPreviewView { objectName: "scriptChips"; phaseNames: root.scripts && root.scripts.preview.phaseNames ? root.scripts.preview.phaseNames : [] }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: TalvoranexMetrics.warmHomePickerLabelGap
            WarmEyebrow { text: "Customer audio" }
            PickerRowBody {
                id: captureRowBody
                objectName: "captureRow"
                icon: "macwindow"
                badgeTint: TalvoranexColors.warmOutcomeOpenTint
                badgeForeground: TalvoranexColors.warmOutcomeOpenText
                value: root.captureRow.value || ""
                subtitle: root.captureRow.subtitle || ""
                monoSubtitle: true
                Accessible.name: "Customer audio"
                Accessible.description: root.captureRow.accessibilityValue || ""
                onClicked: captureMenu.open()
                HomeTag {
                    visible: (root.captureRow.tag || "").length > 0
                    text: root.captureRow.tag || ""
                    color: root.captureRow.tagKind === "positive" ? TalvoranexColors.warmPositiveTint
                         : root.captureRow.tagKind === "accent" ? TalvoranexColors.warmAccentTint : TalvoranexColors.warmCautionTint
                    foreground: root.captureRow.tagKind === "positive" ? TalvoranexColors.warmPositiveText
                              : root.captureRow.tagKind === "accent" ? TalvoranexColors.warmAccentInk : TalvoranexColors.warmCautionText
                }
                RowMenu {
                    id: captureMenu
                    row: captureRowBody
                    Repeater {
                        model: root.capture ? root.capture.pickerApps : []
                        MenuItem {
                            required property var modelData
                            required property int index
                            text: modelData.name
                            icon.source: modelData.iconSource
                            onTriggered: { captureMenu.close(); root.capture.selectPickerApp(index) }
                        }
                    }
                    MenuItem { visible: !root.capture || root.capture.pickerApps.length === 0; height: visible ? implicitHeight : 0; text: "No call apps running"; enabled: false }
                    MenuSeparator {}
                    MenuItem { text: "Mic only (no customer audio)"; onTriggered: root.capture.selectMicOnly() }
                    MenuItem {
                        text: root.capture && root.capture.showAllSources ? "Show call apps only" : "Don't see your app? Show all audio sources"
                        onTriggered: root.capture.showAllSources = !root.capture.showAllSources
                    }
                }
            }
            RowCaption { text: root.captureRow.caption || "" }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: TalvoranexMetrics.warmHomePickerLabelGap
            WarmEyebrow { text: "Microphone" }
            PickerRowBody {
                id: micRowBody
                objectName: "micRow"
                icon: "mic"
                badgeTint: TalvoranexColors.warmChipNeutral
                badgeForeground: TalvoranexColors.warmInkSecondary
                value: mic.selectedMicName
                Accessible.name: "Microphone"
                Accessible.description: value
                onClicked: micMenu.open()
                RowMenu {
                    id: micMenu
                    row: micRowBody
                    objectName: "micMenu"
                    Repeater {
                        model: mic.menuItems
                        HomeMenuItem {
                            required property var modelData
                            text: modelData.title
                            marked: modelData.selected
                            onTriggered: { micMenu.close(); mic.selectMic(modelData.id) }
                        }
                    }
                }
            }
        }

        Item { visible: root.fillsHeight; Layout.fillHeight: true }

        CallStartSection {
            id: start
            viewModel: root.viewModel
            flow: root.flow
            session: root.session
            capture: root.capture
            registersShortcut: true
        }
    }
}
