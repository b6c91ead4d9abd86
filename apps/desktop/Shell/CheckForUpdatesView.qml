import QtQuick
import QtQuick.Controls
import Talvoranex.Shell

// The "Check for Updates…" command: enabled while the updater can start a check.
MenuItem {
    required property CheckForUpdatesViewModel viewModel

    text: "Check for Updates\u2026"
    enabled: viewModel.canCheckForUpdates
    onTriggered: viewModel.checkForUpdates()
}
