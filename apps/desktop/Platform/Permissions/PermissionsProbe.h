#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tx::platform {

// Where the user grants what capture needs. Linux has no privacy panes: every
// pane opens the desktop's sound settings, the first of a fixed list of
// programs found on PATH, started directly (no shell, fixed arguments).
class PermissionsProbe {
public:
    PermissionsProbe() = delete;

    struct SettingsProgram {
        QString program;
        QStringList arguments;
    };
    // Starts a found program detached; false when it did not start.
    using Launcher = std::function<bool(const QString& executable, const QStringList& arguments)>;
    // The absolute path of a program on PATH, or empty.
    using ProgramFinder = std::function<QString(const QString& program)>;

    // The pane ("Privacy_Microphone", "Privacy_ScreenCapture") is only logged;
    // with no sound settings installed this logs and does nothing. Whether a
    // program started.
    static bool openSettings(const QString& pane);
    static bool openSettings(const QString& pane, const ProgramFinder& find, const Launcher& launch);

    static const QList<SettingsProgram>& soundSettingsPrograms();
    // What the user reads when openSettings found nothing to start.
    static QString noSettingsProgramNotice();
};

// Screen and system-audio recording access. Linux has no gate for it: the
// system conformer always grants; tests inject their own.
class ScreenCaptureAccessProviding {
public:
    virtual ~ScreenCaptureAccessProviding() = default;
    // Whether access is granted, without asking.
    virtual bool preflight() = 0;
    // Asks for access where the system asks; whether it is granted.
    virtual bool request() = 0;
};

class SystemScreenCaptureAccess final : public ScreenCaptureAccessProviding {
public:
    bool preflight() override { return true; }
    bool request() override { return true; }
};

}  // namespace tx::platform
