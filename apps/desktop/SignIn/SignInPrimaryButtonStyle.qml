import QtQuick
import QtQuick.Layouts
import Talvoranex.Design

// The sign-in screen's primary button: a dark capsule with a soft shadow,
// faded and flat when disabled (also through a disabled container). Plain
// items, not a Quick Templates button: the sign-in screen is the first one
// drawn, and Templates' module would be loaded before it.
Item {
    id: control

    property string title
    property bool isLoading: false
    readonly property alias pressed: pointer.pressed
    signal clicked()

    Layout.fillWidth: true
    implicitWidth: label.implicitWidth
    implicitHeight: TalvoranexMetrics.warmSignInButtonHeight
    opacity: control.enabled ? 1.0 : 0.4
    Accessible.role: Accessible.Button
    Accessible.name: control.title
    Accessible.onPressAction: if (control.enabled) control.clicked()

    SignInShadow {
        objectName: "buttonShadow"
        anchors.fill: parent
        visible: control.enabled
        cornerRadius: height / 2
        color: Qt.rgba(TalvoranexColors.warmChrome.r, TalvoranexColors.warmChrome.g, TalvoranexColors.warmChrome.b, 0.2)
        blurRadius: TalvoranexMetrics.warmSignInTileShadowRadius
        offsetY: TalvoranexMetrics.warmSignInTileShadowY
        fillColor: TalvoranexColors.warmChrome
    }
    Rectangle {
        objectName: "capsule"
        anchors.fill: parent
        radius: height / 2
        color: control.pressed ? TalvoranexColors.warmChromeRaised : TalvoranexColors.warmChrome

        Behavior on color {
            ColorAnimation { duration: 120; easing.type: Easing.OutQuad }
        }
    }

    SignInPrimaryLabel {
        id: label
        anchors.fill: parent
        title: control.title
        isLoading: control.isLoading
    }
    MouseArea {
        id: pointer
        anchors.fill: parent
        onClicked: control.clicked()
    }
    // Tab reaches it, with the focus ring; Space and Return press it.
    WarmKeyAction {
        cornerRadius: height / 2
        onActivated: control.clicked()
    }
}
