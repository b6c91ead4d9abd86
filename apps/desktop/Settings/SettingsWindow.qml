import QtQuick
import QtQuick.Controls
import Talvoranex.Design
import Talvoranex.Settings
import Talvoranex.Shell

// The settings window: made on its first opening and only hidden when
// closed, so that its state outlives the closing. Its scene owns Ctrl+,.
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

    // An open menu or pop-up of the window; it takes Escape for itself.
    readonly property bool popupOpen: Overlay.overlay ? Overlay.overlay.visibleChildren.length > 0 : false

    // Ctrl+W and Escape close it, as any secondary window.
    Shortcut {
        sequence: "Ctrl+W"
        onActivated: window.close()
    }
    Shortcut {
        sequence: "Escape"
        enabled: !window.popupOpen
        onActivated: window.close()
    }

    SettingsView {
        anchors.fill: parent
        model: window.model
        shown: window.visible
    }

    // The answers to the checks its update pane asks for: this window covers
    // the main one, so they open here.
    UpdateCheckDialog {
        requests: window.model.updateChecks
    }
}
