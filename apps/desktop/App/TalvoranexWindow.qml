import QtQuick
import Talvoranex.Shell
import Talvoranex.Session
import Talvoranex.SignIn
import Talvoranex.PreFlight
import Talvoranex.Home
import Talvoranex.LiveWindow
import Talvoranex.App
import Talvoranex.Settings
import Talvoranex.Summary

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

    welcomeScreen: Component {
        WelcomeView {
            id: welcome
            viewModel: window.welcomeViewModel
            Component.onCompleted: welcome.onContinue = () => window.app.dismissWelcome()
        }
    }

    signInScreen: Component {
        SignInView {
            client: window.app.auth
        }
    }

    homeScreen: Component {
        HomeView {
            id: home
            viewModel: window.homeViewModel
            flow: window.app.flow
            session: window.session
            scripts: window.scriptSelection
            capture: window.captureTarget
            updateAvailability: window.app.updateAvailability
            greetingName: window.app.repGreetingName
            displayName: window.app.repDisplayName
            email: window.app.repEmail
            Component.onCompleted: {
                home.onOpenSettings = () => window.settingsScene.openSettings()
                home.onInstallUpdate = () => window.app.checkForUpdates.checkForUpdates()
            }
        }
    }

    callScreen: Component {
        ContentView {
            id: call
            contentState: window.callScreens.make(call)
            summaryComponent: Component {
                EndOfCallSummaryView {
                    // The booking card's "Open Settings": the calendar pane.
                    onSettingsPaneRequested: {
                        window.settingsNavigator.request(SettingsCategory.Calendar)
                        window.settingsScene.openSettings()
                    }
                }
            }
        }
    }

    preFlightScreen: Component {
        PreFlightView {
            id: preFlight
            state: window.app.flow.activePreFlight
            Component.onCompleted: {
                // The screen keeps its run: the flow drops the run just before it leaves the screen.
                preFlight.state = preFlight.state
                preFlight.onComplete = () => window.app.flow.completePreFlight()
                // A required check offers no way back.
                preFlight.onExit = window.app.flow.preFlightRequired ? null : () => window.app.flow.abortPreFlight()
            }
        }
    }
}
