import QtQuick
import Talvoranex.Design

// Makes the item it fills a keyboard control: Tab reaches it, Space and
// Return act as a click, and the app's focus ring shows while it has the
// keyboard focus. For clickable items that are not buttons (rows, pills, links).
Item {
    id: root

    signal activated()
    property real cornerRadius: 6
    // It has the focus and the window shows where the focus is: its ring is
    // on, and so is any tool tip that follows the focus.
    readonly property bool focusShown: ring.visible

    anchors.fill: parent
    activeFocusOnTab: root.enabled
    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Space && event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return
        event.accepted = true
        root.activated()
    }

    WarmFocusRing {
        id: ring
        showing: root.activeFocus
        cornerRadius: root.cornerRadius
    }
}
