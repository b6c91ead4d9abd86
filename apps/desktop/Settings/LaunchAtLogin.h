#pragma once

namespace tx::LaunchAtLogin {

// Makes the application the user's login item, or stops it being one, and
// returns whether it is one afterwards (read back from the autostart files).
// A refused change is logged and not retried.
bool setEnabled(bool enabled);
// Whether the application is the user's login item now.
bool isEnabled();

}  // namespace tx::LaunchAtLogin
