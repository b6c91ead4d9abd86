import QtQuick
import Talvoranex.Design

// The on/off switch of a settings row. Clicking asks for the other value;
// the owner decides what the switch then shows.
Item {
    id: root

    property bool checked: false
    signal toggled()

    implicitWidth: TalvoranexMetrics.warmSettingsToggleWidth
    implicitHeight: TalvoranexMetrics.warmSettingsToggleHeight
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: root.checked
    Accessible.description: root.checked ? "on" : "off"

    readonly property real inset: TalvoranexMetrics.warmSettingsToggleKnobInset
    readonly property real knobSize: TalvoranexMetrics.warmSettingsToggleKnobSize

    Rectangle {
        id: track
        anchors.fill: parent
        radius: height / 2
        color: root.checked ? TalvoranexColors.warmPositiveFill : TalvoranexColors.warmBorder
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
    }

    Rectangle {
        // The knob's shadow, drawn as its own circle.
        x: knob.x
        y: knob.y + 1
        width: knob.width
        height: knob.height
        radius: width / 2
        color: Qt.rgba(TalvoranexColors.warmInk.r, TalvoranexColors.warmInk.g, TalvoranexColors.warmInk.b, 0.25)
    }

    Rectangle {
        id: knob
        objectName: "knob"
        width: root.knobSize
        height: root.knobSize
        radius: width / 2
        y: root.inset
        x: root.checked ? root.width - root.inset - width : root.inset
        color: TalvoranexColors.warmSurface
        Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
    }

    MouseArea {
        anchors.fill: parent
        enabled: root.enabled
        onClicked: root.toggled()
    }
    WarmKeyAction {
        enabled: root.enabled
        onActivated: root.toggled()
    }
}
