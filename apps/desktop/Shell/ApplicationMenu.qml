import QtQuick
import QtQuick.Controls
import Talvoranex.Design
import Talvoranex.Shell

// The application menu ("Check for Updates…", "Settings…", Quit with
// Ctrl+Q) and the main window's update answer dialog: Quick Controls, so the
// main window builds them once its first frame is on screen.
Item {
    id: root

    required property MainWindow mainWindow

    implicitWidth: bar.implicitWidth
    implicitHeight: bar.implicitHeight

    MenuBar {
        id: bar
        anchors.fill: parent
        Menu {
            id: appMenu
            title: "Talvoranex"
            // Gives the keyboard back on closing, so that the update answer
            // opened from here finds it where it was, and returns it there.
            readonly property PopupFocusReturn focusReturn: PopupFocusReturn { popup: appMenu }
            CheckForUpdatesView {
                viewModel: root.mainWindow.app.checkForUpdates
                requests: root.mainWindow.app.updateChecks
            }
            MenuItem {
                text: "Settings…"
                visible: root.mainWindow.openSettings !== null
                height: visible ? implicitHeight : 0
                onTriggered: root.mainWindow.openSettings()
            }
            MenuSeparator {}
            MenuItem {
                objectName: "quitMenuItem"
                action: Action {
                    text: "Quit Talvoranex"
                    shortcut: "Ctrl+Q"
                    onTriggered: root.mainWindow.orderlyQuit ? root.mainWindow.orderlyQuit.request() : Qt.quit()
                }
            }
        }
    }

    UpdateCheckDialog {
        requests: root.mainWindow.app.updateChecks
    }
}
