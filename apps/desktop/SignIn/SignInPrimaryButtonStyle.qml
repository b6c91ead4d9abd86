import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Talvoranex.Design

// The sign-in screen's primary button: a dark capsule with a soft shadow,
// faded and flat when disabled (also through a disabled container).
T.AbstractButton {
    id: control

    property string title
    property bool isLoading: false

    Layout.fillWidth: true
    implicitHeight: TalvoranexMetrics.warmSignInButtonHeight
    opacity: control.enabled ? 1.0 : 0.4
    Accessible.name: control.title
    // Space presses it as in every control; Return too, as on a form's default button.
    Keys.onReturnPressed: if (control.enabled) control.clicked()
    Keys.onEnterPressed: if (control.enabled) control.clicked()

    contentItem: SignInPrimaryLabel {
        title: control.title
        isLoading: control.isLoading
    }

    background: Item {
        WarmFocusRing {
            showing: control.visualFocus
            cornerRadius: height / 2
        }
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
    }
}
