#pragma once

#include <QString>
#include <QVariantMap>

namespace tx::platform {

// The application's information dictionary: the values fixed when the build
// was configured (cache variables named like the keys), plus the bundle
// identifier and short version. Empty build values are left out.
QVariantMap mainBundleInfo();

// "CFBundleIdentifier" of the dictionary; the empty text when it has none.
QString bundleIdentifier(const QVariantMap& info);

}  // namespace tx::platform
