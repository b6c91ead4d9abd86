import QtQuick
import QtQuick.Templates as T

// Gives the keyboard focus back to the control that had it when `popup`
// opened, once the popup closes; left alone, Qt restarts the focus at the top
// of the window, and a keyboard user loses their place.
QtObject {
    id: root

    required property T.Popup popup

    property QtObject window: null
    property Item opener: null

    readonly property Connections watcher: Connections {
        target: root.popup
        function onAboutToShow() {
            root.window = root.popup.parent ? root.popup.parent.Window.window : null
            root.opener = root.window ? root.window.activeFocusItem : null
        }
        function onClosed() {
            const opener = root.opener
            root.opener = null
            // Unless a click outside the popup has put the focus somewhere else.
            const current = root.window ? root.window.activeFocusItem : null
            if (current !== null && current !== root.window.contentItem) return
            if (opener && opener.visible && opener.enabled) opener.forceActiveFocus()
        }
    }
}
