import QtQuick
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.SignIn

// The first-factor code that the service sent by e-mail.
ColumnLayout {
    id: root

    property string email
    property string code
    property bool isLoading: false

    signal codeEdited(string code)
    signal verify()
    signal back()
    signal resend()

    spacing: TalvoranexMetrics.signInFieldGap

    Column {
        Layout.fillWidth: true
        TxText {
            width: parent.width
            text: "Enter the code we sent to"
            font: TalvoranexFonts.warmSignInSubtitle
            color: TalvoranexColors.warmLabel
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        TxText {
            objectName: "codeAddress"
            width: parent.width
            text: root.email
            font: TalvoranexFonts.warmSignInSubtitle
            color: TalvoranexColors.warmInk
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
        }
    }
    SignInOTPField {
        objectName: "codeField"
        Layout.alignment: Qt.AlignHCenter
        code: root.code
        isEnabled: !root.isLoading
        onEdited: code => root.codeEdited(code)
        onSubmitted: root.verify()
    }
    SignInPrimaryButtonStyle {
        objectName: "verifyButton"
        title: "Verify"
        isLoading: root.isLoading
        enabled: SignInCodeFilter.length(root.code) >= SignInCodeFilter.codeLength && !root.isLoading
        onClicked: root.verify()
    }
    Row {
        Layout.alignment: Qt.AlignHCenter
        spacing: 8
        SignInSecondaryLink {
            objectName: "backLink"
            anchors.verticalCenter: parent.verticalCenter
            title: "Back"
            color: TalvoranexColors.warmLabel
            onClicked: root.back()
        }
        TxText {
            anchors.verticalCenter: parent.verticalCenter
            text: "\u00B7"
            font: TalvoranexFonts.warmSignInFooterLink
            color: TalvoranexColors.warmBorder
        }
        SignInSecondaryLink {
            objectName: "resendLink"
            anchors.verticalCenter: parent.verticalCenter
            title: "Resend code"
            color: TalvoranexColors.warmAccentInk
            onClicked: root.resend()
        }
    }
}
