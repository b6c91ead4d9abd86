import QtQuick
import QtQuick.Controls.Basic
import Talvoranex.Design
import "Curves.js" as Curves

// The outlined "End call" capsule of the title bar.
Button {
    id: root

    // "action" is taken by the button type itself.
    property var pressAction: null
    property bool isHovering: false

    text: "End call"
    padding: 0
    topPadding: TalvoranexMetrics.warmGhostButtonPaddingVertical
    bottomPadding: TalvoranexMetrics.warmGhostButtonPaddingVertical
    leftPadding: TalvoranexMetrics.warmGhostButtonPaddingHorizontal
    rightPadding: TalvoranexMetrics.warmGhostButtonPaddingHorizontal
    // Tab reaches it; a click leaves the focus where it was.
    focusPolicy: Qt.TabFocus
    Accessible.name: "End call"
    onClicked: if (root.pressAction) root.pressAction()

    HoverHandler {
        onHoveredChanged: root.isHovering = hovered
    }

    contentItem: TxText {
        text: root.text
        font: TalvoranexFonts.warmGhostButtonLabel
        color: TalvoranexColors.warmSurface
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        WarmFocusRing {
            showing: root.activeFocus
            cornerRadius: parent.radius
        }
        radius: height / 2
        color: root.isHovering ? TalvoranexColors.warmAccentDeep : "transparent"
        border.width: 1
        border.color: root.isHovering ? TalvoranexColors.warmAccentDeep : TalvoranexColors.warmChromeGhostBorder
        Behavior on color { ColorAnimation { duration: 140; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
        Behavior on border.color { ColorAnimation { duration: 140; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
    }
}
