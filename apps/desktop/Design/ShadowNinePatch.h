#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tx {

// A soft shadow of a rounded rectangle drawn from a nine-patch image that is
// blurred once per look (corner radius, blur, colour) and kept for the
// process: no run-time effect, no layer, so every renderer draws it (the
// software one included) at the cost of one textured node. It covers the
// item's rectangle grown by the blur and moved down by `offsetY`; the fill
// in front of it hides the solid middle.
class ShadowNinePatch : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY lookChanged)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY lookChanged)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY lookChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
public:
    explicit ShadowNinePatch(QQuickItem* parent = nullptr);

    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    qreal blur() const { return m_blur; }
    void setBlur(qreal blur);
    qreal offsetY() const { return m_offsetY; }
    void setOffsetY(qreal offset);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    // The nine-patch: a rounded rectangle in the colour (opaque) blurred as a
    // Gaussian of deviation (blur + 1) / 3.3333 over `blur` pixels each side,
    // with a one-pixel stretchable middle; `border` is the width of each fixed edge.
    struct Patch {
        QImage image;
        int border = 0;  // fixed edge, pixels
        int pad = 0;     // how far the image reaches beyond the shape
    };
    static Patch render(int cornerRadius, int blur, const QColor& color);

signals:
    void lookChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    void changed();

    qreal m_cornerRadius = 0;
    qreal m_blur = 0;
    qreal m_offsetY = 0;
    QColor m_color = Qt::transparent;
    bool m_lookDirty = true;
};

}  // namespace tx
