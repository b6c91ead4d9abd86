#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

namespace tx::AppMenuIcon {

// The character a letter tile shows: the name's first user-perceived
// character, upper-cased; empty for an empty name.
QString tileLetter(const QString& name);

// A square tile of the given side in pixels: the pre-flight avatar's rounded
// square with the name's first letter centred in it.
QImage letterTile(const QString& name, double size);

// Serves letter tiles to QML as "image://<providerId>/<percent-encoded name>";
// the side is the requested width, or the home menu's icon size.
class LetterTileImageProvider : public QQuickImageProvider {
public:
    static constexpr auto providerId = "lettertile";

    LetterTileImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace tx::AppMenuIcon
