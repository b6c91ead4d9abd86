/*
 * Reads a JSON object from the application's Qt resources into a variant map and picks the
 * identifier from it; an unreadable or malformed file gives an empty map.
 */
#include "Platform/BundleInfo.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace tx::platform {

QVariantMap mainBundleInfo() {
    QFile file(QStringLiteral(":/talvoranex/Info.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
}

QString bundleIdentifier(const QVariantMap& info) {
    const QVariant value = info.value(QStringLiteral("CFBundleIdentifier"));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

}  // namespace tx::platform
