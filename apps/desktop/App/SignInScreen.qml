import QtQuick
import Talvoranex.SignIn

// The sign-in row of the main window's screen switch.
SignInView {
    required property TalvoranexWindow main

    client: main.app.auth
}
