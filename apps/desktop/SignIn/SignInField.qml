import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// A labelled single-line text or password entry. The caller owns the text:
// `text` shows it, `edited` reports each change.
ColumnLayout {
    id: root

    property string label
    property string text
    property bool isSecure: false
    // Input-method hints for the entry (e-mail address, password); none by default.
    property int contentType: Qt.ImhNone
    property bool isEnabled: true
    property string systemImage
    property bool isHovering: false

    signal edited(string text)
    signal submitted()

    // Puts the keyboard in the entry (a screen's first field on showing).
    function takeFocus() { FocusMoves.moveTo(entry) }

    spacing: TalvoranexMetrics.warmSignInLabelToField

    WarmEyebrow {
        Layout.fillWidth: true
        text: root.label
        color: TalvoranexColors.warmLabel
        tracking: 1.3
        font: TalvoranexFonts.warmEyebrow
    }

    Rectangle {
        objectName: "fieldBox"
        Layout.fillWidth: true
        implicitHeight: row.implicitHeight + 2 * TalvoranexMetrics.warmSignInFieldPaddingVertical
        radius: TalvoranexMetrics.warmHomePickerCornerRadius
        color: TalvoranexColors.warmSurface
        border.width: 1
        border.color: root.isHovering ? TalvoranexColors.warmBorderHover : TalvoranexColors.warmBorder

        Behavior on border.color {
            ColorAnimation { duration: 140; easing.type: Easing.InOutQuad }
        }

        HoverHandler {
            onHoveredChanged: root.isHovering = hovered
        }

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: TalvoranexMetrics.warmSignInFieldPaddingHorizontal
            anchors.rightMargin: TalvoranexMetrics.warmSignInFieldPaddingHorizontal
            spacing: TalvoranexMetrics.warmSignInFieldContentGap

            SymbolIcon {
                visible: root.systemImage !== ""
                symbol: root.systemImage
                size: TalvoranexMetrics.warmSignInFieldGlyphSize
                color: TalvoranexColors.warmLabelOnDark
            }

            TextInput {
                id: entry
                objectName: "entry"
                Layout.fillWidth: true
                text: root.text
                echoMode: root.isSecure ? TextInput.Password : TextInput.Normal
                inputMethodHints: root.contentType
                enabled: root.isEnabled
                font: TalvoranexFonts.warmSignInFieldValue
                color: TalvoranexColors.warmInk
                selectByMouse: true
                activeFocusOnTab: true
                clip: true
                Accessible.name: root.label
                onTextEdited: root.edited(text)
                onAccepted: root.submitted()
            }
        }
    }
}
