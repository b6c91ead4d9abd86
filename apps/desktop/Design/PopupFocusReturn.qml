import QtQuick
import QtQuick.Templates as T
import Talvoranex.Design

// Holds the keyboard's place while `popup` is open: moves nobody keyed wait
// for it to close, and then the keyboard goes back to where it was, not to
// the top of the window, where Qt would restart it. See FocusMoves.
QtObject {
    id: root

    required property T.Popup popup

    property QtObject window: null
    // The item that had the keyboard as the popup opened; null while closed.
    property Item opener: null

    readonly property Connections watcher: Connections {
        target: root.popup
        function onAboutToShow() {
            root.window = root.popup.parent ? root.popup.parent.Window.window : null
            root.opener = FocusMoves.popupOpening(root.popup, root.window)
        }
        function onClosed() {
            root.opener = null
            FocusMoves.popupClosed(root.popup, root.window)
        }
    }
}
