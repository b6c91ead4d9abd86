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
    // The content in the middle of a card taller than it (an empty state).
    property bool centred: false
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
        anchors { left: parent.left; right: parent.right }
        anchors.leftMargin: TalvoranexMetrics.warmHomeCardPaddingHorizontal
        anchors.rightMargin: TalvoranexMetrics.warmHomeCardPaddingHorizontal
        y: root.centred ? root.paddingVertical + Math.max(0, (root.height - root.implicitHeight) / 2) : root.paddingVertical
        spacing: 0
    }
}
