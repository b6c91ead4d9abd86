import QtQuick

// A small indeterminate progress ring in one colour, turning while visible.
Canvas {
    id: root
    property color color: "black"

    implicitWidth: 14
    implicitHeight: 14
    Accessible.role: Accessible.Animation
    onColorChanged: requestPaint()
    onPaint: {
        const context = getContext("2d")
        context.reset()
        context.lineWidth = 2
        context.lineCap = "round"
        context.strokeStyle = root.color
        context.beginPath()
        context.arc(width / 2, height / 2, Math.min(width, height) / 2 - 1.5, 0, Math.PI * 1.5)
        context.stroke()
    }
    RotationAnimation on rotation {
        running: root.visible
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
    }
}
