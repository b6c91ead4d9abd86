import QtQuick
import QtQuick.Shapes
import Talvoranex.Design
import "Curves.js" as Curves

// A possible objection or signal not yet confirmed: quiet, dashed and dimmed.
// It fades in where it first stands and, once the model drops it, fades out
// in place and then reports `faded`.
Rectangle {
    id: root

    property string label
    property bool isLeaving: false
    property int fadeDuration: 300
    // 0 gone, 1 fully there; the pill itself is dimmed to 0.55 on top.
    property real presence: 0

    signal faded

    implicitWidth: text.implicitWidth + 2 * TalvoranexMetrics.objectionTagPaddingHorizontal
    implicitHeight: text.implicitHeight + 2 * TalvoranexMetrics.objectionTagPaddingVertical
    width: implicitWidth
    height: implicitHeight
    radius: TalvoranexMetrics.objectionTagCornerRadius
    color: TalvoranexColors.warmSurfaceMuted
    opacity: 0.55 * root.presence

    // Bound only once created, so the first value fades in too. One already
    // gone when made has nothing to fade and is let go at once.
    Component.onCompleted: {
        if (root.isLeaving)
            Qt.callLater(root.faded)
        else
            root.presence = Qt.binding(() => root.isLeaving ? 0 : 1)
    }
    Behavior on presence { NumberAnimation { duration: root.fadeDuration; easing.type: Easing.BezierSpline; easing.bezierCurve: Curves.out } }
    onPresenceChanged: if (root.isLeaving && root.presence === 0) root.faded()

    // The rounded outline, inset half a line so the stroke stays inside.
    function insetOutline(w, h, r) {
        const a = 0.5, b = w - 0.5, c = h - 0.5, q = Math.max(0, r - 0.5)
        return `M ${a + q} ${a} H ${b - q} A ${q} ${q} 0 0 1 ${b} ${a + q} V ${c - q} A ${q} ${q} 0 0 1 ${b - q} ${c}`
             + ` H ${a + q} A ${q} ${q} 0 0 1 ${a} ${c - q} V ${a + q} A ${q} ${q} 0 0 1 ${a + q} ${a} Z`
    }

    // Dashed 3 on, 2 off, inside the edge.
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: TalvoranexColors.warmHairline
            strokeWidth: 1
            strokeStyle: ShapePath.DashLine
            dashPattern: [3, 2]
            fillColor: "transparent"
            PathSvg { path: root.insetOutline(root.width, root.height, root.radius) }
        }
    }

    TxText {
        id: text
        objectName: "chipLabel"
        anchors.centerIn: parent
        text: "\u26A1 " + root.label.toUpperCase()
        font: TalvoranexFonts.tracked(TalvoranexFonts.warmCoachingEyebrow, 1.0)
        color: TalvoranexColors.warmLabel
        wrapMode: Text.NoWrap
    }
}
