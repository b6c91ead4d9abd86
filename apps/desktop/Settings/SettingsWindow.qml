import QtQuick
import QtQuick.Controls
import Talvoranex.Design
import Talvoranex.Settings

// The settings window: made once at start-up and only hidden when closed,
// so that its state outlives the closing. Ctrl+, opens it from any window.
Window {
    id: window

    required property SettingsViewModel model

    // Opens the window, or brings it to the front.
    function openSettings() {
        window.show()
        window.raise()
        window.requestActivate()
    }

    title: "Settings"
    width: TalvoranexMetrics.settingsWindowWidth
    height: TalvoranexMetrics.settingsWindowMinHeight
    minimumWidth: TalvoranexMetrics.settingsWindowWidth
    minimumHeight: TalvoranexMetrics.settingsWindowMinHeight
    maximumWidth: TalvoranexMetrics.settingsWindowWidth
    maximumHeight: TalvoranexMetrics.settingsWindowMinHeight
    color: TalvoranexColors.warmCanvas
    visible: false

    onVisibleChanged: visible ? model.windowShown() : model.windowHidden()

    Shortcut {
        sequence: "Ctrl+,"
        context: Qt.ApplicationShortcut
        onActivated: window.openSettings()
    }

    SettingsView {
        anchors.fill: parent
        model: window.model
        shown: window.visible
    }
}
