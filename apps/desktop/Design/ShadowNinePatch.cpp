#include "Design/ShadowNinePatch.h"

#include <QCache>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGNinePatchNode>
#include <QSGOpacityNode>
#include <QSGTexture>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tx {
namespace {

// One blurred look per process: cards share a handful of looks.
struct LookKey {
    int cornerRadius;
    int blur;
    QRgb color;
    bool operator==(const LookKey&) const = default;
};
size_t qHash(const LookKey& key, size_t seed = 0) { return qHashMulti(seed, key.cornerRadius, key.blur, key.color); }

// A separable Gaussian over the alpha of a row-major buffer, in place. Each
// pass runs tap by tap over whole rows, which the compiler vectorises; every
// value still sums its taps in ascending order, as a direct convolution does.
void blurAlpha(std::vector<float>& alpha, int width, int height, int reach, double deviation) {
    if (reach <= 0 || deviation <= 0) return;
    std::vector<float> kernel(size_t(2 * reach + 1));
    float sum = 0;
    for (int i = -reach; i <= reach; ++i)
        sum += kernel[size_t(i + reach)] = float(std::exp(-(i * i) / (2 * deviation * deviation)));
    for (float& weight : kernel) weight /= sum;
    std::vector<float> pass(alpha.size(), 0.0f);
    for (int y = 0; y < height; ++y) {
        const float* from = alpha.data() + size_t(y) * size_t(width);
        float* to = pass.data() + size_t(y) * size_t(width);
        for (int i = -reach; i <= reach; ++i) {
            const float weight = kernel[size_t(i + reach)];
            // The x whose tap x + i lies inside the row.
            for (int x = std::max(0, -i); x < std::min(width, width - i); ++x) to[x] += weight * from[x + i];
        }
    }
    std::fill(alpha.begin(), alpha.end(), 0.0f);
    for (int y = 0; y < height; ++y) {
        float* to = alpha.data() + size_t(y) * size_t(width);
        for (int i = std::max(-reach, -y); i <= std::min(reach, height - 1 - y); ++i) {
            const float weight = kernel[size_t(i + reach)];
            const float* from = pass.data() + size_t(y + i) * size_t(width);
            for (int x = 0; x < width; ++x) to[x] += weight * from[x];
        }
    }
}

// Each window renders on a thread of its own, so the shared cache is locked,
// and a patch leaves it as a copy (its image shared): an entry another window
// evicts frees nothing still being drawn.
ShadowNinePatch::Patch cachedShadowPatch(int cornerRadius, int blur, const QColor& color) {
    static QMutex mutex;
    static QCache<LookKey, ShadowNinePatch::Patch> cache(64);
    const LookKey key{cornerRadius, blur, color.rgb()};
    const QMutexLocker lock(&mutex);
    if (const auto* cached = cache.object(key)) return *cached;
    auto patch = ShadowNinePatch::render(cornerRadius, blur, color);
    cache.insert(key, new ShadowNinePatch::Patch(patch));
    return patch;
}

}  // namespace

ShadowNinePatch::Patch ShadowNinePatch::render(int cornerRadius, int blur, const QColor& color) {
    Patch patch;
    patch.pad = blur;
    // The middle must lie beyond the blur's reach of every corner.
    patch.border = patch.pad + cornerRadius + blur;
    const int side = 2 * patch.border + 1;
    QImage shape(side, side, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(patch.pad, patch.pad, side - 2 * patch.pad, side - 2 * patch.pad), cornerRadius, cornerRadius);
        painter.fillPath(path, Qt::black);
    }
    std::vector<float> alpha(size_t(side * side));
    for (int y = 0; y < side; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < side; ++x) alpha[size_t(y * side + x)] = float(qAlpha(line[x])) / 255.0f;
    }
    blurAlpha(alpha, side, side, blur, (blur + 1) / 3.3333);
    patch.image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(patch.image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const double a = alpha[size_t(y * side + x)];
            line[x] = qRgba(int(std::lround(color.red() * a)), int(std::lround(color.green() * a)),
                            int(std::lround(color.blue() * a)), int(std::lround(255 * a)));
        }
    }
    return patch;
}

ShadowNinePatch::ShadowNinePatch(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void ShadowNinePatch::setCornerRadius(qreal radius) {
    if (qFuzzyCompare(m_cornerRadius, radius)) return;
    m_cornerRadius = radius;
    changed();
}

void ShadowNinePatch::setBlur(qreal blur) {
    if (qFuzzyCompare(m_blur, blur)) return;
    m_blur = blur;
    changed();
}

void ShadowNinePatch::setOffsetY(qreal offset) {
    if (qFuzzyCompare(m_offsetY, offset)) return;
    m_offsetY = offset;
    update();
    emit lookChanged();
}

void ShadowNinePatch::setColor(const QColor& color) {
    if (m_color == color) return;
    m_color = color;
    changed();
}

void ShadowNinePatch::changed() {
    m_lookDirty = true;
    update();
    emit lookChanged();
}

QSGNode* ShadowNinePatch::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* root = static_cast<QSGOpacityNode*>(old);
    if (m_color.alpha() == 0 || width() <= 0 || height() <= 0) {
        delete root;
        return nullptr;
    }
    const int radius = int(std::lround(std::min({m_cornerRadius, width() / 2, height() / 2})));
    // The colour's alpha is the node's opacity: a fading shadow blurs nothing anew.
    const Patch patch = cachedShadowPatch(radius, int(std::lround(std::max<qreal>(m_blur, 0))), m_color);
    if (!root) {
        root = new QSGOpacityNode;
        root->appendChildNode(window()->createNinePatchNode());
        m_lookDirty = true;
    }
    root->setOpacity(m_color.alphaF());
    auto* node = static_cast<QSGNinePatchNode*>(root->firstChild());
    if (m_lookDirty) {
        node->setTexture(window()->createTextureFromImage(patch.image));
        m_lookDirty = false;
    }
    // An item smaller than the fixed edges squeezes them evenly.
    const QRectF bounds = QRectF(0, m_offsetY, width(), height()).adjusted(-patch.pad, -patch.pad, patch.pad, patch.pad);
    const qreal edge = std::min<qreal>(patch.border, std::min(bounds.width(), bounds.height()) / 2);
    node->setBounds(bounds);
    node->setPadding(edge, edge, edge, edge);
    node->setDevicePixelRatio(1);
    node->update();
    return root;
}

}  // namespace tx
