import QtQuick
import QtQuick.Templates as T
import Talvoranex.Design

// The kit's secondary action: ink label on a white capsule with an inner
// outline; a press lands only on the capsule.
T.Button {
    id: control

    topPadding: TalvoranexMetrics.warmPreFlightButtonPaddingVertical
    bottomPadding: TalvoranexMetrics.warmPreFlightButtonPaddingVertical
    leftPadding: TalvoranexMetrics.warmPreFlightSecondaryPaddingHorizontal
    rightPadding: TalvoranexMetrics.warmPreFlightSecondaryPaddingHorizontal
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    opacity: enabled ? 1.0 : 0.4
    hoverEnabled: false
    focusPolicy: Qt.TabFocus
    containmentMask: CapsuleMask { item: control }
    // Hidden, it lets the keyboard go rather than keep it out of sight.
    onVisibleChanged: if (!visible) focus = false

    contentItem: TxText {
        text: control.text
        font: TalvoranexFonts.warmPreFlightButton
        color: TalvoranexColors.warmInk
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        WarmFocusRing { showing: control.activeFocus; cornerRadius: parent.radius }
        radius: height / 2
        color: control.pressed ? TalvoranexColors.warmSurfaceMuted : TalvoranexColors.warmSurface
        border.width: 1
        border.color: TalvoranexColors.warmBorder
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }
}
