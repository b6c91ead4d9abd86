import QtQuick
import QtQuick.Controls.Basic
import Talvoranex.Design
import "Curves.js" as Curves

// A glyph button of the dark title bar: a rounded raised fill and a white
// glyph while hovered. Hover is tracked around the button, so the colours
// follow the pointer even while the button is disabled. Its label shows as a
// tooltip after the hover delay.
Item {
    id: root

    property string symbol
    property real glyphSize: TalvoranexMetrics.warmGearGlyphSize
    property bool buttonEnabled: true
    property bool isHovering: false
    property alias accessibleName: button.text
    signal clicked()

    implicitWidth: TalvoranexMetrics.warmGearButtonSize
    implicitHeight: TalvoranexMetrics.warmGearButtonSize

    HoverHandler {
        onHoveredChanged: root.isHovering = hovered
    }

    Button {
        id: button
        objectName: root.objectName + "Button"
        anchors.fill: parent
        enabled: root.buttonEnabled
        padding: 0
        flat: true
        // Tab reaches it; a click leaves the focus where it was.
        focusPolicy: Qt.TabFocus
        Accessible.name: button.text
        onClicked: root.clicked()

        background: Rectangle {
            WarmFocusRing {
                id: ring
                showing: button.activeFocus
                cornerRadius: TalvoranexMetrics.warmIconChipCornerRadius
            }
            radius: TalvoranexMetrics.warmIconChipCornerRadius
            color: root.isHovering ? TalvoranexColors.warmChromeRaised : "transparent"
            Behavior on color { ColorAnimation { duration: 140; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
        }
        contentItem: SymbolIcon {
            symbol: root.symbol
            size: root.glyphSize
            color: root.isHovering ? TalvoranexColors.warmSurface : TalvoranexColors.warmLabelOnDark
            opacity: button.enabled ? 1 : 0.45
            Behavior on color { ColorAnimation { duration: 140; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.inOut } }
        }
    }

    // Icon only: its label shows on hover and while the keyboard is on it,
    // opening leftwards (the title bar's buttons sit at the window's right edge).
    WarmToolTip {
        objectName: root.objectName + "ToolTip"
        anchors.horizontalCenter: undefined
        anchors.right: root.right
        text: button.text
        hovered: root.isHovering || ring.visible
    }
}
