#include "Design/AppMenuIcon.h"

#include "Design/DesignTokens.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QUrl>

#include <cmath>

namespace tx::AppMenuIcon {

QString tileLetter(const QString& name) {
    if (name.isEmpty())
        return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : 1).toUpper();
}

QImage letterTile(const QString& name, double size) {
    const int side = std::max(1, int(std::ceil(size)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF rect(0, 0, size, size);
    const double radius = TalvoranexMetrics::preFlightAvatarCornerRadius * size / TalvoranexMetrics::preFlightAvatarSize;
    QPainterPath tile;
    tile.addRoundedRect(rect, radius, radius);
    painter.fillPath(tile, TalvoranexColors::preFlightAvatarBackground.toQColor());

    const QString letter = tileLetter(name);
    if (letter.isEmpty())
        return image;

    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(QFont::DemiBold);
    design::setPixelSize(font, size * 0.5);
    const QFontMetricsF metrics(font, &image);
    const double width = metrics.horizontalAdvance(letter);
    const double height = metrics.height();
    painter.setFont(font);
    painter.setPen(TalvoranexColors::summarySecondaryButtonText.toQColor());
    painter.drawText(QPointF(rect.center().x() - width * 0.5, rect.center().y() - height * 0.5 + metrics.ascent()),
                     letter);
    return image;
}

LetterTileImageProvider::LetterTileImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage LetterTileImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const double side = requestedSize.width() > 0 ? requestedSize.width() : TalvoranexMetrics::homeMenuAppIconSize;
    QImage image = letterTile(QUrl::fromPercentEncoding(id.toUtf8()), side);
    if (size)
        *size = image.size();
    return image;
}

} // namespace tx::AppMenuIcon
