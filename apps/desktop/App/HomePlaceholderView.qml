import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Shell
import Talvoranex.Session

// Holds the home screen's row until the home screen is wired in: who is
// signed in, the pre-flight check, and sign-out through the session.
Item {
    id: root

    required property TalvoranexApp app
    required property CoachingSessionState session

    ColumnLayout {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 80
        spacing: 12

        TxText {
            Layout.alignment: Qt.AlignHCenter
            text: "Home (placeholder)"
            font: TalvoranexFonts.warmBodyCopy
            color: TalvoranexColors.warmInkSecondary
        }
        TxText {
            objectName: "userName"
            Layout.alignment: Qt.AlignHCenter
            text: root.app.auth ? root.app.auth.userName : ""
            font: TalvoranexFonts.warmBodyCopy
            color: TalvoranexColors.warmInk
        }
        Button {
            objectName: "preFlightButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Run the pre-flight check"
            onClicked: root.app.flow.beginPreFlight(false)
        }
        Button {
            objectName: "signOutButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Sign out"
            onClicked: root.session.requestSignOut()
        }
    }
}
