#include "Design/BundledFontRegistrar.h"

#include "Design/DesignTokens.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>

#include <atomic>

namespace tx {

namespace {
std::atomic<bool> registrationDone{false};
}

QString ResourceBundle::root() {
    static const QString folder = [] {
        const QString path = QStringLiteral(":/Resources");
        if (!QFileInfo(path).isDir()) qFatal("unable to find bundle named Talvoranex_Talvoranex");
        return path;
    }();
    return folder;
}

std::optional<QUrl> ResourceBundle::url(const QString& name, const QString& extension, const QString& subdirectory) {
    QDir dir(root());
    if (!subdirectory.isEmpty() && !dir.cd(subdirectory)) return std::nullopt;
    const QString path = dir.filePath(name + QLatin1Char('.') + extension);
    if (!QFileInfo(path).isFile()) return std::nullopt;
    return QUrl(QStringLiteral("qrc") + path);
}

QStringList BundledFontRegistrar::fontFilesInOrder(const QString& folder) {
    const QDir dir(folder);
    QStringList files;
    for (const auto* pattern : {"*.otf", "*.ttf"}) {
        for (const QString& name : dir.entryList({QString::fromLatin1(pattern)}, QDir::Files, QDir::Name))
            files.append(dir.filePath(name));
    }
    return files;
}

void BundledFontRegistrar::registered() {
    static const bool once = [] {
        // A failed file is not retried: text in its face falls back to a
        // substitute font, which is all a retry could give as well.
        for (const QString& file : fontFilesInOrder(ResourceBundle::root() + QStringLiteral("/Fonts"))) {
            // A stored resource is read in place: copying the 1.6 MB of
            // faces out of the executable was a fair share of each start.
            const QResource resource(file);
            if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
                QFontDatabase::addApplicationFontFromData(
                    QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size()));
            else
                QFontDatabase::addApplicationFont(file);
        }
        registrationDone.store(true, std::memory_order_release);
        return true;
    }();
    (void)once;
}

void BundledFontRegistrar::useAsApplicationFont() { QGuiApplication::setFont(TalvoranexFonts::warmBodyCopy()); }

bool BundledFontRegistrar::hasRun() { return registrationDone.load(std::memory_order_acquire); }

}  // namespace tx
