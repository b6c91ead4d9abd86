import QtQuick
import Talvoranex.Design
import Talvoranex.SignIn

// The one-line entry of a backup code: letters, digits and hyphens.
Rectangle {
    id: root

    property string code
    property bool isEnabled: true

    signal edited(string code)
    signal submitted()

    implicitWidth: 6 * TalvoranexMetrics.signInOTPBoxWidth + 5 * TalvoranexMetrics.signInOTPGap
    implicitHeight: TalvoranexMetrics.signInOTPBoxHeight
    radius: TalvoranexMetrics.signInOTPBoxCornerRadius
    color: TalvoranexColors.warmSurface
    border.width: entry.activeFocus && root.isEnabled ? 1.5 : 1
    border.color: entry.activeFocus && root.isEnabled ? TalvoranexColors.warmAccent : TalvoranexColors.warmBorder

    TextInput {
        id: entry
        objectName: "backupCodeEntry"
        anchors.fill: parent
        anchors.leftMargin: TalvoranexMetrics.warmSignInFieldPaddingHorizontal
        anchors.rightMargin: TalvoranexMetrics.warmSignInFieldPaddingHorizontal
        verticalAlignment: TextInput.AlignVCenter
        horizontalAlignment: TextInput.AlignHCenter
        font: TalvoranexFonts.warmSignInOTPDigit
        color: TalvoranexColors.warmInk
        enabled: root.isEnabled
        activeFocusOnTab: true
        clip: true
        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        Accessible.name: "Backup code"
        Component.onCompleted: {
            text = root.code
            FocusMoves.moveTo(entry)
        }
        onTextEdited: {
            const kept = SignInCodeFilter.sanitizedBackupCode(text)
            if (kept !== text)
                text = kept
            root.edited(kept)
        }
        onAccepted: root.submitted()
    }

    Connections {
        target: root
        function onCodeChanged() {
            if (entry.text !== root.code)
                entry.text = root.code
        }
    }
}
