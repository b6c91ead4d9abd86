import QtQuick
import Talvoranex.Design

// A plain text link under the sign-in forms.
Item {
    id: control

    property string title
    property color color: TalvoranexColors.warmLabel
    signal clicked()

    Accessible.role: Accessible.Button
    Accessible.name: control.title
    Accessible.onPressAction: if (control.enabled) control.clicked()
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    TxText {
        id: label
        text: control.title
        font: TalvoranexFonts.warmSignInFooterLink
        color: control.color
    }
    // A click leaves the keyboard focus where it was (in the code entry).
    MouseArea {
        anchors.fill: parent
        onClicked: control.clicked()
    }
    // Reachable with Tab, with the focus ring; Space and Return follow it.
    WarmKeyAction {
        cornerRadius: 4
        onActivated: control.clicked()
    }
}
