#pragma once

#include <QSettings>

#include <memory>

namespace tx {

// The user's settings file (~/.config/Talvoranex/Talvoranex.conf): the
// application's standard user defaults, shared by every reader and writer.
std::unique_ptr<QSettings> openStandardUserDefaults();

// Every key of the user defaults, in one place.
namespace userDefaults {
inline constexpr const char* kLastSelectedScriptID = "com.talvoranex.lastSelectedScriptID";
inline constexpr const char* kRepMicDeviceUID = "com.talvoranex.repMicDeviceUID";
inline constexpr const char* kBackendURLOverride = "com.talvoranex.backendURLOverride";
inline constexpr const char* kPreferredUILanguage = "com.talvoranex.preferredUILanguage";
inline constexpr const char* kCaptureTargetKind = "com.talvoranex.captureTargetKind";
inline constexpr const char* kCaptureTargetBundleID = "com.talvoranex.captureTargetBundleID";
inline constexpr const char* kCaptureTargetDisplayName = "com.talvoranex.captureTargetDisplayName";
inline constexpr const char* kCaptureTargetAppPath = "com.talvoranex.captureTargetAppPath";
inline constexpr const char* kAutomaticallyChecksForUpdates = "com.talvoranex.automaticallyChecksForUpdates";
// Followed by the user ID.
inline constexpr const char* kWelcomeSeenPrefix = "com.talvoranex.welcomeSeen.";
inline constexpr const char* kPreFlightPassPrefix = "com.talvoranex.preFlightPass.";
}  // namespace userDefaults

}  // namespace tx
