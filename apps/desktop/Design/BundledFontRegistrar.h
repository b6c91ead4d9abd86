#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tx {

// The application's resource bundle: the fonts and images compiled into the
// Qt resource system under ":/Resources".
namespace ResourceBundle {

// The bundle's root folder. The process stops when the bundle was not linked in.
QString root();

// The location of a resource by name and extension, or none when absent.
std::optional<QUrl> url(const QString& name, const QString& extension, const QString& subdirectory = {});

}  // namespace ResourceBundle

// Registers the bundled font files with the font database, once per process.
namespace BundledFontRegistrar {

// Makes sure the registration has run; safe to call from several threads at
// once, the registration runs exactly once. Needs a QGuiApplication.
void registered();

// The families the bundled font files hold.
QStringList families();

// Hides the machine's own copies of the bundled families from fontconfig, so
// that text never takes a system file of the same name over the bundled face
// (a woff2 copy is unpacked at every start, and the choice between equal
// faces is fontconfig's listing order). Call before Qt first resolves a font:
// creating the QGuiApplication does not.
void hideSystemCopies();

// Makes the bundled body face the application's font, so that text without
// a font of its own (Qt's menus, dialogs and tooltips) never falls back to a
// system face. Main thread only.
void useAsApplicationFont();

// Loads each font's face and shapes the sample in it, so the first text laid
// out in these fonts finds them ready. Main thread only: Qt keeps loaded
// faces per thread.
void prepare(const QList<QFont>& fonts, const QString& sample);

// Whether the registration has run in this process.
bool hasRun();

// The font files of a folder in registration order: every "otf" file, then
// every "ttf" file, each group sorted by name.
QStringList fontFilesInOrder(const QString& folder);

}  // namespace BundledFontRegistrar

}  // namespace tx
