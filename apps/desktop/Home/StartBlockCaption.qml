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
    // Its rows are sized from its width: their sizes must not cap it.
    Layout.maximumWidth: Number.POSITIVE_INFINITY
    spacing: 2
    visible: caption.kind !== undefined && caption.kind !== "none"
    // Centred, and wrapped inside the section's width rather than overflowing it:
    // the reason is as wide as its one line, at most what the links leave.
    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: 0
        TxText {
            id: reason
            Layout.preferredWidth: Math.min(Math.ceil(reasonMetrics.advanceWidth) + 1,
                                            Math.max(0, root.width - (link.visible ? link.implicitWidth + stop.implicitWidth : 0)))
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            text: root.caption.kind === "reasonWithSettingsLink" ? root.caption.text + " " : (root.caption.text || "")
            font: TalvoranexFonts.warmHomeStartCaption
            color: TalvoranexColors.warmCautionText
        }
        TxText {
            id: link
            visible: root.caption.kind === "reasonWithSettingsLink"
            text: "open settings"
            font: TalvoranexFonts.warmHomeStartCaption
            color: TalvoranexColors.warmAccentInk
            TapHandler { onTapped: root.openSettings(root.caption.pane) }
            WarmKeyAction { onActivated: root.openSettings(root.caption.pane) }
        }
        TxText {
            id: stop
            visible: root.caption.kind === "reasonWithSettingsLink"
            text: "."
            font: TalvoranexFonts.warmHomeStartCaption
            color: TalvoranexColors.warmCautionText
        }
    }
    TextMetrics { id: reasonMetrics; font: reason.font; text: reason.text }
    TxText {
        visible: root.caption.kind === "reasonWithMicOnlyFallback" && root.allowsMicOnlyFallback
        Layout.alignment: Qt.AlignHCenter
        text: "Start without customer audio"
        font: TalvoranexFonts.warmHomeStartCaption
        color: TalvoranexColors.warmAccentInk
        TapHandler { onTapped: root.startWithoutCustomerAudio() }
        WarmKeyAction { onActivated: root.startWithoutCustomerAudio() }
    }
}
