import QtQuick
import QtQuick.Controls
import Talvoranex.Design
import Talvoranex.Shell

// The main window: the root screen switch under the application menu.
ApplicationWindow {
    id: window

    required property TalvoranexApp app

    width: TalvoranexMetrics.defaultWindowWidth
    height: TalvoranexMetrics.defaultWindowHeight
    minimumWidth: TalvoranexMetrics.minWindowWidth
    minimumHeight: TalvoranexMetrics.minWindowHeight
    title: "Talvoranex"
    color: TalvoranexColors.warmCanvas
    visible: true

    menuBar: MenuBar {
        Menu {
            title: "Talvoranex"
            CheckForUpdatesView {
                viewModel: window.app.checkForUpdates
            }
        }
    }

    RootView {
        anchors.fill: parent
        app: window.app
    }

    UpdateCheckDialog {
        updater: window.app.updater
    }
}
