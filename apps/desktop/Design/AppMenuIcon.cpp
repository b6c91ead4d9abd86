/*
 * Draws letter tiles, finds application icons and serves both to QML. For an application, the
 * image source carries its desktop ID and name; the provider splits them again, looks up the
 * desktop entry's icon and falls back to a letter tile of the name when that gives a null image.
 * Null images and empty strings thus mean "not found" all along the path, and no step reports an
 * error.
 */
#include "Design/AppMenuIcon.h"

#include "Design/DesignTokens.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBoundaryFinder>
#include <QUrl>

#include <cmath>

namespace tx::AppMenuIcon {

QString tileLetter(const QString& name) {
    if (name.isEmpty()) return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    // Cutting at the grapheme boundary keeps a base letter together with its combining accents.
    // Upper-casing can lengthen the text: "ß" becomes "SS".
    return name.left(end > 0 ? end : 1).toUpper();
}

QImage letterTile(const QString& name, double size) {
    // A fractional size is rounded up to whole pixels, at least one: 22.5 gives a 23-pixel image,
    // while the tile itself is still drawn 22.5 wide.
    const int side = std::max(1, int(std::ceil(size)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF rect(0, 0, size, size);
    // The corner radius grows in proportion, so a tile twice the avatar's size gets twice its
    // radius.
    const double radius = TalvoranexMetrics::preFlightAvatarCornerRadius * size / TalvoranexMetrics::preFlightAvatarSize;
    QPainterPath tile;
    tile.addRoundedRect(rect, radius, radius);
    painter.fillPath(tile, TalvoranexColors::preFlightAvatarBackground.toQColor());

    const QString letter = tileLetter(name);
    if (letter.isEmpty()) return image;

    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(QFont::DemiBold);
    design::setPixelSize(font, size * 0.5);
    const QFontMetricsF metrics(font, &image);
    const double width = metrics.horizontalAdvance(letter);
    const double height = metrics.height();
    painter.setFont(font);
    painter.setPen(TalvoranexColors::summarySecondaryButtonText.toQColor());
    // drawText places the baseline, not the top, so the ascent is added to the top of the centred
    // line. With size 40, height 24 and ascent 19 the baseline lies at 20 - 12 + 19 = 27.
    painter.drawText(QPointF(rect.center().x() - width * 0.5, rect.center().y() - height * 0.5 + metrics.ascent()), letter);
    return image;
}

LetterTileImageProvider::LetterTileImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage LetterTileImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const double side = requestedSize.width() > 0 ? requestedSize.width() : TalvoranexMetrics::homeMenuAppIconSize;
    QImage image = letterTile(QUrl::fromPercentEncoding(id.toUtf8()), side);
    if (size) *size = image.size();
    return image;
}

namespace {

// A desktop ID names a file: letters, digits, dots, dashes and underscores,
// never a path or a hidden name.
bool isPlainDesktopID(const QString& id) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*$"));
    return plain.match(id).hasMatch() && !id.contains(QLatin1StringView(".."));
}

// Returns the first Icon value of the [Desktop Entry] group, or an empty string when the ID, the
// file or the key is missing. Other groups, such as an entry's actions, can have icons of their
// own, so each group header switches the search on or off. A localized key such as "Icon[de]="
// does not match.
QString iconKey(const QString& desktopID) {
    if (!isPlainDesktopID(desktopID)) return {};
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopID + QStringLiteral(".desktop"));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1StringView("[Desktop Entry]");
        else if (inEntry && line.startsWith(QLatin1StringView("Icon=")))
            return line.mid(5).trimmed();
    }
    return {};
}

}  // namespace

QImage desktopEntryIcon(const QString& desktopID, double size) {
    const QString key = iconKey(desktopID);
    if (key.isEmpty()) return {};
    const int side = std::max(1, int(std::ceil(size)));
    if (key.startsWith(QLatin1Char('/'))) {
        QImage image(key);
        // The longer edge gets the full side: a 64 by 32 image at side 40 comes out 40 by 20, so
        // the result need not be square.
        return image.isNull() ? image : image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    const QIcon icon = QIcon::fromTheme(key);
    return icon.isNull() ? QImage() : icon.pixmap(side, side).toImage();
}

QString iconSource(const QString& desktopID, const QString& name) {
    // One arg() call fills all three places in a single pass. Chained calls could take the "%20"
    // of an encoded value for a place marker. Encoding also turns a slash inside either part into
    // "%2F", so the first plain slash after the provider's name separates the two.
    return QStringLiteral("image://%1/%2/%3")
        .arg(QLatin1StringView(AppIconImageProvider::providerId), QString::fromLatin1(QUrl::toPercentEncoding(desktopID)),
             QString::fromLatin1(QUrl::toPercentEncoding(name)));
}

AppIconImageProvider::AppIconImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage AppIconImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const double side = requestedSize.width() > 0 ? requestedSize.width() : TalvoranexMetrics::preFlightAvatarSize;
    // The split comes before the decoding, so that an encoded slash cannot move it. Without a
    // slash the index is -1: the desktop ID is empty, the whole text becomes the name, and a
    // letter tile results.
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const QString desktopID = QUrl::fromPercentEncoding(id.left(std::max<qsizetype>(slash, 0)).toUtf8());
    const QString name = QUrl::fromPercentEncoding(id.mid(slash + 1).toUtf8());
    QImage image = desktopEntryIcon(desktopID, side);
    if (image.isNull()) image = letterTile(name, side);
    if (size) *size = image.size();
    return image;
}

void installImageProviders(QQmlEngine& engine) {
    // The engine owns the providers it is given. The check makes repeated calls harmless to a
    // provider already in use.
    if (!engine.imageProvider(QLatin1StringView(LetterTileImageProvider::providerId)))
        engine.addImageProvider(QLatin1StringView(LetterTileImageProvider::providerId), new LetterTileImageProvider);
    if (!engine.imageProvider(QLatin1StringView(AppIconImageProvider::providerId)))
        engine.addImageProvider(QLatin1StringView(AppIconImageProvider::providerId), new AppIconImageProvider);
}

}  // namespace tx::AppMenuIcon
