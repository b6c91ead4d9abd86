import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Talvoranex.Design
import Talvoranex.Session

// Holds the live call's row until the live-call window is wired in.
Item {
    id: root

    required property CoachingSessionState session
    signal startAnotherCall()
    signal exitToHome()

    ColumnLayout {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 80
        spacing: 12

        TxText {
            Layout.alignment: Qt.AlignHCenter
            text: "Live call (placeholder)"
            font: TalvoranexFonts.warmBodyCopy
            color: TalvoranexColors.warmInkSecondary
        }
        Button {
            objectName: "exitToHomeButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Back to Home"
            onClicked: root.exitToHome()
        }
    }
}
