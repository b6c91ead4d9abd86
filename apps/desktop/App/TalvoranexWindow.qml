import QtQuick
import Talvoranex.Shell
import Talvoranex.Session
import Talvoranex.Home
import Talvoranex.PreFlight
import Talvoranex.App
import Talvoranex.Settings

// The main window as the application shows it: the shell's screen switch
// with every subsystem's screen in its row.
MainWindow {
    id: window

    required property CoachingSessionState session
    required property WelcomeViewModel welcomeViewModel
    required property HomeViewModel homeViewModel
    required property ScriptSelectionViewModel scriptSelection
    required property CaptureTargetViewModel captureTarget
    required property CallScreenStates callScreens
    required property SettingsScene settingsScene
    required property SettingsNavigator settingsNavigator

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
