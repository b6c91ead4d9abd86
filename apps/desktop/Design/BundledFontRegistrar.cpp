#include "Design/BundledFontRegistrar.h"

#include "Design/DesignTokens.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QResource>

#include <fontconfig/fontconfig.h>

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

QStringList BundledFontRegistrar::families() {
    return {QStringLiteral("Plus Jakarta Sans"), QStringLiteral("Plus Jakarta Sans Tabular"), QStringLiteral("JetBrains Mono"),
            QStringLiteral("Material Icons")};
}

void BundledFontRegistrar::hideSystemCopies() {
    // Fonts registered by the application are added to fontconfig directly
    // and are not subject to these rules; the system's files are.
    QByteArray rules = "<fontconfig><selectfont><rejectfont>";
    for (const QString& family : families())
        rules += "<pattern><patelt name=\"family\"><string>" + family.toHtmlEscaped().toUtf8() + "</string></patelt></pattern>";
    rules += "</rejectfont></selectfont></fontconfig>";
    FcConfig* config = FcInitLoadConfig();
    if (!config) return;
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rules.constData()), FcTrue) ||
        !FcConfigBuildFonts(config) || !FcConfigSetCurrent(config)) {
        // Qt then loads the system's configuration as it would have.
        FcConfigDestroy(config);
        return;
    }
    // Now the process's configuration for good, so its reference is kept.
}

void BundledFontRegistrar::prepare(const QList<QFont>& fonts, const QString& sample) {
    for (const QFont& font : fonts) (void)QFontMetricsF(font).horizontalAdvance(sample);
}

void BundledFontRegistrar::useAsApplicationFont() { QGuiApplication::setFont(TalvoranexFonts::warmBodyCopy()); }

bool BundledFontRegistrar::hasRun() { return registrationDone.load(std::memory_order_acquire); }

}  // namespace tx
