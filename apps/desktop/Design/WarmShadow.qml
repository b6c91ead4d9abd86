import QtQuick
import Qt5Compat.GraphicalEffects

// A soft shadow drawn as its own layered item behind an unlayered fill of
// the same shape: where layer effects are not drawn (the software backend)
// only the shadow is lost, never the card in front of it.
Rectangle {
    id: root

    property color shadowColor: "transparent"
    property real blur: 0
    property real offsetY: 0

    // Hidden behind the fill it shadows; only the blur around it shows.
    color: "white"
    layer.enabled: true
    layer.effect: DropShadow {
        horizontalOffset: 0
        verticalOffset: root.offsetY
        radius: root.blur
        samples: 2 * root.blur + 1
        color: root.shadowColor
        transparentBorder: true
    }
}
