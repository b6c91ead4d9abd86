import QtQuick

// The baseline: a bare Qt Quick window animating one pulsing dot.
Window {
    id: root

    // One opaque rectangle over the whole window, below the dot.
    property bool covered: false

    visible: true
    color: "#f2efe9"

    Rectangle {
        anchors.fill: parent
        visible: root.covered
        color: "#ffffff"
    }

    Rectangle {
        anchors.centerIn: parent
        width: 12
        height: 12
        radius: 6
        color: "#c8102e"

        SequentialAnimation on scale {
            loops: Animation.Infinite
            NumberAnimation { from: 1; to: 1.6; duration: 600; easing.type: Easing.InOutQuad }
            NumberAnimation { from: 1.6; to: 1; duration: 600; easing.type: Easing.InOutQuad }
        }
    }
}
