import QtQuick
import Talvoranex.Settings
import Talvoranex.Summary
import Talvoranex.LiveWindow

// The call row of the main window's screen switch.
ContentView {
    id: call

    required property TalvoranexWindow main

    contentState: main.callScreens.make(call)
    summaryComponent: Component {
        EndOfCallSummaryView {
            // The booking card's "Open Settings": the calendar pane.
            onSettingsPaneRequested: {
                call.main.settingsNavigator.request(SettingsCategory.Calendar)
                call.main.settingsScene.openSettings()
            }
        }
    }
}
