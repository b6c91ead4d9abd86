import QtQuick
import Talvoranex.Shell

// The screen switch of the main window. The screens themselves belong to
// later modules; the application hands them in as components.
Item {
    id: root

    required property TalvoranexApp app
    property Component welcomeScreen
    property Component signInScreen
    property Component homeScreen
    property Component callScreen
    property Component preFlightScreen

    Component.onCompleted: app.windowAppeared()

    Loader {
        id: screenLoader
        objectName: "rootScreen"
        anchors.fill: parent
        sourceComponent: {
            switch (root.app.rootScreen) {
            case TalvoranexApp.Welcome:
                return root.welcomeScreen
            case TalvoranexApp.SignIn:
                return root.signInScreen
            case TalvoranexApp.Home:
                return root.homeScreen
            case TalvoranexApp.Call:
                return root.callScreen
            case TalvoranexApp.PreFlight:
                return root.preFlightScreen
            case TalvoranexApp.PreFlightWithoutRun:
                return preFlightWithoutRun
            default:
                return loading
            }
        }
    }

    // A new run while the pre-flight screen shows gets a screen of its own.
    Connections {
        target: root.app.flow
        function onActivePreFlightChanged() {
            if (root.app.rootScreen === TalvoranexApp.PreFlight) {
                screenLoader.active = false
                screenLoader.active = true
            }
        }
    }

    Component {
        id: loading
        LoadingView {}
    }

    // The pre-flight screen was asked for without a run: fall back to home at
    // once. The row shows for a moment while a run ends too; by the time the
    // deferred abort runs the flow may have moved on, and then it stays put.
    Component {
        id: preFlightWithoutRun
        Item {
            Component.onCompleted: Qt.callLater(() => {
                if (root.app.rootScreen === TalvoranexApp.PreFlightWithoutRun)
                    root.app.flow.abortPreFlight()
            })
        }
    }
}
