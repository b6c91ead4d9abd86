import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// The white rounded frame of the activity cards, its shadow drawn as an item
// behind the fill so the software renderer shows it too.
Item {
    id: root
    property real paddingVertical: TalvoranexMetrics.warmHomeCardPaddingVertical
    property var paddingBottom: TalvoranexMetrics.warmHomeListPaddingBottom
    property bool fillsHeight: false
    default property alias content: column.data
    readonly property real bottomPad: paddingBottom === null ? paddingVertical : paddingBottom
    Layout.fillWidth: true
    Layout.fillHeight: fillsHeight
    implicitHeight: column.implicitHeight + paddingVertical + bottomPad
    Rectangle {
        anchors.fill: parent
        anchors.topMargin: TalvoranexMetrics.warmCardShadowY
        anchors.bottomMargin: -TalvoranexMetrics.warmCardShadowY / 2
        radius: TalvoranexMetrics.warmHomeCardCornerRadius
        color: TalvoranexColors.warmCardShadow
    }
    Rectangle { anchors.fill: parent; radius: TalvoranexMetrics.warmHomeCardCornerRadius; color: TalvoranexColors.warmSurface }
    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top }
        anchors.leftMargin: TalvoranexMetrics.warmHomeCardPaddingHorizontal
        anchors.rightMargin: TalvoranexMetrics.warmHomeCardPaddingHorizontal
        anchors.topMargin: root.paddingVertical
        spacing: 0
    }
}
