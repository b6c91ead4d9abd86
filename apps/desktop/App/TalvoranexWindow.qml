import QtQuick
import Talvoranex.Shell

// The main window as the application shows it: the shell's screen switch
// with every subsystem's screen in its row.
MainWindow {
    id: window

    // Untyped, so that no screen's module is imported before its screen
    // first shows; each screen's file gives them their types.
    required property QtObject session
    required property QtObject welcomeViewModel
    required property QtObject homeViewModel
    required property QtObject scriptSelection
    required property QtObject captureTarget
    required property QtObject callScreens
    required property QtObject settingsScene
    required property QtObject settingsNavigator

    openSettings: () => window.settingsScene.openSettings()

    // Each screen's QML is loaded when its row is first shown, not with the
    // window: loading every screen up front doubled the time to the first frame.
    component Screen: Loader {
        required property url file
        Component.onCompleted: setSource(file, {main: window})
    }

    welcomeScreen: Component {
        Screen {
            file: Qt.resolvedUrl("WelcomeScreen.qml")
        }
    }
    signInScreen: Component {
        Screen {
            file: Qt.resolvedUrl("SignInScreen.qml")
        }
    }
    homeScreen: Component {
        Screen {
            file: Qt.resolvedUrl("HomeScreen.qml")
        }
    }
    callScreen: Component {
        Screen {
            file: Qt.resolvedUrl("CallScreen.qml")
        }
    }
    preFlightScreen: Component {
        Screen {
            file: Qt.resolvedUrl("PreFlightScreen.qml")
        }
    }
}
