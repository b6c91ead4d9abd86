import QtQuick
import Talvoranex.Design

// The primary button's label: its title, or only a spinner while a step runs.
Item {
    id: root

    property string title
    property bool isLoading: false
    property font font: TalvoranexFonts.warmSignInButton
    property color color: TalvoranexColors.warmSurface

    implicitWidth: label.implicitWidth
    implicitHeight: Math.max(label.implicitHeight, spinner.implicitHeight)

    TxText {
        id: label
        anchors.centerIn: parent
        visible: !root.isLoading
        text: root.title
        font: root.font
        color: root.color
    }
    // A small indeterminate spinner: eight dots fading around a circle, turning.
    Item {
        id: spinner
        objectName: "spinner"
        anchors.centerIn: parent
        visible: root.isLoading
        implicitWidth: 18
        implicitHeight: 18

        Repeater {
            model: 8
            delegate: Rectangle {
                required property int index
                width: 3.5
                height: 3.5
                radius: width / 2
                color: root.color
                opacity: 0.25 + 0.75 * index / 7
                x: spinner.width / 2 - width / 2 + (spinner.width / 2 - width / 2) * Math.cos(index * Math.PI / 4)
                y: spinner.height / 2 - height / 2 + (spinner.height / 2 - height / 2) * Math.sin(index * Math.PI / 4)
            }
        }
        RotationAnimation on rotation {
            running: spinner.visible
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }
}
