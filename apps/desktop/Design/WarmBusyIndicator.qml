import QtQuick
import Talvoranex.Design

// A ring of spokes whose bright spoke steps round once in 1.6 s. It redraws
// only on each of the five steps a second, never every frame: on a
// software-rendered desktop a continuously animated indicator costs a whole
// core, this one about 3 % of one.
Item {
    id: root

    property bool running: true
    property color color: TalvoranexColors.warmInkSecondary
    readonly property int spokes: 8
    property int step: 0

    implicitWidth: 32
    implicitHeight: 32

    Accessible.role: Accessible.Indicator
    Accessible.name: "busy"

    Timer {
        interval: 200
        repeat: true
        running: root.running && root.visible
        onTriggered: root.step = (root.step + 1) % root.spokes
    }

    Repeater {
        model: root.spokes
        Rectangle {
            required property int index
            readonly property real thickness: root.width * 0.18

            x: (root.width - width) / 2
            width: thickness
            height: root.height * 0.3
            radius: thickness / 2
            color: root.color
            // The newest spoke is brightest; the ones behind it fade out.
            opacity: 0.2 + 0.8 * ((index - root.step + root.spokes - 1) % root.spokes) / (root.spokes - 1)
            transform: Rotation {
                origin.x: width / 2
                origin.y: root.height / 2
                angle: index * 360 / root.spokes
            }
        }
    }
}
