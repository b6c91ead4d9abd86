import QtQuick
import QtQuick.Controls
import Talvoranex.Design
import Talvoranex.Shell

// The main window: the root screen switch under the application menu.
ApplicationWindow {
    id: window

    required property TalvoranexApp app
    property url signInView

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
        }
    }

    RootView {
        anchors.fill: parent
        app: window.app
        signInView: window.signInView
    }

    UpdateCheckDialog {
        updater: window.app.updater
    }
}
