import QtQuick
import QtQuick.Templates as T
import Talvoranex.Design

// The app's capsule button: a light label on the dark chrome when primary,
// else an ink label on the surface inside an outline. Tab reaches it; a click
// leaves the focus where it was.
T.Button {
    id: control

    property bool primary: false

    topPadding: TalvoranexMetrics.warmButtonPaddingVertical
    bottomPadding: TalvoranexMetrics.warmButtonPaddingVertical
    leftPadding: TalvoranexMetrics.warmButtonPaddingHorizontal
    rightPadding: TalvoranexMetrics.warmButtonPaddingHorizontal
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    opacity: enabled ? 1.0 : 0.4
    hoverEnabled: false
    focusPolicy: Qt.TabFocus

    contentItem: TxText {
        text: control.text
        font: TalvoranexFonts.warmButtonLabel
        color: control.primary ? TalvoranexColors.warmSurface : TalvoranexColors.warmInk
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        WarmFocusRing { showing: control.activeFocus; cornerRadius: control.height / 2 }
        radius: height / 2
        color: control.primary ? (control.pressed ? TalvoranexColors.warmChromeRaised : TalvoranexColors.warmChrome)
                               : (control.pressed ? TalvoranexColors.warmSurfaceMuted : TalvoranexColors.warmSurface)
        border.width: control.primary ? 0 : 1
        border.color: TalvoranexColors.warmBorder
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }
}
