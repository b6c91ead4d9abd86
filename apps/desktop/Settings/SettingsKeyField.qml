import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// A labelled secret entry: the typed characters are masked, never shown,
// and kept out of the input method's prediction and history.
ColumnLayout {
    id: root

    property string label
    property alias text: input.text
    signal submitted()

    spacing: TalvoranexMetrics.warmSignInLabelToField
    Layout.fillWidth: true

    WarmEyebrow {
        text: root.label
        color: TalvoranexColors.warmLabel
        font: TalvoranexFonts.warmEyebrow
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: input.implicitHeight + 2 * TalvoranexMetrics.signInFieldPaddingVertical
        radius: TalvoranexMetrics.signInFieldCornerRadius
        color: TalvoranexColors.warmSurface
        border.width: 1
        border.color: input.activeFocus ? TalvoranexColors.warmBorderHover : TalvoranexColors.warmBorder
        opacity: root.enabled ? 1 : 0.6

        TextInput {
            id: input
            objectName: "secureInput"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: TalvoranexMetrics.signInFieldPaddingHorizontal
            anchors.rightMargin: TalvoranexMetrics.signInFieldPaddingHorizontal
            enabled: root.enabled
            echoMode: TextInput.Password
            passwordMaskDelay: 0
            inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            persistentSelection: false
            font: TalvoranexFonts.warmSignInFieldValue
            color: TalvoranexColors.warmInk
            clip: true
            Accessible.name: root.label
            Accessible.passwordEdit: true
            onAccepted: root.submitted()
        }
    }
}
