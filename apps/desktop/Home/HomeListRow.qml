import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// One list row: a hover highlight and a hairline that reach 10 px into the
// card's margins on both sides; no hairline under the last row.
Item {
    id: root
    property bool isLast: false
    default property alias content: row.data
    readonly property real pad: TalvoranexMetrics.warmHomeRowPadding
    Layout.fillWidth: true
    Layout.leftMargin: -pad
    Layout.rightMargin: -pad
    implicitHeight: row.implicitHeight + 2 * pad
    Rectangle {
        anchors.fill: parent
        radius: TalvoranexMetrics.warmHomeRowCornerRadius
        color: hover.hovered ? TalvoranexColors.warmSurfaceMuted : "transparent"
        Behavior on color { ColorAnimation { duration: 140; easing.type: Easing.InOutQuad } }
    }
    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: root.pad }
        spacing: TalvoranexMetrics.warmHomeRowGap
    }
    Rectangle {
        objectName: "rowDivider"
        visible: !root.isLast
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 1
        color: TalvoranexColors.warmHairline
    }
    HoverHandler { id: hover }
}
