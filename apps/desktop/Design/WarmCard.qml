import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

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

    // Focus changes ease in and out over 0.2 s on the standard curve
    // (control points 0.42, 0 and 0.58, 1).
    readonly property var easeInOut: [0.42, 0, 0.58, 1, 1, 1]

    implicitWidth: contentArea.childrenRect.width + 2 * root.paddingHorizontal
    implicitHeight: contentArea.childrenRect.height + root.paddingTop + root.paddingBottom
    // All the width offered, in a plain parent and in a layout alike.
    width: parent ? parent.width : implicitWidth
    Layout.fillWidth: true

    // The shadow is its own item behind the fill.
    WarmShadow {
        id: shadow
        objectName: "cardShadow"
        anchors.fill: parent
        radius: TalvoranexMetrics.warmCardCornerRadius
        offsetY: TalvoranexMetrics.warmCardShadowY
        blur: TalvoranexMetrics.warmCardShadowRadius
        shadowColor: root.isFocused ? TalvoranexColors.warmCardShadowRaised : TalvoranexColors.warmCardShadow

        Behavior on shadowColor {
            ColorAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: root.easeInOut }
        }
    }

    Rectangle {
        id: fill
        objectName: "cardFill"
        anchors.fill: parent
        radius: TalvoranexMetrics.warmCardCornerRadius
        color: root.background
    }

    Item {
        id: contentArea
        x: root.paddingHorizontal
        y: root.paddingTop
        width: root.width - 2 * root.paddingHorizontal
        height: root.height - root.paddingTop - root.paddingBottom
    }

    // Outline and ring lie over the content, as overlays of the card.
    Rectangle {
        objectName: "border"
        anchors.fill: parent
        radius: TalvoranexMetrics.warmCardCornerRadius
        color: "transparent"
        visible: !!root.borderColor
        border.width: 1
        border.color: root.borderColor ? root.borderColor : "transparent"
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
            NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: root.easeInOut }
        }
    }
}
