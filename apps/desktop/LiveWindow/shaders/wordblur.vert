#version 440

layout(location = 0) in vec4 qt_Vertex;
layout(location = 1) in vec2 qt_MultiTexCoord0;
layout(location = 0) out vec2 texCoord;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float radius;
    float margin;
    vec2 texel;
};

void main() {
    texCoord = qt_MultiTexCoord0;
    // The item is the word's size but its layer has `margin` more on every
    // side for the blur to spread into: the quad grows to match.
    vec2 grown = qt_Vertex.xy + (qt_MultiTexCoord0 * 2.0 - 1.0) * margin;
    gl_Position = qt_Matrix * vec4(grown, qt_Vertex.zw);
}
