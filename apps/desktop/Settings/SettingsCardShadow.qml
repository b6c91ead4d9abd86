import QtQuick

// A soft drop shadow drawn as stacked translucent outlines behind a rounded
// shape, so that it renders without a layered effect.
Item {
    id: root

    property real radius: 0
    property color color: "transparent"
    property real blur: 12
    property real offsetY: 0

    readonly property int steps: 6

    Repeater {
        model: root.steps
        Rectangle {
            id: ring
            required property int index
            readonly property real spread: root.blur * (ring.index + 1) / root.steps
            x: -ring.spread / 2
            y: root.offsetY - ring.spread / 2
            width: root.width + ring.spread
            height: root.height + ring.spread
            radius: root.radius + ring.spread / 2
            color: Qt.rgba(root.color.r, root.color.g, root.color.b, root.color.a * 2 / root.steps)
        }
    }
}
