import QtQuick
import Talvoranex.LiveWindow

// The live-call screen: the main window over the screen's state (its
// controller, its guidance hub and the two ways out of the summary).
MainWindowView {
    id: root

    // The screen's ContentViewState ("state" is taken by Item).
    property var contentState: null

    session: root.contentState ? root.contentState.session : null
    viewModels: root.contentState ? root.contentState.viewModels : null
    startAnotherCall: function() { if (root.contentState) root.contentState.startAnotherCall() }
    exitToHome: function() { if (root.contentState) root.contentState.exitToHome() }
}
