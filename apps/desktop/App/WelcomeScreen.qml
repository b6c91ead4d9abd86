import QtQuick
import Talvoranex.PreFlight

// The welcome row of the main window's screen switch.
WelcomeView {
    id: welcome

    required property TalvoranexWindow main

    viewModel: main.welcomeViewModel
    Component.onCompleted: welcome.onContinue = () => main.app.dismissWelcome()
}
