import QtQuick
import QtQuick.Controls.Basic
import Talvoranex.Design
import "Curves.js" as Curves

// The idle panel's dark "Start call" capsule, lifted by a point while hovered.
Button {
    id: root

    // "action" is taken by the button type itself.
    property var startAction: null
    property bool isHovering: false

    implicitWidth: 200
    implicitHeight: 44
    text: "Start call"
    Accessible.name: "Start call"
    onClicked: if (root.startAction) root.startAction()

    HoverHandler {
        onHoveredChanged: root.isHovering = hovered
    }

    background: Item {
        WarmShadow {
            anchors.fill: fill
            radius: fill.radius
            shadowColor: TalvoranexColors.warmCardShadow
            blur: TalvoranexMetrics.warmCardShadowRadius
            offsetY: TalvoranexMetrics.warmCardShadowY
        }
        Rectangle {
            id: fill
            objectName: "startFill"
            width: parent.width
            height: parent.height
            y: root.isHovering ? -1 : 0
            radius: height / 2
            color: root.isHovering ? TalvoranexColors.warmChromeRaised : TalvoranexColors.warmChrome
            opacity: root.enabled ? 1 : 0.6
            Behavior on color { ColorAnimation { duration: 140; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
            Behavior on y { NumberAnimation { duration: 140; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
            WarmFocusRing {
                objectName: "startCallFocusRing"
                showing: root.activeFocus
                cornerRadius: fill.radius
            }
        }
    }
    contentItem: TxText {
        y: root.isHovering ? -1 : 0
        text: root.text
        font: TalvoranexFonts.warmPrimaryButton
        color: TalvoranexColors.warmSurface
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
