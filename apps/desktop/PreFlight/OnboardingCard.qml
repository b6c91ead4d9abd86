import QtQuick
import Talvoranex.Design

// The onboarding card around its content: insets, a white rounded fill and a
// soft shadow behind the fill. As wide as its content
// unless the placer widens it.
Item {
    id: root

    default property alias content: contentArea.data

    implicitWidth: contentArea.childrenRect.width + 2 * TalvoranexMetrics.warmPreFlightCardPaddingHorizontal
    implicitHeight: contentArea.childrenRect.height + 2 * TalvoranexMetrics.warmPreFlightCardPaddingVertical

    WarmShadow {
        anchors.fill: parent
        radius: TalvoranexMetrics.warmCardCornerRadius
        offsetY: TalvoranexMetrics.warmCardShadowY
        blur: TalvoranexMetrics.warmCardShadowRadius
        shadowColor: TalvoranexColors.warmCardShadow
    }
    Rectangle {
        objectName: "cardFill"
        anchors.fill: parent
        radius: TalvoranexMetrics.warmCardCornerRadius
        color: TalvoranexColors.warmSurface
    }
    Item {
        id: contentArea
        x: TalvoranexMetrics.warmPreFlightCardPaddingHorizontal
        y: TalvoranexMetrics.warmPreFlightCardPaddingVertical
        width: root.width - 2 * TalvoranexMetrics.warmPreFlightCardPaddingHorizontal
        height: root.height - 2 * TalvoranexMetrics.warmPreFlightCardPaddingVertical
    }
}
