import QtQuick
import Talvoranex.Home

// The home row of the main window's screen switch.
HomeView {
    id: home

    required property TalvoranexWindow main

    viewModel: main.homeViewModel
    flow: main.app.flow
    session: main.session
    scripts: main.scriptSelection
    capture: main.captureTarget
    updateAvailability: main.app.updateAvailability
    greetingName: main.app.repGreetingName
    displayName: main.app.repDisplayName
    email: main.app.repEmail
    Component.onCompleted: {
        home.onOpenSettings = () => main.settingsScene.openSettings()
        home.onInstallUpdate = () => main.app.updateChecks.check(home.Window.window)
    }
}
