import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Home

// The caption under a blocked start button: the reason, with a mic-only
// start or a settings link where the reason offers one.
ColumnLayout {
    id: root
    property var block: ({})
    property bool allowsMicOnlyFallback: false
    property var startWithoutCustomerAudio: null
    property var openSettings: null
    readonly property var caption: HomeTexts.blockCaption(block)
    Layout.fillWidth: true
    spacing: 2
    visible: caption.kind !== undefined && caption.kind !== "none"
    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: 0
        TxText {
            Layout.maximumWidth: root.width
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            text: root.caption.kind === "reasonWithSettingsLink" ? root.caption.text + " " : (root.caption.text || "")
            font: TalvoranexFonts.warmHomeStartCaption
            color: TalvoranexColors.warmCautionText
        }
        TxText {
            visible: root.caption.kind === "reasonWithSettingsLink"
            text: "open settings"
            font: TalvoranexFonts.warmHomeStartCaption
            color: TalvoranexColors.warmAccentInk
            TapHandler { onTapped: root.openSettings(root.caption.pane) }
        }
        TxText {
            visible: root.caption.kind === "reasonWithSettingsLink"
            text: "."
            font: TalvoranexFonts.warmHomeStartCaption
            color: TalvoranexColors.warmCautionText
        }
    }
    TxText {
        visible: root.caption.kind === "reasonWithMicOnlyFallback" && root.allowsMicOnlyFallback
        Layout.alignment: Qt.AlignHCenter
        text: "Start without customer audio"
        font: TalvoranexFonts.warmHomeStartCaption
        color: TalvoranexColors.warmAccentInk
        TapHandler { onTapped: root.startWithoutCustomerAudio() }
    }
}
