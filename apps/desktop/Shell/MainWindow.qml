import QtQuick
import QtQuick.Controls
import Talvoranex.Design
import Talvoranex.Shell

// The main window: the root screen switch under the application menu.
ApplicationWindow {
    id: window

    required property TalvoranexApp app
    // The screens, from the modules that own them.
    property alias welcomeScreen: rootView.welcomeScreen
    property alias signInScreen: rootView.signInScreen
    property alias homeScreen: rootView.homeScreen
    property alias callScreen: rootView.callScreen
    property alias preFlightScreen: rootView.preFlightScreen
    // Shows the settings window; none hides the menu item.
    property var openSettings: null
    // Quits, ending a live call first; none quits at once.
    property OrderlyQuit orderlyQuit: null

    width: TalvoranexMetrics.defaultWindowWidth
    height: TalvoranexMetrics.defaultWindowHeight
    // The live call and the pre-flight check need the full minimum; sign-in
    // and the onboarding screens are sized smaller.
    readonly property bool needsFullMinimum: app.rootScreen === TalvoranexApp.Call
                                             || app.rootScreen === TalvoranexApp.PreFlight
    minimumWidth: needsFullMinimum ? TalvoranexMetrics.minWindowWidth : TalvoranexMetrics.onboardingWindowMinWidth
    minimumHeight: needsFullMinimum ? TalvoranexMetrics.minWindowHeight : TalvoranexMetrics.onboardingWindowMinHeight
    title: "Talvoranex"
    color: TalvoranexColors.warmCanvas
    visible: true
    Component.onCompleted: requestActivate()

    menuBar: MenuBar {
        Menu {
            title: "Talvoranex"
            CheckForUpdatesView {
                viewModel: window.app.checkForUpdates
            }
            MenuItem {
                text: "Settings…"
                visible: window.openSettings !== null
                height: visible ? implicitHeight : 0
                onTriggered: window.openSettings()
            }
            MenuSeparator {}
            MenuItem {
                objectName: "quitMenuItem"
                action: Action {
                    text: "Quit Talvoranex"
                    shortcut: "Ctrl+Q"
                    onTriggered: window.orderlyQuit ? window.orderlyQuit.request() : Qt.quit()
                }
            }
        }
    }

    RootView {
        id: rootView
        anchors.fill: parent
        app: window.app
    }

    UpdateCheckDialog {
        updater: window.app.updater
    }
}
