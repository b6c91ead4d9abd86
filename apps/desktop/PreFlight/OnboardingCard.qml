import QtQuick
import Talvoranex.Design
import Qt5Compat.GraphicalEffects

// The onboarding card around its content: insets, a white rounded fill and a
// soft shadow. The shadow is its own item behind an unlayered fill, so a
// renderer without effects still draws the card. As wide as its content
// unless the placer widens it.
Item {
    id: root

    default property alias content: contentArea.data

    implicitWidth: contentArea.childrenRect.width + 2 * TalvoranexMetrics.warmPreFlightCardPaddingHorizontal
    implicitHeight: contentArea.childrenRect.height + 2 * TalvoranexMetrics.warmPreFlightCardPaddingVertical

    Rectangle {
        id: shadowSource
        anchors.fill: parent
        radius: TalvoranexMetrics.warmCardCornerRadius
        color: TalvoranexColors.warmSurface
        visible: false
    }
    DropShadow {
        anchors.fill: shadowSource
        source: shadowSource
        horizontalOffset: 0
        verticalOffset: TalvoranexMetrics.warmCardShadowY
        radius: TalvoranexMetrics.warmCardShadowRadius
        samples: 2 * radius + 1
        color: TalvoranexColors.warmCardShadow
        transparentBorder: true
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
