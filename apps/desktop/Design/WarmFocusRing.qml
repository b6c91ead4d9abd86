import QtQuick
import Talvoranex.Design

// The app's keyboard focus ring around a control. It shows only while the
// window shows its keyboard focus (KeyboardFocus): a control focused on
// arrival or by a click has none. Its colour stands out at least 3:1 from
// the light surfaces and from the dark title bar alike.
Rectangle {
    id: root

    // The control has the keyboard focus (its activeFocus).
    property bool showing: false
    property real cornerRadius: 6

    anchors.fill: parent
    anchors.margins: -TalvoranexMetrics.warmFocusRingWidth
    radius: root.cornerRadius + TalvoranexMetrics.warmFocusRingWidth
    color: "transparent"
    border.width: TalvoranexMetrics.warmFocusRingWidth
    border.color: TalvoranexColors.warmKeyFocusRing
    visible: root.showing && root.KeyboardFocus.shown
}
