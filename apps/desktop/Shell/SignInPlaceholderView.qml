import QtQuick
import Talvoranex.Design
import Talvoranex.Shell

// Stands where the sign-in screen goes until that screen exists.
Item {
    SignInWindowSizer {}

    TxText {
        anchors.centerIn: parent
        text: "Sign in"
        font: TalvoranexFonts.warmBodyCopy
        color: TalvoranexColors.warmInk
    }
}
