import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.SignIn

// A second-factor code: six digits, or a backup code on one line.
ColumnLayout {
    id: root

    property string prompt
    property string code
    property bool isLoading: false
    property bool isBackupCode: false

    signal codeEdited(string code)
    signal verify()
    signal back()

    readonly property bool codeComplete: root.isBackupCode
                                         ? root.code.trim() !== ""
                                         : SignInCodeFilter.length(root.code) >= SignInCodeFilter.codeLength

    spacing: TalvoranexMetrics.signInFieldGap

    Item {
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: TalvoranexMetrics.signInMFAGlyphSize
        implicitHeight: TalvoranexMetrics.signInMFAGlyphSize
        Accessible.ignored: true

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: TalvoranexColors.warmChipNeutral
            border.width: 1
            border.color: TalvoranexColors.warmBorder
        }
        SymbolIcon {
            anchors.centerIn: parent
            symbol: "lock"
            size: 16
            color: TalvoranexColors.warmInkSecondary
        }
    }
    TxText {
        objectName: "prompt"
        Layout.fillWidth: true
        text: root.prompt
        font: TalvoranexFonts.warmSignInSubtitle
        color: TalvoranexColors.warmLabel
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
    Loader {
        Layout.alignment: Qt.AlignHCenter
        sourceComponent: root.isBackupCode ? backupEntry : digitsEntry
    }
    SignInPrimaryButtonStyle {
        objectName: "verifyButton"
        title: "Verify"
        isLoading: root.isLoading
        enabled: root.codeComplete && !root.isLoading
        onClicked: root.verify()
    }
    SignInSecondaryLink {
        objectName: "backLink"
        Layout.alignment: Qt.AlignHCenter
        title: "Back"
        color: TalvoranexColors.warmLabel
        onClicked: root.back()
    }

    Component {
        id: digitsEntry
        SignInOTPField {
            objectName: "codeField"
            code: root.code
            isEnabled: !root.isLoading
            onEdited: code => root.codeEdited(code)
            onSubmitted: root.verify()
        }
    }
    Component {
        id: backupEntry
        SignInBackupCodeField {
            objectName: "backupCodeField"
            code: root.code
            isEnabled: !root.isLoading
            onEdited: code => root.codeEdited(code)
            onSubmitted: root.verify()
        }
    }
}
