import QtQuick
import Talvoranex.Design

// A fixed 34 × 34 tinted square with centred content.
Rectangle {
    id: root
    property color foreground: TalvoranexColors.warmInk
    default property alias content: holder.data
    width: TalvoranexMetrics.warmHomeBadgeSize
    height: TalvoranexMetrics.warmHomeBadgeSize
    radius: TalvoranexMetrics.warmHomeBadgeCornerRadius
    Item { id: holder; anchors.centerIn: parent; width: childrenRect.width; height: childrenRect.height }
}
