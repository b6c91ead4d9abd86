import QtQuick

// Hands the keyboard back to the control a popup or menu was opened from
// when it closes; Qt gives it to the window's content, which restarts Tab at
// the title bar. Only for a control that had the focus: a popup opened with
// the mouse leaves the focus alone.
Connections {
    property Item opener
    property bool returnsFocus: false

    function onAboutToShow() { returnsFocus = !!opener && opener.activeFocus }
    function onClosed() {
        if (returnsFocus) opener.forceActiveFocus(Qt.TabFocusReason)
    }
}
