import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Shell

// Stands where the signed-in screens go until they are wired: who is signed
// in, and a way to sign out.
Item {
    id: root

    required property QtObject auth

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12

        TxText {
            objectName: "userName"
            Layout.alignment: Qt.AlignHCenter
            text: root.auth ? root.auth.userName : ""
            font: TalvoranexFonts.warmBodyCopy
            color: TalvoranexColors.warmInk
        }
        Button {
            objectName: "signOutButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Sign out"
            onClicked: root.auth.requestSignOut()
        }
    }
}
