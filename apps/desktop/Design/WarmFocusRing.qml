import QtQuick
import Talvoranex.Design

// The app's keyboard focus ring: a soft accent halo around a control that
// took focus from the keyboard (never from a click).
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
    border.color: TalvoranexColors.warmFocusRing
    visible: root.showing
}
