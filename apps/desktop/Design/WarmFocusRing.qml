import QtQuick
import Talvoranex.Design

// The app's keyboard focus ring around a control that took focus from the
// keyboard (never from a click). Its colour stands out at least 3:1 from the
// light surfaces and from the dark title bar alike.
Rectangle {
    id: root

    // The control's keyboard focus (a control's visualFocus, or activeFocus
    // of an item that only the keyboard can focus).
    property bool showing: false
    property real cornerRadius: 6

    anchors.fill: parent
    anchors.margins: -TalvoranexMetrics.warmFocusRingWidth
    radius: root.cornerRadius + TalvoranexMetrics.warmFocusRingWidth
    color: "transparent"
    border.width: TalvoranexMetrics.warmFocusRingWidth
    border.color: TalvoranexColors.warmKeyFocusRing
    visible: root.showing
}
