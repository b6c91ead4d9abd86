import QtQuick
import QtQuick.Controls
import Talvoranex.Shell

// The "Check for Updates…" command: enabled while the updater can start a
// check; the answer opens over the window that holds the menu.
MenuItem {
    required property CheckForUpdatesViewModel viewModel
    required property UpdateCheckRequests requests

    text: "Check for Updates\u2026"
    enabled: viewModel.canCheckForUpdates
    onTriggered: requests.check(Window.window)
}
