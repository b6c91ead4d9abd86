import QtQuick
import QtQuick.Controls
import Talvoranex.Shell

// The screen switch of the main window. Screens of later subsystems take
// their places here as they arrive.
Item {
    id: root

    required property TalvoranexApp app

    Component.onCompleted: app.windowAppeared()

    Loader {
        anchors.fill: parent
        sourceComponent: {
            switch (root.app.rootScreen) {
            case TalvoranexApp.Loading:
                return loading
            case TalvoranexApp.SignIn:
                return signInPlaceholder
            case TalvoranexApp.PreFlightWithoutRun:
                return preFlightWithoutRun
            default:
                return empty
            }
        }
    }

    Component {
        id: loading
        LoadingView {}
    }

    Component {
        id: signInPlaceholder
        SignInPlaceholderView {}
    }

    // The pre-flight screen was asked for without a run: fall back to home at once.
    Component {
        id: preFlightWithoutRun
        Item {
            Component.onCompleted: Qt.callLater(root.app.flow.abortPreFlight)
        }
    }

    Component {
        id: empty
        Item {}
    }
}
