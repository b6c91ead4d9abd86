import QtQuick
import QtQuick.Controls.Basic
import Talvoranex.Design
import "Curves.js" as Curves

// The idle panel's way back to Home: a text link with a chevron, inked
// while hovered.
Button {
    id: root

    property bool isHovering: false
    readonly property color tint: root.isHovering ? TalvoranexColors.warmInk : TalvoranexColors.warmLabel

    text: "Back to Home"
    topPadding: TalvoranexMetrics.warmGhostButtonPaddingVertical
    bottomPadding: TalvoranexMetrics.warmGhostButtonPaddingVertical
    leftPadding: TalvoranexMetrics.warmGhostButtonPaddingHorizontal
    rightPadding: TalvoranexMetrics.warmGhostButtonPaddingHorizontal
    Accessible.name: "Back to Home"
    Accessible.description: "Leaves the call screen without starting a call"

    HoverHandler {
        onHoveredChanged: root.isHovering = hovered
    }

    background: Item {
        WarmFocusRing {
            objectName: "backToHomeFocusRing"
            showing: root.activeFocus
            cornerRadius: parent.height / 2
        }
    }
    contentItem: Row {
        spacing: 5
        opacity: root.enabled ? 1 : 0.6
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            symbol: "chevron.left"
            size: 10
            font.weight: Font.DemiBold
            color: root.tint
            Behavior on color { ColorAnimation { duration: 140; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
        }
        TxText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font: TalvoranexFonts.warmGhostButtonLabel
            color: root.tint
            Behavior on color { ColorAnimation { duration: 140; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
        }
    }
}
