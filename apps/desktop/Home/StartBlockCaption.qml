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
    spacing: 4
    visible: caption.kind !== undefined && caption.kind !== "none"
    // One centred paragraph with the link inline: it wraps in the section's
    // width like any text (a width computed from the section's own width fed
    // back into the layout that sets it: a polish loop).
    TxText {
        id: reason
        objectName: "startBlockReason"
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.StyledText
        linkColor: TalvoranexColors.warmAccentInk
        text: {
            const plain = (root.caption.text || "").replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
            return root.caption.kind === "reasonWithSettingsLink" ? plain + " <a href=\"settings\">open settings</a>." : plain
        }
        font: TalvoranexFonts.warmHomeStartCaption
        color: TalvoranexColors.warmCautionText
        onLinkActivated: root.openSettings(root.caption.pane)
        HoverHandler { cursorShape: reason.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor }
        WarmKeyAction {
            enabled: root.caption.kind === "reasonWithSettingsLink"
            onActivated: root.openSettings(root.caption.pane)
        }
    }
    TxText {
        objectName: "micOnlyStart"
        visible: root.caption.kind === "reasonWithMicOnlyFallback" && root.allowsMicOnlyFallback
        Layout.alignment: Qt.AlignHCenter
        text: "Start without customer audio"
        font: TalvoranexFonts.warmHomeStartCaption
        color: TalvoranexColors.warmAccentInk
        TapHandler { onTapped: root.startWithoutCustomerAudio() }
        WarmKeyAction { onActivated: root.startWithoutCustomerAudio() }
    }
}
