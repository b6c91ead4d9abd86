import QtQuick

// The baseline: a bare Qt Quick window of the main window's size.
Window {
    width: 1240
    height: 780
    visible: true
    color: "#f2efe9"

    Rectangle {
        anchors.centerIn: parent
        width: 12
        height: 12
        radius: 6
        color: "#c8102e"
    }
}
