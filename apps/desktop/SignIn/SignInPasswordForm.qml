import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// Work e-mail and password.
ColumnLayout {
    id: root

    property string email
    property string password
    property bool isLoading: false

    signal emailEdited(string text)
    signal passwordEdited(string text)
    signal submit()
    signal forgotPassword()

    spacing: TalvoranexMetrics.signInFieldGap
    // Typing after the screen shows goes into the e-mail field.
    Component.onCompleted: emailField.takeFocus()

    SignInField {
        id: emailField
        objectName: "emailField"
        Layout.fillWidth: true
        label: "Work email"
        text: root.email
        contentType: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        isEnabled: !root.isLoading
        systemImage: "envelope"
        onEdited: text => root.emailEdited(text)
    }
    SignInField {
        objectName: "passwordField"
        Layout.fillWidth: true
        label: "Password"
        text: root.password
        isSecure: true
        contentType: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        isEnabled: !root.isLoading
        systemImage: "lock"
        onEdited: text => root.passwordEdited(text)
        onSubmitted: root.submit()
    }
    SignInPrimaryButtonStyle {
        objectName: "signInButton"
        title: "Sign in"
        isLoading: root.isLoading
        enabled: root.email !== "" && root.password !== "" && !root.isLoading
        onClicked: root.submit()
    }
    SignInSecondaryLink {
        objectName: "forgotPasswordLink"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: TalvoranexMetrics.signInSecondaryTopSpacing - TalvoranexMetrics.signInFieldGap
        title: "Forgot password?"
        color: TalvoranexColors.warmAccentInk
        onClicked: root.forgotPassword()
    }
}
