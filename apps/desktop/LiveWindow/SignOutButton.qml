import QtQuick

// Signs out through the controller, which does not wait.
ChromeIconButton {
    id: root

    property var session: null

    symbol: "person.crop.circle.badge.xmark"
    glyphSize: 13
    accessibleName: "Sign out"
    onClicked: if (root.session) root.session.requestSignOut()
}
