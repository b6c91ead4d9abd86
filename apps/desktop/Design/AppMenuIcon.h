#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

class QQmlEngine;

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

// The icon named by an application's desktop entry ("<desktopID>.desktop" in
// the applications directories): a themed icon or an absolute image path.
// A null image when there is no such entry, icon or image.
QImage desktopEntryIcon(const QString& desktopID, double size);

// The image source of an application's icon: its desktop entry's icon,
// else the letter tile of its name; served by AppIconImageProvider.
QString iconSource(const QString& desktopID, const QString& name);

class AppIconImageProvider : public QQuickImageProvider {
public:
    static constexpr auto providerId = "appicon";
    AppIconImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

// Adds both providers to an engine that lacks them.
void installImageProviders(QQmlEngine& engine);

}  // namespace tx::AppMenuIcon
