import QtQuick
import Talvoranex.PreFlight

// The pre-flight row of the main window's screen switch.
PreFlightView {
    id: preFlight

    required property TalvoranexWindow main

    state: main.app.flow.activePreFlight
    Component.onCompleted: {
        // The screen keeps its run: the flow drops the run just before it leaves the screen.
        preFlight.state = preFlight.state
        preFlight.onComplete = () => main.app.flow.completePreFlight()
        // A required check offers no way back.
        preFlight.onExit = main.app.flow.preFlightRequired ? null : () => main.app.flow.abortPreFlight()
    }
}
