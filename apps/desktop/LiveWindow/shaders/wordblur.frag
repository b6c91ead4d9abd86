#version 440

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float radius;
    float margin;
    vec2 texel;
};
layout(binding = 1) uniform sampler2D source;

// A Gaussian of standard deviation `radius` points, sampled a point apart
// out to three deviations (the radius is at most 1.5).
void main() {
    if (radius < 0.05) {
        fragColor = texture(source, texCoord) * qt_Opacity;
        return;
    }
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    for (int y = -4; y <= 4; ++y) {
        for (int x = -4; x <= 4; ++x) {
            float w = exp(-float(x * x + y * y) / (2.0 * radius * radius));
            sum += texture(source, texCoord + vec2(x, y) * texel) * w;
            weights += w;
        }
    }
    fragColor = sum / weights * qt_Opacity;
}
