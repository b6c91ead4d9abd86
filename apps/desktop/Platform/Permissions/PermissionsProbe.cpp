/*
 * Opens a sound settings program on the desktop by walking a fixed list of candidates and starting
 * the first one installed. The public overload supplies the real PATH search and process start to
 * the one that takes both as functions, so the selection can run without touching the system. The
 * outcome is logged either way.
 */
#include "PermissionsProbe.h"

#include "Core/Logging.h"

#include <QProcess>
#include <QStandardPaths>

namespace tx::platform {

namespace {
const Logger& permissionsLogger() {
    static const Logger log("permissions");
    return log;
}
}  // namespace

// The order is the preference: the first program found wins, so the desktops' own settings come
// before the standalone mixers.
const QList<PermissionsProbe::SettingsProgram>& PermissionsProbe::soundSettingsPrograms() {
    static const QList<SettingsProgram> programs{
        {QStringLiteral("gnome-control-center"), {QStringLiteral("sound")}},
        {QStringLiteral("systemsettings"), {QStringLiteral("kcm_pulseaudio")}},
        {QStringLiteral("pavucontrol-qt"), {}},
        {QStringLiteral("pavucontrol"), {}},
    };
    return programs;
}

QString PermissionsProbe::noSettingsProgramNotice() {
    return QStringLiteral("No sound settings program is installed. Install one such as pavucontrol, or use "
                          "your desktop's sound settings.");
}

bool PermissionsProbe::openSettings(const QString& pane) {
    // startDetached() lets the settings window outlive this application; its result says only
    // whether the process started.
    return openSettings(
        pane, [](const QString& program) { return QStandardPaths::findExecutable(program); },
        [](const QString& executable, const QStringList& arguments) { return QProcess::startDetached(executable, arguments); });
}

// The pane appears only in the log lines and does not affect which program is chosen.
bool PermissionsProbe::openSettings(const QString& pane, const ProgramFinder& find, const Launcher& launch) {
    for (const SettingsProgram& candidate : soundSettingsPrograms()) {
        const QString executable = find(candidate.program);
        if (executable.isEmpty()) continue;
        if (launch(executable, candidate.arguments)) {
            permissionsLogger().info(QStringLiteral("Opened %1 for %2").arg(candidate.program, pane));
            return true;
        }
        permissionsLogger().error(QStringLiteral("Could not start %1 for %2").arg(candidate.program, pane));
        // A program that is found but fails to start ends the search; later candidates are not
        // tried.
        return false;
    }
    permissionsLogger().info(QStringLiteral("No sound settings installed; nothing opened for %1").arg(pane));
    return false;
}

}  // namespace tx::platform
