import QtQuick
import QtQuick.Controls
import Talvoranex.Shell

// The screen switch of the main window. Screens of later subsystems take
// their places here as they arrive.
Item {
    id: root

    required property TalvoranexApp app
    // The sign-in screen's file; it comes from a later module, so the window
    // is told where it is rather than importing it.
    property url signInView

    Component.onCompleted: app.windowAppeared()

    Loader {
        anchors.fill: parent
        sourceComponent: {
            switch (root.app.rootScreen) {
            case TalvoranexApp.Loading:
                return loading
            case TalvoranexApp.SignIn:
                return signIn
            case TalvoranexApp.PreFlightWithoutRun:
                return preFlightWithoutRun
            default:
                return signedIn
            }
        }
    }

    Component {
        id: loading
        LoadingView {}
    }

    Component {
        id: signIn
        Loader {
            Component.onCompleted: {
                if (root.signInView.toString() !== "")
                    setSource(root.signInView, {client: root.app.auth})
            }
        }
    }

    Component {
        id: signedIn
        SignedInPlaceholderView {
            auth: root.app.auth
        }
    }

    // The pre-flight screen was asked for without a run: fall back to home at once.
    Component {
        id: preFlightWithoutRun
        Item {
            Component.onCompleted: Qt.callLater(root.app.flow.abortPreFlight)
        }
    }
}
