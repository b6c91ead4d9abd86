#pragma once

#include <QSettings>

#include <memory>

namespace tx {

// The user's settings file (~/.config/Talvoranex/Talvoranex.conf): the
// application's standard user defaults, shared by every reader and writer.
std::unique_ptr<QSettings> openStandardUserDefaults();

}  // namespace tx
