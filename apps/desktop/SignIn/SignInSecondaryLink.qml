import QtQuick
import QtQuick.Templates as T
import Talvoranex.Design

// A plain text link under the sign-in forms.
T.AbstractButton {
    id: control

    property string title
    property color color: TalvoranexColors.warmLabel

    // Reachable with Tab; a click leaves the keyboard focus where it was (in the code entry).
    focusPolicy: Qt.TabFocus
    Accessible.name: control.title
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    WarmFocusRing {
        showing: control.visualFocus
        cornerRadius: 4
    }

    contentItem: TxText {
        id: label
        text: control.title
        font: TalvoranexFonts.warmSignInFooterLink
        color: control.color
    }
}
