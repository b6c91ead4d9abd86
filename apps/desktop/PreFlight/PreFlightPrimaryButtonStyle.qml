import QtQuick
import QtQuick.Templates as T
import Talvoranex.Design

// The kit's primary action: white label on a dark capsule; pressed lifts the
// fill, disabled dims the whole button. Hover and focus change nothing.
T.Button {
    id: control

    property bool prominent: false

    topPadding: TalvoranexMetrics.warmPreFlightButtonPaddingVertical
    bottomPadding: TalvoranexMetrics.warmPreFlightButtonPaddingVertical
    leftPadding: TalvoranexMetrics.warmPreFlightPrimaryPaddingHorizontal
    rightPadding: TalvoranexMetrics.warmPreFlightPrimaryPaddingHorizontal
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    opacity: enabled ? 1.0 : 0.4
    hoverEnabled: false
    focusPolicy: Qt.TabFocus

    contentItem: TxText {
        text: control.text
        font: TalvoranexFonts.warmPreFlightButton
        color: TalvoranexColors.warmSurface
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: height / 2
        color: control.pressed ? TalvoranexColors.warmChromeRaised : TalvoranexColors.warmChrome
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }
}
