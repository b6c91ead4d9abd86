import QtQuick
import Talvoranex.Design
import Qt5Compat.GraphicalEffects

// The card treatment around any content: padding, full width, rounded fill,
// optional 1 px outline, a focus ring and a shadow that rises with focus.
// Children go into the padded content area and lay themselves out in its width.
Item {
    id: root

    property real paddingTop: TalvoranexMetrics.warmCardPaddingVertical
    property real paddingHorizontal: TalvoranexMetrics.warmCardPaddingHorizontal
    property real paddingBottom: TalvoranexMetrics.warmCardPaddingVertical
    property color background: TalvoranexColors.warmSurface
    // A colour draws the outline; null draws none.
    property var borderColor: null
    property bool isFocused: false
    property color focusRingColor: TalvoranexColors.warmFocusRing

    default property alias content: contentArea.data

    implicitWidth: contentArea.childrenRect.width + 2 * root.paddingHorizontal
    implicitHeight: contentArea.childrenRect.height + root.paddingTop + root.paddingBottom
    width: parent ? parent.width : implicitWidth

    Rectangle {
        id: fill
        anchors.fill: parent
        radius: TalvoranexMetrics.warmCardCornerRadius
        color: root.background
        border.width: root.borderColor ? 1 : 0
        border.color: root.borderColor ? root.borderColor : "transparent"
        layer.enabled: true
        layer.effect: DropShadow {
            id: shadow
            horizontalOffset: 0
            verticalOffset: TalvoranexMetrics.warmCardShadowY
            radius: TalvoranexMetrics.warmCardShadowRadius
            samples: 2 * shadow.radius + 1
            color: root.isFocused ? TalvoranexColors.warmCardShadowRaised : TalvoranexColors.warmCardShadow
            transparentBorder: true

            Behavior on color {
                ColorAnimation { duration: 200; easing.type: Easing.InOutQuad }
            }
        }
    }

    // Always laid out, so focusing never changes the card's size.
    Rectangle {
        id: focusRing
        objectName: "focusRing"
        anchors.fill: parent
        radius: TalvoranexMetrics.warmCardCornerRadius
        color: "transparent"
        border.width: TalvoranexMetrics.warmFocusRingWidth
        border.color: root.focusRingColor
        opacity: root.isFocused ? 1 : 0

        Behavior on opacity {
            NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
        }
    }

    Item {
        id: contentArea
        x: root.paddingHorizontal
        y: root.paddingTop
        width: root.width - 2 * root.paddingHorizontal
        height: root.height - root.paddingTop - root.paddingBottom
    }
}
