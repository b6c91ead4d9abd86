import QtQuick

// The blur an entering transcript word clears: a layer effect over the
// word's texture, which has `margin` points of room on every side for the
// blur to spread into. Its shaders are compiled when the app is built.
ShaderEffect {
    id: root

    property variant source
    property real radius: 0
    property real margin: 3
    // One point in the layer's texture coordinates.
    readonly property size texel: Qt.size(1 / (root.width + 2 * root.margin), 1 / (root.height + 2 * root.margin))

    objectName: "wordBlur"
    vertexShader: "shaders/wordblur.vert.qsb"
    fragmentShader: "shaders/wordblur.frag.qsb"
}
