import QtQuick
import Qt5Compat.GraphicalEffects

// A soft shadow of a rounded shape, as an item of its own placed behind the
// shape's fill (a layered fill would vanish on the software renderer).
Item {
    id: root

    property real cornerRadius: 0
    property color color: "black"
    property real blurRadius: 0
    property real offsetY: 0
    // The colour of the fill in front, so that the shadow's own copy of the shape never shows.
    property color fillColor: "white"

    Rectangle {
        id: shape
        anchors.fill: parent
        radius: root.cornerRadius
        color: root.fillColor
        visible: false
    }

    DropShadow {
        anchors.fill: shape
        source: shape
        horizontalOffset: 0
        verticalOffset: root.offsetY
        radius: root.blurRadius
        samples: 2 * root.blurRadius + 1
        color: root.color
        transparentBorder: true
    }
}
