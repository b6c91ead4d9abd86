/*
 * Builds a new per-user settings object on each call and gives it to the caller.
 */
#include "UserDefaults.h"

namespace tx {

std::unique_ptr<QSettings> openStandardUserDefaults() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Talvoranex"),
                                       QStringLiteral("Talvoranex"));
}

}  // namespace tx
