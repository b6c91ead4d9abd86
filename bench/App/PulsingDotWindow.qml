import QtQuick

// The baseline: a bare Qt Quick window animating one pulsing dot.
Window {
    visible: true
    color: "#f2efe9"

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
