import QtQuick
import Talvoranex.Design
import Talvoranex.Shell

// The main window: the root screen switch under the application menu. A
// plain window, so that Quick Templates loads with the menu, after the first
// frame, rather than before the sign-in screen.
Window {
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

    // The menu and the update dialog are Quick Controls, whose style was a
    // large share of the time to the first frame: the application builds
    // them once the first frame is drawn.
    function buildApplicationMenu() {
        if (applicationMenu.status === Loader.Null)
            applicationMenu.setSource(Qt.resolvedUrl("ApplicationMenu.qml"), {mainWindow: window})
    }
    Loader {
        id: applicationMenu
        objectName: "applicationMenu"
        anchors.left: parent.left
        anchors.right: parent.right
    }

    RootView {
        id: rootView
        anchors.top: applicationMenu.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        app: window.app
    }
}
