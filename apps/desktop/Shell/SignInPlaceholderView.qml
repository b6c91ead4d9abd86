import QtQuick
import QtQuick.Controls
import Talvoranex.Design
import Talvoranex.Shell

// Stands where the sign-in screen goes until that screen exists.
Item {
    SignInWindowSizer {}

    Label {
        anchors.centerIn: parent
        text: "Sign in"
        textFormat: Text.PlainText
        color: TalvoranexColors.warmInk
    }
}
