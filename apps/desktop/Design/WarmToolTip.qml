import QtQuick
import Talvoranex.Design

// The label of an icon-only button, shown under it once the pointer has
// rested on it for the usual hover delay, and gone as soon as it leaves.
Rectangle {
    id: root

    property string text
    // The pointer is over the button.
    property bool hovered: false
    property int delay: 700
    property bool shown: false

    anchors.top: parent ? parent.bottom : undefined
    anchors.topMargin: 6
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    z: 1000
    width: label.implicitWidth + 16
    height: label.implicitHeight + 8
    radius: 6
    color: TalvoranexColors.warmInk
    visible: root.shown
    Accessible.role: Accessible.ToolTip
    Accessible.name: root.text

    onHoveredChanged: if (!root.hovered) root.shown = false

    Timer {
        interval: root.delay
        running: root.hovered && !root.shown && root.text.length > 0
        onTriggered: root.shown = true
    }

    TxText {
        id: label
        anchors.centerIn: parent
        text: root.text
        font: TalvoranexFonts.warmHomeRowMeta
        color: TalvoranexColors.warmSurface
    }
}
