import QtQuick
import QtQuick.Templates as T
import Talvoranex.Design

// The kit's primary action: white label on a dark capsule, the only part a
// press lands on; pressed lifts the fill, disabled dims the whole button,
// keyboard focus shows the focus ring.
// While busy, a white spinner stands before the label.
T.Button {
    id: control

    property bool prominent: false
    property bool isBusy: false

    topPadding: TalvoranexMetrics.warmPreFlightButtonPaddingVertical
    bottomPadding: TalvoranexMetrics.warmPreFlightButtonPaddingVertical
    leftPadding: TalvoranexMetrics.warmPreFlightPrimaryPaddingHorizontal
    rightPadding: TalvoranexMetrics.warmPreFlightPrimaryPaddingHorizontal
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    opacity: enabled ? 1.0 : 0.4
    hoverEnabled: false
    focusPolicy: Qt.TabFocus
    containmentMask: CapsuleMask { item: control }
    // Hidden, it lets the keyboard go rather than keep it out of sight.
    onVisibleChanged: if (!visible) focus = false

    // The label stays centred over the whole button; while busy it moves
    // right to make room for the spinner, which stands just before it.
    contentItem: Item {
        implicitWidth: label.implicitWidth + label.anchors.leftMargin
        implicitHeight: label.implicitHeight

        TxText {
            id: label
            anchors.fill: parent
            anchors.leftMargin: control.isBusy ? spinner.width + 7 : 0
            text: control.text
            font: TalvoranexFonts.warmPreFlightButton
            color: TalvoranexColors.warmSurface
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        WarmBusyIndicator {
            id: spinner
            objectName: "buttonSpinner"
            x: label.x + (label.width - label.contentWidth) / 2 - width - 7
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            visible: control.isBusy
            running: control.isBusy
            color: TalvoranexColors.warmSurface
        }
    }
    background: Rectangle {
        WarmFocusRing { showing: control.activeFocus; cornerRadius: parent.radius }
        radius: height / 2
        color: control.pressed ? TalvoranexColors.warmChromeRaised : TalvoranexColors.warmChrome
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }
}
