/*
 * Switches the login item on or off through the platform's autostart entry, keeping no state here:
 * each call builds a fresh entry.
 */
#include "Settings/LaunchAtLogin.h"

#include "Core/Logging.h"
#include "Platform/LoginItem/AutostartEntry.h"

namespace tx::LaunchAtLogin {
namespace {

const Logger& logger() {
    static const Logger instance("launch-at-login");
    return instance;
}

}  // namespace

bool setEnabled(bool enabled) {
    const platform::AutostartEntry entry;
    const auto outcome = enabled ? entry.registerEntry() : entry.unregisterEntry();
    if (!outcome)
        logger().error(QStringLiteral("Launch-at-login %1 failed: %2")
                           .arg(enabled ? QStringLiteral("register") : QStringLiteral("unregister"), outcome.error()));
    // Read back after a failure too, so a refused change returns the state that really holds, not
    // the one requested.
    return isEnabled();
}

bool isEnabled() { return platform::AutostartEntry().status() == platform::AutostartEntry::Status::Enabled; }

}  // namespace tx::LaunchAtLogin
