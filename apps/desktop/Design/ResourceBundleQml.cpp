/*
 * Gives QML the bundle's resource lookup, with a missing resource turned into an empty QUrl.
 */
#include "Design/ResourceBundleQml.h"

#include "Design/BundledFontRegistrar.h"

namespace tx::design {

QUrl ResourceBundleQml::url(const QString& name, const QString& extension) const {
    return ResourceBundle::url(name, extension).value_or(QUrl());
}

}  // namespace tx::design
